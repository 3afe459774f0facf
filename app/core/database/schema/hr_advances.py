# Salary advances and how much of each is still to be withheld from later payrolls.
TABLE = table("hr_advances", row="HrAdvance", companion="HrAdvancesCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("employee_id", INTEGER, constraint="REFERENCES hr_employees (id)"),
    column("amount", REAL),
    column("request_date", DATETIME, default=NOW),
    column("approved_at", DATETIME, nullable=True),
    column("approved_by", INTEGER, nullable=True),
    column("reason", TEXT, nullable=True),
    column("status", TEXT, default="pending"),
    column("months_to_repay", INTEGER, default=1),
    column("monthly_deduction", REAL),
    column("remaining_amount", REAL),
    column("created_at", DATETIME, default=NOW),
    column("updated_at", DATETIME, default=NOW),
    column("sync_status", TEXT, default="pending"),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
])
