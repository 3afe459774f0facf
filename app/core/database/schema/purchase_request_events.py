# The history of each purchase request: status changes and goods taken into stock.
TABLE = table("purchase_request_events", row="PurchaseRequestEvent", companion="PurchaseRequestEventsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("request_id", INTEGER, custom="NOT NULL REFERENCES purchase_requests(id)"),
    column("event_type", TEXT),
    column("user_id", INTEGER, nullable=True),
    column("notes", TEXT, nullable=True),
    column("metadata", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("tenant_id", TEXT, default="default"),
])
