# The tables placed on a floor: where they stand, their shape and seats, and their live
# service state (status, order, waiter, reservation).
TABLE = table("restaurant_tables", row="RestaurantTableRow", companion="RestaurantTablesCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("floor_id", INTEGER, constraint="REFERENCES floors (id)"),
    column("label", TEXT),
    column("pos_x", REAL),
    column("pos_y", REAL),
    column("width", REAL, default=80.0),
    column("height", REAL, default=80.0),
    column("shape", TEXT, default="rect"),
    column("rotation", REAL, default=0.0),
    column("capacity", INTEGER, default=4),
    column("zone", TEXT, nullable=True),
    column("status", TEXT, default="free"),
    # Plain numbers: the order and the waiter may live on another device.
    column("current_order_id", INTEGER, nullable=True),
    column("assigned_waiter_id", INTEGER, nullable=True),
    column("occupied_since", DATETIME, nullable=True),
    column("reserved_until", DATETIME, nullable=True),
    column("reservation_note", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("deleted_at", DATETIME, nullable=True),
])
