# The currency catalogue, keyed by the three-letter code, with names, symbols, decimal
# digits and the side on which the symbol stands. Matched across devices by code, so
# sync_uuid has no default.
TABLE = table("currencies", row="Currency", key=["code"], columns=[
    column("code", TEXT, length=(3, 3)),
    column("name_en", TEXT),
    column("name_ar", TEXT),
    column("symbol", TEXT),
    column("symbol_ar", TEXT, nullable=True),
    column("decimal_digits", INTEGER, default=2),
    column("position", TEXT, default="after"),
    column("sync_uuid", TEXT, nullable=True),
    column("tenant_id", TEXT, default="default"),
    column("updated_at_sync", DATETIME, nullable=True),
    column("deleted_at", DATETIME, nullable=True),
])
