# Small configuration records keyed by module id ("email" and the open-time marker too).
TABLE = table("app_settings", row="AppSettingRow", companion="AppSettingsCompanion", key=["app_id"], columns=[
    column("app_id", TEXT),
    column("enabled", BOOLEAN, default=False),
    column("config", TEXT, default="{}"),
    column("updated_at", DATETIME, default=NOW),
])
