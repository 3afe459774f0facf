# Purchases recorded from suppliers; the reference is a purchase's identity across devices.
TABLE = table("purchases", row="Purchase", companion="PurchasesCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("reference", TEXT, length=(1, 40)),
    column("supplier_id", INTEGER, constraint="REFERENCES suppliers (id)"),
    column("subtotal", REAL, default=0.0),
    column("discount", REAL, default=0.0),
    column("total", REAL, default=0.0),
    column("paid_amount", REAL, default=0.0),
    column("payment_method", TEXT, default="cash"),
    column("status", TEXT, default="completed"),
    column("notes", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("tenant_id", TEXT, default="default"),
    column("deleted_at", DATETIME, nullable=True),
])
