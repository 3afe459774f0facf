# The link of this store to the shop's own cloud project: one row, key 1.
TABLE = table("sync_state", row="SyncStateData", companion="SyncStateCompanion", key=["id"], columns=[
    column("id", INTEGER, default=1),
    column("enabled", BOOLEAN, default=False),
    column("supabase_url", TEXT, nullable=True),
    column("supabase_anon_key", TEXT, nullable=True, secret=True),
    column("tenant_id", TEXT, default="default"),
    column("user_email", TEXT, nullable=True),
    column("last_pull_at", DATETIME, nullable=True),
    column("last_push_at", DATETIME, nullable=True),
])
