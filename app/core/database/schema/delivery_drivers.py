# The drivers of the shop's own fleet. The access token issued by the cloud for a driver's
# phone is secret: never in text forms, JSON or error messages.
TABLE = table("delivery_drivers", row="DeliveryDriver", companion="DeliveryDriversCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("name", TEXT),
    column("phone", TEXT, nullable=True),
    column("vehicle_type", TEXT, nullable=True),
    column("vehicle_plate", TEXT, nullable=True),
    column("is_active", BOOLEAN, default=True),
    column("sort_order", INTEGER, default=0),
    column("access_token", TEXT, nullable=True, secret=True),
    column("created_at", DATETIME, default=NOW),
    column("updated_at", DATETIME, default=NOW),
    # Given by the first push or the repair pass, not on insert.
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
