# The quantity of each product in each warehouse, kept equal to the sum of its ledger deltas.
TABLE = table("warehouse_balances", row="WarehouseBalance", companion="WarehouseBalancesCompanion",
              key=["warehouse_id", "product_id"], columns=[
    column("warehouse_id", INTEGER),
    column("product_id", INTEGER),
    column("quantity", REAL, default=0.0),
    column("updated_at", DATETIME, default=NOW),
])
