# The journal of batch quantity changes; rows go with their batch.
TABLE = table("batch_movements", row="BatchMovement", companion="BatchMovementsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("batch_id", INTEGER, constraint="REFERENCES product_batches (id) ON DELETE CASCADE"),
    column("type", TEXT),
    column("quantity", INTEGER),
    column("quantity_before", INTEGER),
    column("quantity_after", INTEGER),
    column("related_order_id", INTEGER, nullable=True),
    column("notes", TEXT, nullable=True),
    column("created_at", DATETIME, default=NOW),
    column("tenant_id", TEXT, default="default"),
])
