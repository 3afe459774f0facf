# The append-only history of every change of an ingredient's stock.
TABLE = table("ingredient_movements", row="IngredientMovement", columns=[
    column("id", INTEGER, autoincrement=True),
    column("ingredient_id", INTEGER, custom="NOT NULL REFERENCES ingredients(id)"),
    column("type", TEXT, default="purchase"),
    column("quantity", REAL),
    column("unit_cost", REAL, default=0.0),
    column("stock_after", REAL, default=0.0),
    column("note", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
