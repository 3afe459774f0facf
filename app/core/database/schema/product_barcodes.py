# Extra barcodes under which a product is found besides its own; they go with the product
# when it is deleted outright.
TABLE = table("product_barcodes", row="ProductBarcode", columns=[
    column("id", INTEGER, autoincrement=True),
    column("product_id", INTEGER, constraint="REFERENCES products (id) ON DELETE CASCADE"),
    column("barcode", TEXT, length=(1, 100)),
    column("label", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
