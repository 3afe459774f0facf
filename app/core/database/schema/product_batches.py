# The batches of stocked products: what is left, what came in, expiry, cost and supplier.
# A batch goes with its product.
TABLE = table("product_batches", row="ProductBatch", companion="ProductBatchesCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("product_id", INTEGER, constraint="REFERENCES products (id) ON DELETE CASCADE"),
    column("batch_number", TEXT, nullable=True),
    column("quantity", INTEGER),
    column("initial_quantity", INTEGER),
    column("expiration_date", DATETIME, nullable=True),
    column("cost_price", REAL, default=0.0),
    column("received_at", DATETIME, default=NOW),
    column("supplier_id", INTEGER, nullable=True, constraint="REFERENCES suppliers (id)"),
    column("notes", TEXT, nullable=True),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("tenant_id", TEXT, default="default"),
    column("created_at", DATETIME, default=NOW),
    column("updated_at", DATETIME, default=NOW),
    column("deleted_at", DATETIME, nullable=True),
])
