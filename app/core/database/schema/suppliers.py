# The shop's suppliers, their contacts and what the shop owes each.
TABLE = table("suppliers", row="Supplier", companion="SuppliersCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("name", TEXT, length=(1, 200)),
    column("contact_person", TEXT, nullable=True),
    column("phone", TEXT, nullable=True),
    column("email", TEXT, nullable=True),
    column("company_id", TEXT, nullable=True),
    column("address", TEXT, nullable=True),
    column("city", TEXT, nullable=True),
    column("notes", TEXT, nullable=True),
    column("balance", REAL, default=0.0),
    column("created_at", DATETIME, default=NOW),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
