# The shop's tuning of the dead-stock, margin-decay and over/understock alerts, in one
# row, key 1.
TABLE = table("merchant_thresholds", row="MerchantThreshold", key=["id"], columns=[
    column("id", INTEGER, default=1),
    column("dead_stock_min_capital", REAL, default=500.0),
    column("dead_stock_days_silent", INTEGER, default=60),
    column("margin_decay_min_drop_pct", REAL, default=3.0),
    column("margin_decay_lookback_days", INTEGER, default=30),
    column("overstock_multiplier", REAL, default=2.0),
    column("understock_multiplier", REAL, default=0.5),
    column("cover_days", INTEGER, default=30),
])
