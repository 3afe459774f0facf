# Kitchen raw materials with their unit, cost per unit and stock.
TABLE = table("ingredients", row="Ingredient", columns=[
    column("id", INTEGER, autoincrement=True),
    column("name", TEXT, length=(1, 200)),
    column("unit", TEXT, default="g"),
    column("cost_per_unit", REAL, default=0.0),
    column("stock_qty", REAL, default=0.0),
    column("min_stock", REAL, default=0.0),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
