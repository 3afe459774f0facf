# Promotional pictures made for one product: a snapshot of the product, the picture's texts
# and colours, how often it went out through each channel, and its status.
TABLE = table("marketing_campaigns", row="MarketingCampaign", companion="MarketingCampaignsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    # The bounds are checked before writing, in UTF-16 code units; SQL holds no limit.
    column("title", TEXT, length=(1, 200)),
    column("template_kind", TEXT),
    column("product_id", INTEGER, custom="NULL REFERENCES products(id)"),
    column("product_name_snapshot", TEXT, nullable=True),
    column("original_price_snapshot", REAL, nullable=True),
    column("product_image_hash_snapshot", TEXT, nullable=True),
    column("discount_pct", REAL, nullable=True),
    column("headline", TEXT, nullable=True),
    column("subline", TEXT, nullable=True),
    column("color_pair", TEXT, nullable=True),
    column("rendered_image_path", TEXT, nullable=True),
    column("sent_to_email_count", INTEGER, default=0),
    column("shared_via_system_count", INTEGER, default=0),
    column("saved_to_gallery_count", INTEGER, default=0),
    column("status", TEXT, default="draft"),
    column("created_at", DATETIME, default=NOW),
    column("updated_at", DATETIME, default=NOW),
    column("deleted_at", DATETIME, nullable=True),
    # Given by the repair pass, not on insert.
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
])
