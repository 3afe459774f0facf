# Recipe lines: how much of an ingredient one unit of a product uses, for the whole product
# or, with a variant id (not a checked reference), for one of its variants.
TABLE = table("recipe_items", row="RecipeItem", columns=[
    column("id", INTEGER, autoincrement=True),
    column("product_id", INTEGER, custom="NOT NULL REFERENCES products(id)"),
    column("ingredient_id", INTEGER, custom="NOT NULL REFERENCES ingredients(id)"),
    column("quantity", REAL),
    column("variant_id", INTEGER, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
