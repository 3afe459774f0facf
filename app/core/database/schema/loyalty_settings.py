# The loyalty programme's settings in one row, key 1: on or off, cashback, three spend
# tiers and the stamp card.
TABLE = table("loyalty_settings", row="LoyaltySetting", key=["id"], columns=[
    column("id", INTEGER, default=1),
    column("enabled", BOOLEAN, default=True),
    column("cashback_percent", REAL, default=2.0),
    column("tier1_threshold", REAL, default=500.0),
    column("tier1_percent", REAL, default=5.0),
    column("tier2_threshold", REAL, default=2000.0),
    column("tier2_percent", REAL, default=10.0),
    column("tier3_threshold", REAL, default=5000.0),
    column("tier3_percent", REAL, default=15.0),
    column("stamp_goal", INTEGER, default=0),
    column("stamp_label", TEXT, nullable=True),
    column("stamp_reward_value", REAL, default=0.0),
])
