# Bonuses granted to an employee: kind, amount, date, approval, taxability and the payroll that paid them.
TABLE = table("hr_bonuses", row="HrBonuse", companion="HrBonusesCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("employee_id", INTEGER, constraint="REFERENCES hr_employees (id)"),
    column("payroll_id", INTEGER, nullable=True, constraint="REFERENCES hr_payrolls (id)"),
    column("type", TEXT),
    column("amount", REAL),
    column("reason", TEXT, nullable=True),
    column("date", DATETIME, default=NOW),
    column("status", TEXT, default="pending"),
    column("approved_by", INTEGER, nullable=True),
    column("taxable", BOOLEAN, default=True),
    column("created_at", DATETIME, default=NOW),
    column("sync_status", TEXT, default="pending"),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
])
