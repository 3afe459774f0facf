# The rewards catalogue that customers buy with their cashback wallet.
TABLE = table("loyalty_rewards", row="LoyaltyReward", columns=[
    column("id", INTEGER, autoincrement=True),
    column("title", TEXT),
    column("cost", REAL, default=0.0),
    column("glyph", TEXT, nullable=True),
    column("color", TEXT, nullable=True),
    column("is_active", BOOLEAN, default=True),
    column("display_order", INTEGER, default=0),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
