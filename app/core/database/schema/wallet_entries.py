# The ledger of the shop's money accounts: one signed movement of money per row.
TABLE = table("wallet_entries", row="WalletEntry", columns=[
    column("id", INTEGER, autoincrement=True),
    column("type", TEXT),
    column("amount", REAL),
    column("payment_method", TEXT, nullable=True),
    column("account", TEXT, nullable=True),
    column("description", TEXT),
    column("related_order_id", INTEGER, nullable=True, constraint="REFERENCES orders (id)"),
    column("related_order_uuid", TEXT, nullable=True),
    column("related_expense_id", INTEGER, nullable=True, constraint="REFERENCES expenses (id)"),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
