# The rooms or levels of the restaurant, each one drawing area of the floor plan; retired
# floors keep their row (deleted_at) so that other devices learn of the deletion.
TABLE = table("floors", row="FloorRow", companion="FloorsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("name", TEXT),
    column("name_ar", TEXT, nullable=True),
    column("name_fr", TEXT, nullable=True),
    column("order_index", INTEGER, default=0),
    column("width", REAL, default=1200.0),
    column("height", REAL, default=800.0),
    column("background_color", TEXT, default="#F5F5F5"),
    column("is_active", BOOLEAN, default=True),
    column("created_at", DATETIME, default=NOW),
    column("deleted_at", DATETIME, nullable=True),
])
