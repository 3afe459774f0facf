# The kitchen's out-of-stock ("86") list: one row per period during which a product is
# out, open while cleared_at is null. Product, station and user ids are not checked.
TABLE = table("product86s", row="Product86Row", columns=[
    column("id", INTEGER, autoincrement=True),
    column("product_id", INTEGER),
    column("station_id", INTEGER, nullable=True),
    column("user_id", INTEGER, nullable=True),
    column("reason", TEXT, nullable=True),
    column("marked_at", DATETIME, default=NOW),
    column("cleared_at", DATETIME, nullable=True),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("updated_at_sync", DATETIME, nullable=True),
])
