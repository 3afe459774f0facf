# Sales commissions earned by an employee, as received from the cloud, and the payroll that paid them.
TABLE = table("hr_commissions", row="HrCommission", companion="HrCommissionsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("employee_id", INTEGER, constraint="REFERENCES hr_employees (id)"),
    column("order_id", INTEGER, nullable=True),
    column("base_amount", REAL),
    column("percentage", REAL),
    column("amount", REAL),
    column("paid_in_payroll_id", INTEGER, nullable=True, constraint="REFERENCES hr_payrolls (id)"),
    column("status", TEXT, default="pending"),
    column("earned_at", DATETIME, default=NOW),
    column("created_at", DATETIME, default=NOW),
    column("sync_status", TEXT, default="pending"),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
])
