# The lines of a kitchen ticket: product, its name at sending time, quantity, unit price,
# chosen modifiers (JSON text) and notes.
TABLE = table("kitchen_ticket_items", row="KitchenTicketItemRow", companion="KitchenTicketItemsCompanion", columns=[
    column("id", INTEGER, autoincrement=True),
    column("sync_uuid", TEXT, nullable=True, client_default=UUID_V4),
    column("ticket_id", INTEGER, constraint="REFERENCES kitchen_tickets (id)"),
    column("product_id", INTEGER),
    column("product_name", TEXT),
    column("quantity", REAL),
    column("unit_price", REAL, default=0.0),
    column("modifiers", TEXT, default="[]"),
    column("notes", TEXT, nullable=True),
    column("status", TEXT, default="pending"),
    # No underscore before the digits: other devices send the flag under this name.
    column("is86", BOOLEAN, default=False),
    column("created_at", DATETIME, default=NOW),
])
