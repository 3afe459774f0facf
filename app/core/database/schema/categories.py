# The product categories as a tree: each row may name a parent category of this table.
TABLE = table("categories", row="Category", columns=[
    column("id", INTEGER, autoincrement=True),
    column("name", TEXT, length=(1, 100)),
    column("color", TEXT, default="#C1272D"),
    column("image_bytes", BLOB, nullable=True),
    column("image_hash", TEXT, nullable=True),
    column("image_url", TEXT, nullable=True),
    column("parent_id", INTEGER, custom="NULL REFERENCES categories(id)"),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
