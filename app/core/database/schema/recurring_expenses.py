# Templates of fixed costs that the scheduler turns into expenses when they fall due.
# interval_months counts months when positive and days when negative; stored as given.
TABLE = table("recurring_expenses", row="RecurringExpense", columns=[
    column("id", INTEGER, autoincrement=True),
    column("name", TEXT, length=(1, 200)),
    column("amount", REAL),
    column("category", TEXT, default="other"),
    column("day_of_month", INTEGER, default=1),
    column("payment_method", TEXT, default="cash"),
    column("notes", TEXT, nullable=True),
    column("active", BOOLEAN, default=True),
    column("start_date", DATETIME, default=NOW),
    column("last_generated", DATETIME, nullable=True),
    column("interval_months", INTEGER, default=1),
    column("end_date", DATETIME, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("updated_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
