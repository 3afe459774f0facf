# Modifier options of menu products, flat: one row is one option of one named group of one
# product, with the group's names and rules repeated on each option. The product id is not
# a checked reference.
TABLE = table("product_modifiers", row="ProductModifierRow", columns=[
    column("id", INTEGER, autoincrement=True),
    column("product_id", INTEGER),
    column("group_name", TEXT),
    column("group_name_ar", TEXT, nullable=True),
    column("group_name_fr", TEXT, nullable=True),
    column("option_name", TEXT),
    column("option_name_ar", TEXT, nullable=True),
    column("option_name_fr", TEXT, nullable=True),
    column("price_delta", REAL, default=0.0),
    column("is_required", BOOLEAN, default=False),
    column("is_multi_select", BOOLEAN, default=False),
    column("is_default", BOOLEAN, default=False),
    column("display_order", INTEGER, default=0),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("deleted_at", DATETIME, nullable=True),
])
