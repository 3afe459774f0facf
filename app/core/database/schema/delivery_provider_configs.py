# Connection settings of each outside delivery platform or carrier, keyed by its short
# code. The credentials the platform issued are secret: never in text forms, JSON or error
# messages.
TABLE = table("delivery_provider_configs", row="DeliveryProviderConfig",
              companion="DeliveryProviderConfigsCompanion", key=["code"], columns=[
    column("code", TEXT),
    column("display_name", TEXT),
    column("is_enabled", BOOLEAN, default=False),
    column("api_key", TEXT, nullable=True, secret=True),
    column("api_secret", TEXT, nullable=True, secret=True),
    column("base_url", TEXT, nullable=True),
    column("webhook_url", TEXT, nullable=True),
    column("poll_interval_sec", INTEGER, default=60),
    column("last_polled_at", DATETIME, nullable=True),
    column("extra_config", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("updated_at", DATETIME, default=NOW),
    # Rows are matched with the cloud by code, so this stays null.
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
