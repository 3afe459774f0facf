# Sales credited to a campaign, with the order total at that moment; they go with their
# campaign or their order when either is deleted.
TABLE = table("marketing_campaign_attributions", row="MarketingCampaignAttribution", columns=[
    column("id", INTEGER, autoincrement=True),
    column("campaign_id", INTEGER, custom="NOT NULL REFERENCES marketing_campaigns(id) ON DELETE CASCADE"),
    column("order_id", INTEGER, custom="NOT NULL REFERENCES orders(id) ON DELETE CASCADE"),
    column("customer_id", INTEGER, custom="NULL REFERENCES customers(id)"),
    column("order_total_snapshot", REAL),
    column("attributed_at", DATETIME, default=NOW),
])
