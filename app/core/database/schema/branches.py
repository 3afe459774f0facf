# The branches into which one store's figures are split; orders name theirs.
TABLE = table("branches", row="Branch", companion="BranchesCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("name", TEXT),
    column("address", TEXT, nullable=True),
    column("phone", TEXT, nullable=True),
    column("sort_order", INTEGER, default=0),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
