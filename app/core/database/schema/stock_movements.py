# The older per-product record of card-stock changes, with the stock before and after.
TABLE = table("stock_movements", row="StockMovement", companion="StockMovementsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("product_id", INTEGER, constraint="REFERENCES products (id)"),
    column("type", TEXT),
    column("quantity", REAL),
    column("stock_before", REAL),
    column("stock_after", REAL),
    column("related_order_id", INTEGER, nullable=True, constraint="REFERENCES orders (id)"),
    column("notes", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
