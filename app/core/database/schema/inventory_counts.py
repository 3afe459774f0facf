# Physical stock count sessions of one warehouse, with the totals of their live lines.
TABLE = table("inventory_counts", row="InventoryCount", companion="InventoryCountsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("reference", TEXT),
    column("notes", TEXT, nullable=True),
    column("status", TEXT, default="draft"),
    column("user_id", INTEGER, nullable=True),
    column("items_counted", INTEGER, default=0),
    column("items_with_discrepancy", INTEGER, default=0),
    column("total_adjustment", REAL, default=0.0),
    column("value_adjustment", REAL, default=0.0),
    column("created_at", DATETIME, default=NOW),
    column("completed_at", DATETIME, nullable=True),
    column("warehouse_uuid", TEXT, nullable=True),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
