# The journal of stock: one signed change of one product in one warehouse per row. It names
# warehouses, products and users by plain ids, so a row outlives what it names.
TABLE = table("stock_ledger", row="StockLedgerData", companion="StockLedgerCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("warehouse_id", INTEGER),
    column("product_id", INTEGER),
    column("movement_type", TEXT),
    column("quantity_delta", REAL),
    column("unit_cost", REAL, nullable=True),
    column("ref_type", TEXT, nullable=True),
    column("ref_id", TEXT, nullable=True),
    column("note", TEXT, nullable=True),
    column("user_id", INTEGER, nullable=True),
    column("device_id", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("batch_uuid", TEXT, nullable=True),
    column("batch_qty", REAL, nullable=True),
    column("edit_uuid", TEXT, nullable=True),
    column("order_item_uuid", TEXT, nullable=True),
])
