# Claims filed against a warranty; they go with the warranty when it is deleted outright.
TABLE = table("warranty_claims", row="WarrantyClaim", columns=[
    column("id", INTEGER, autoincrement=True),
    column("claim_number", TEXT, constraint="UNIQUE"),
    column("warranty_id", INTEGER, constraint="REFERENCES warranties (id) ON DELETE CASCADE"),
    column("claim_date", DATETIME, default=NOW),
    column("description", TEXT),
    column("status", TEXT, default="open"),
    column("resolution", TEXT, nullable=True),
    column("resolved_at", DATETIME, nullable=True),
    column("resolved_by_user_id", INTEGER, nullable=True, constraint="REFERENCES users (id)"),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
