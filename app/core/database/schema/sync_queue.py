# The durable outbox of the cloud sync: one change of one entity waiting to be sent (or sent
# and kept for a few days).
TABLE = table("sync_queue", row="SyncQueueData", companion="SyncQueueCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("entity_type", TEXT),
    column("entity_uuid", TEXT),
    column("operation", TEXT),
    column("payload_json", TEXT),
    column("tenant_id", TEXT, default="default"),
    column("created_at", DATETIME, default=NOW),
    column("synced_at", DATETIME, nullable=True),
    column("retry_count", INTEGER, default=0),
    column("last_error", TEXT, nullable=True),
])
