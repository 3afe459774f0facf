# Requests to buy goods, moved from draft through approval to completion. People, stations
# and suppliers are named by plain ids.
TABLE = table("purchase_requests", row="PurchaseRequest", companion="PurchaseRequestsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("kitchen_station_id", INTEGER, nullable=True),
    column("requested_by", INTEGER),
    column("approved_by", INTEGER, nullable=True),
    column("supplier_id", INTEGER, nullable=True),
    column("status", TEXT, default="draft"),
    column("priority", TEXT, default="normal"),
    column("notes", TEXT, nullable=True),
    column("total_estimated", REAL, default=0.0),
    column("total_actual", REAL, nullable=True),
    column("needed_by", DATETIME, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("submitted_at", DATETIME, nullable=True),
    column("approved_at", DATETIME, nullable=True),
    column("sent_at", DATETIME, nullable=True),
    column("completed_at", DATETIME, nullable=True),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
