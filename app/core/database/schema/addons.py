# The shop's add-ons: extras a guest can take with a dish, each with its price and cost.
TABLE = table("addons", row="Addon", columns=[
    column("id", INTEGER, autoincrement=True),
    column("name", TEXT, length=(1, 100)),
    column("price", REAL, default=0.0),
    column("cost", REAL, default=0.0),
    column("group_name", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
