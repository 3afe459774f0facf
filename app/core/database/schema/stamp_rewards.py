# Single-use reward codes handed out when a customer completes a stamp card, and the order
# that used each one. Codes are not unique in the table.
TABLE = table("stamp_rewards", row="StampReward", columns=[
    column("id", INTEGER, autoincrement=True),
    column("code", TEXT),
    column("phone", TEXT, nullable=True),
    column("customer_uuid", TEXT, nullable=True),
    column("status", TEXT, default="active"),
    column("value", REAL, default=0.0),
    column("created_at", DATETIME, default=NOW),
    column("used_at", DATETIME, nullable=True),
    column("order_uuid", TEXT, nullable=True),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("updated_at_sync", DATETIME, nullable=True),
])
