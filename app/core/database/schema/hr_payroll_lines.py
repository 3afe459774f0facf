# The items of a payslip: category, label, amount, and whether taxable and in the contribution base.
TABLE = table("hr_payroll_lines", row="HrPayrollLine", companion="HrPayrollLinesCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("payroll_id", INTEGER, constraint="REFERENCES hr_payrolls (id)"),
    column("category", TEXT),
    column("label", TEXT),
    column("amount", REAL),
    column("taxable", BOOLEAN, default=True),
    column("social_security_base", BOOLEAN, default=True),
    column("notes", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
])
