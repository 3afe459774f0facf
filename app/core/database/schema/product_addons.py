# Links of one add-on to one product, with a price for that product only, a required mark
# and a position in the product's list.
TABLE = table("product_addons", row="ProductAddon", columns=[
    column("id", INTEGER, autoincrement=True),
    column("product_id", INTEGER, custom="NOT NULL REFERENCES products(id)"),
    column("addon_id", INTEGER, custom="NOT NULL REFERENCES addons(id)"),
    column("price_override", REAL, nullable=True),
    column("is_required", BOOLEAN, default=False),
    column("sort_order", INTEGER, default=0),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
