# Counters of the numbered documents, one per tenant, kind and year, keyed by
# "tenant:kind:year"; they stay on this device.
TABLE = table("document_sequences", row="DocumentSequence", key=["id"], columns=[
    column("id", TEXT),
    column("tenant_id", TEXT, default="default"),
    column("document_type", TEXT),
    column("fiscal_year", INTEGER),
    column("next_sequence", INTEGER, default=1),
    column("updated_at", DATETIME, default=NOW),
])
