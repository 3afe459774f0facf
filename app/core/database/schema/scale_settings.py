# The serial scale of this device; only the row with id 1 is used.
TABLE = table("scale_settings", row="ScaleSetting", companion="ScaleSettingsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("enabled", BOOLEAN, default=False),
    column("port", TEXT, default=""),
    column("baud_rate", INTEGER, default=9600),
    column("protocol", TEXT, default="generic_ascii"),
    column("data_bits", INTEGER, default=8),
    column("stop_bits", INTEGER, default=1),
    column("parity", TEXT, default="none"),
    column("updated_at", DATETIME, default=NOW),
])
