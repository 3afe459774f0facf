# The counted products of a count session: expected, found, and the cost that values the gap.
TABLE = table("inventory_count_lines", row="InventoryCountLine", companion="InventoryCountLinesCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("count_id", INTEGER, constraint="REFERENCES inventory_counts (id)"),
    column("product_id", INTEGER, constraint="REFERENCES products (id)"),
    column("product_name", TEXT),
    column("expected_stock", REAL),
    column("counted_stock", REAL),
    column("notes", TEXT, nullable=True),
    column("cost_price_snapshot", REAL, default=0.0),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
