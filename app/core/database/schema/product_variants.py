# The variants of a menu product offered at order taking, each with its own price, cost,
# preparation time, position and default mark.
TABLE = table("product_variants", row="ProductVariant", columns=[
    column("id", INTEGER, autoincrement=True),
    column("product_id", INTEGER, custom="NOT NULL REFERENCES products(id)"),
    column("name", TEXT, length=(1, 60)),
    column("price", REAL),
    column("computed_cost", REAL, default=0.0),
    column("prep_time_minutes", INTEGER, nullable=True),
    column("sort_order", INTEGER, default=0),
    column("is_default", BOOLEAN, default=False),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
