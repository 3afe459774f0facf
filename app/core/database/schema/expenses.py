# The journal of money spent: one row per expense with its amount, date, category, means
# of payment, branch and attachment.
TABLE = table("expenses", row="Expense", columns=[
    column("id", INTEGER, autoincrement=True),
    column("name", TEXT),
    column("amount", REAL),
    column("frequency", TEXT, default="once"),
    column("date", DATETIME, default=NOW),
    column("notes", TEXT, nullable=True),
    column("category", TEXT, nullable=True),
    column("payment_method", TEXT, nullable=True),
    column("branch_uuid", TEXT, nullable=True),
    column("attachment_path", TEXT, nullable=True),
    column("created_by", TEXT, nullable=True),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
