# Dated HR reminders (contracts ending, documents expiring, birthdays) and when they were dismissed.
TABLE = table("hr_alerts", row="HrAlert", companion="HrAlertsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("type", TEXT),
    column("employee_id", INTEGER, nullable=True),
    column("title", TEXT),
    column("message", TEXT, nullable=True),
    column("due_date", DATETIME, nullable=True),
    column("severity", TEXT, default="info"),
    column("dismissed_at", DATETIME, nullable=True),
    column("dismissed_by", INTEGER, nullable=True),
    column("action_url", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("sync_status", TEXT, default="pending"),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
])
