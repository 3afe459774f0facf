# One employee's monthly attendance summary, as received from the cloud.
TABLE = table("hr_timesheets", row="HrTimesheet", companion="HrTimesheetsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("employee_id", INTEGER, constraint="REFERENCES hr_employees (id)"),
    column("year", INTEGER),
    column("month", INTEGER),
    column("total_days", INTEGER, default=0),
    column("present_days", INTEGER, default=0),
    column("absent_days", INTEGER, default=0),
    column("leave_days", INTEGER, default=0),
    column("regular_hours", REAL, default=0.0),
    column("overtime_hours", REAL, default=0.0),
    column("late_minutes", INTEGER, default=0),
    column("generated_at", DATETIME, default=NOW),
    column("sync_status", TEXT, default="pending"),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
])
