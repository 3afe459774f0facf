# The drawn objects of a floor (walls, doors, counters, plants, ...). The floor is named by
# its key without a reference, and the sync columns come after created_at.
TABLE = table("floor_decorations", row="FloorDecoration", companion="FloorDecorationsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("floor_id", INTEGER),
    column("type", TEXT),
    column("pos_x", REAL),
    column("pos_y", REAL),
    column("width", REAL),
    column("height", REAL),
    column("rotation", REAL, default=0.0),
    column("label", TEXT, nullable=True),
    column("color", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
