# The ready-made kitchen notes a waiter attaches to a dish, in three languages and four
# categories. Only plain SQL writes them, and they are never synchronised.
TABLE = table("quick_notes", row="QuickNoteRow", columns=[
    column("id", INTEGER, autoincrement=True),
    column("text_ar", TEXT),
    column("text_fr", TEXT, nullable=True),
    column("text_en", TEXT, nullable=True),
    column("category", TEXT, default="general"),
    column("display_order", INTEGER, default=0),
    column("is_active", BOOLEAN, default=True),
])
