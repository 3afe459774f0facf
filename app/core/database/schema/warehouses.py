# The shop's stock locations: the main warehouse that stands for the shop, and any others.
TABLE = table("warehouses", row="Warehouse", companion="WarehousesCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("code", TEXT, length=(1, 32)),
    column("name", TEXT, length=(1, 200)),
    column("address", TEXT, nullable=True),
    column("city", TEXT, nullable=True),
    column("phone", TEXT, nullable=True),
    column("manager", TEXT, nullable=True),
    column("notes", TEXT, nullable=True),
    column("image_path", TEXT, nullable=True),
    # The digest of the warehouse's password: kept out of logs and error texts like any hash.
    column("password_hash", TEXT, nullable=True, secret=True),
    column("is_active", BOOLEAN, default=True),
    column("is_main", BOOLEAN, default=False),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
