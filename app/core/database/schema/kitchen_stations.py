# The preparation stations of the kitchen, with the product categories routed to each and
# their colour, sound and place in the lists.
TABLE = table("kitchen_stations", row="KitchenStationRow", companion="KitchenStationsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("name", TEXT),
    column("name_ar", TEXT, nullable=True),
    column("name_fr", TEXT, nullable=True),
    column("color", TEXT, default="#F59E0B"),
    column("icon", TEXT, nullable=True),
    column("category_ids", TEXT, default="[]"),
    column("sound_enabled", BOOLEAN, default=True),
    column("sound_asset", TEXT, default="default_bell"),
    column("display_order", INTEGER, default=0),
    column("avg_prep_minutes", REAL, default=10.0),
    column("printer_profile_id", TEXT, nullable=True),
    column("is_active", BOOLEAN, default=True),
    column("created_at", DATETIME, default=NOW),
    column("deleted_at", DATETIME, nullable=True),
])
