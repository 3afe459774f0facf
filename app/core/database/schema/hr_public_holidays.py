# Public holidays by country and day, as received from the cloud.
TABLE = table("hr_public_holidays", row="HrPublicHoliday", companion="HrPublicHolidaysCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("country_code", TEXT),
    column("branch_id", INTEGER, nullable=True),
    column("date", DATETIME),
    column("name", TEXT),
    column("paid", BOOLEAN, default=True),
    column("type", TEXT, default="fixed"),
    column("created_at", DATETIME, default=NOW),
    column("sync_status", TEXT, default="pending"),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
])
