# The lines of purchases: product, quantity, unit cost, and whether the cost price changed.
TABLE = table("purchase_items", row="PurchaseItem", companion="PurchaseItemsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("purchase_id", INTEGER, constraint="REFERENCES purchases (id)"),
    column("product_id", INTEGER, constraint="REFERENCES products (id)"),
    column("product_name", TEXT),
    column("quantity", INTEGER),
    column("unit_cost", REAL),
    column("selling_price_at_purchase", REAL, default=0.0),
    column("updated_master_cost", BOOLEAN, default=False),
])
