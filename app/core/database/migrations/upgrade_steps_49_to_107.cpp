#include "core/database/migrations/upgrade_runner.h"

#include <QDebug>
#include <QStringList>

#include "core/database/open_time/raw_sql_tables.h"
#include "core/database/seed_data.h"
#include "core/database/shared_indexes.h"
#include "core/database/table_registry.h"

namespace varnek {
namespace {

// The same expression as the restaurant step has always written it.
const QString kSqlUuidSpaced = QStringLiteral(
    "lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "
    "substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', abs(random()) % 4 + 1, 1) || "
    "substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6)))");

const QString kNowSeconds = QStringLiteral("CAST(strftime('%s','now') AS INTEGER)");

// The identity of a product's opening ledger row. Built from the product's own sync
// identity, which every device shares for the same product, so that the opening of one
// product is still recognised as already applied; a local id alone would make product 5
// of one till and product 5 of another look like one product and drop one opening. A
// product that never got a sync identity gets a fresh one for its opening.
// An old file may not have the products' sync column yet when this runs (older steps come
// later): then every opening gets a fresh identity.
QString openingLedgerUuid(UpgradeContext& ctx, const QString& tenantColumn,
                          const QString& productIdColumn)
{
    if (!ctx.existingColumns(QStringLiteral("products")).contains(QStringLiteral("sync_uuid")))
        return QStringLiteral("'opening-' || %1 || '-' || %2")
            .arg(tenantColumn, sqlUuidExpression());
    return QStringLiteral("'opening-' || %1 || '-' || COALESCE((SELECT NULLIF(op.sync_uuid, '') "
                          "FROM products op "
                          "WHERE op.id = %2), %3)")
        .arg(tenantColumn, productIdColumn, sqlUuidExpression());
}

const TableSchema& declared(const char* name)
{
    const TableSchema* table = declaredTable(QLatin1String(name));
    if (!table)
        throw SqlError(QStringLiteral("no declared table %1").arg(QLatin1String(name)));
    return *table;
}

void addColumnsSafe(UpgradeContext& ctx, const char* table,
                    std::initializer_list<const char*> columns)
{
    const TableSchema& schema = declared(table);
    for (const char* column : columns)
        ctx.addColumnSafe(schema, column);
}

// The column names as "PRAGMA table_info(<table>)" reports them; the probes of the
// step-guarded column additions read the table this way.
QSet<QString> tableInfoNames(UpgradeContext& ctx, const QString& table)
{
    QSet<QString> names;
    const SqlRows info = ctx.connection().select(
        QStringLiteral("PRAGMA table_info(%1)").arg(table));
    for (std::size_t i = 0; i < info.size(); ++i)
        names.insert(info.value(i, QStringLiteral("name")).toString());
    return names;
}

// Adds each column the probe did not see, with the migrator's add-column operation: a
// failure belongs to the surrounding step guard.
void addMissing(UpgradeContext& ctx, const char* table, const QSet<QString>& present,
                std::initializer_list<const char*> columns)
{
    const TableSchema& schema = declared(table);
    for (const char* column : columns) {
        if (!present.contains(QLatin1String(column)))
            ctx.addColumn(schema, column);
    }
}

void probeAndAdd(UpgradeContext& ctx, const char* table, const char* column)
{
    addMissing(ctx, table, tableInfoNames(ctx, QLatin1String(table)), {column});
}

QString stampNullUuids(const QString& table)
{
    return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET sync_uuid = ")
           + sqlUuidExpression() + QStringLiteral(" WHERE sync_uuid IS NULL");
}

// The HR steps: a sync_uuid column on each table, then an identity for every row without one.
UpgradeStep hrSyncStep(int version, QStringList tables)
{
    return {version, [tables](UpgradeContext& ctx) {
                for (const QString& table : tables)
                    ctx.addColumnSafe(declared(table.toUtf8().constData()), "sync_uuid");
                for (const QString& table : tables)
                    ctx.stmtSafe(stampNullUuids(table));
            }};
}

// Since the stock ledger exists (version 84) a product's card stock, the sum of its ledger
// rows and its warehouse balances tell one story: a repair that rewrites the card must move
// the other two with it, or the next heal of the card from the ledger undoes the repair (or
// the shop sells from a stock a thousand times too high). The ledger is append-only and
// travels between devices, so the change is a row of its own, whose identity is made from
// the product and the warehouse: two tills upgrading the same shop write the same change.
bool ledgerExists(UpgradeContext& ctx)
{
    return ctx.tableExists(QStringLiteral("stock_ledger"))
           && ctx.tableExists(QStringLiteral("warehouse_balances"))
           && ctx.tableExists(QStringLiteral("warehouses"));
}

// The warehouse that takes a change not tied to one: the main warehouse of the ledger's
// start, else the one marked main, else the first.
const QString kLedgerMainWarehouse = QStringLiteral(
    "COALESCE((SELECT mw.id FROM warehouses mw WHERE mw.code = 'MAIN' ORDER BY mw.id LIMIT 1), "
    "(SELECT mw.id FROM warehouses mw WHERE mw.is_main = 1 ORDER BY mw.id LIMIT 1), "
    "(SELECT mw.id FROM warehouses mw ORDER BY mw.id LIMIT 1))");

// The key of a product or warehouse in a change's identity: its own sync identity where it
// has one, else "l"/"w" and its local id (the form the stock engine's openings use).
QString syncKey(UpgradeContext& ctx, const QString& table, const QString& alias,
                const QString& localPrefix)
{
    if (!ctx.existingColumns(table).contains(QStringLiteral("sync_uuid")))
        return QStringLiteral("'%1' || %2.id").arg(localPrefix, alias);
    return QStringLiteral("COALESCE(NULLIF(%1.sync_uuid, ''), '%2' || %1.id)")
        .arg(alias, localPrefix);
}

// Appends one adjusting ledger row per (warehouse, product) of `changes` and moves the
// balance of that pair by the same amount. `changes` selects warehouse_id, product_id,
// delta and change_uuid (the change's identity); deltas of 0.0001 or less are no change.
// The changes are taken once, before the ledger moves: they may be read from it.
void appendLedgerAdjustments(UpgradeContext& ctx, const QString& changes, const QString& note)
{
    ctx.run(QStringLiteral("DROP TABLE IF EXISTS temp.upgrade_stock_changes"));
    ctx.run(QStringLiteral("CREATE TEMP TABLE upgrade_stock_changes AS SELECT * FROM (%1) "
                           "WHERE abs(delta) > 0.0001")
                .arg(changes));
    ctx.run(QStringLiteral("INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, "
                           "quantity_delta, note, tenant_id, created_at, sync_uuid) "
                           "SELECT warehouse_id, product_id, 'count_adjust', delta, ?, 'default', "
                           "%1, change_uuid FROM temp.upgrade_stock_changes")
                .arg(kNowSeconds),
            {note});
    ctx.run(
        QStringLiteral("INSERT INTO warehouse_balances (warehouse_id, product_id, quantity, "
                       "updated_at) "
                       "SELECT warehouse_id, product_id, delta, %1 FROM "
                       "temp.upgrade_stock_changes WHERE true "
                       "ON CONFLICT (warehouse_id, product_id) DO UPDATE SET "
                       "quantity = quantity + excluded.quantity, updated_at = excluded.updated_at")
            .arg(kNowSeconds));
    ctx.run(QStringLiteral("DROP TABLE temp.upgrade_stock_changes"));
}

// All of `block` or nothing of it: a card rewritten without its ledger is worse than a
// repair not made.
void atomically(UpgradeContext& ctx, const QString& name, const std::function<void()>& block)
{
    ctx.run(QStringLiteral("SAVEPOINT ") + name);
    try {
        block();
        ctx.run(QStringLiteral("RELEASE ") + name);
    } catch (...) {
        try {
            ctx.run(QStringLiteral("ROLLBACK TO ") + name);
            ctx.run(QStringLiteral("RELEASE ") + name);
        } catch (const std::exception&) {
            // The block's own error is the one its guard prints.
        }
        throw;
    }
}

void batchStockRepair(UpgradeContext& ctx, int version)
{
    ctx.stmtSafe(QStringLiteral("UPDATE product_batches SET quantity = 0, updated_at = ")
                 + kNowSeconds + QStringLiteral(" WHERE deleted_at IS NULL AND quantity < 0"));
    const QString lotSum = QStringLiteral(
        "COALESCE((SELECT SUM(b.quantity) FROM product_batches b "
        "WHERE b.product_id = p.id AND b.deleted_at IS NULL), 0)");
    const QString followsLots = QStringLiteral(
        "p.deleted_at IS NULL AND p.sell_by_weight = 0 AND EXISTS (SELECT 1 FROM "
        "product_batches b WHERE b.product_id = p.id AND b.deleted_at IS NULL)");
    try {
        atomically(ctx, QStringLiteral("lot_stock_repair"), [&] {
            // The card moves by what its lots say; the ledger moves by as much, in the main
            // warehouse. A file older than the ledger gets its opening from the repaired card.
            if (ledgerExists(ctx)) {
                appendLedgerAdjustments(
                    ctx,
                    QStringLiteral("SELECT w.id AS warehouse_id, p.id AS product_id, "
                                   "%1 - p.stock AS delta, "
                                   "'v%2-lotstock-' || %3 || '-' || %4 AS change_uuid "
                                   "FROM products p JOIN warehouses w ON w.id = %5 WHERE %6")
                        .arg(lotSum, QString::number(version),
                             syncKey(ctx, QStringLiteral("products"), QStringLiteral("p"),
                                     QStringLiteral("l")),
                             syncKey(ctx, QStringLiteral("warehouses"), QStringLiteral("w"),
                                     QStringLiteral("w")),
                             kLedgerMainWarehouse, followsLots),
                    QStringLiteral("v%1 card stock from its lots").arg(version));
            }
            ctx.run(QStringLiteral("UPDATE products AS p SET stock = %1 WHERE %2")
                        .arg(lotSum, followsLots));
        });
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("migration stmtSafe skipped: ")
                                  + QString::fromUtf8(e.what());
    }
}

// The amount refunded on orders whose refunds were recorded line by line but never summed.
// A weighed line refunds its share of the weighed value; the order's discount shrinks the
// refund in proportion. The ratio is taken in real numbers: both quantities are integers.
const QString kRefundedAmountRepair =
    QStringLiteral(
        "UPDATE orders SET refunded_amount = ROUND("
        "COALESCE((SELECT SUM(CASE WHEN oi.weight_kg IS NOT NULL THEN "
        "oi.weight_kg * (CASE oi.unit_code WHEN 'g' THEN 1000.0 WHEN '100g' THEN 10.0 "
        "WHEN 'lb' THEN 2.2046226218 WHEN 'ml' THEN 1000.0 ELSE 1.0 END) * oi.unit_price * "
        "(CASE WHEN oi.quantity > 0 THEN COALESCE(oi.refunded_quantity, 0) * 1.0 / oi.quantity "
        "ELSE 0 END) "
        "ELSE oi.unit_price * COALESCE(oi.refunded_quantity, 0) END) "
        "FROM order_items oi WHERE oi.order_id = orders.id AND COALESCE(oi.refunded_quantity, 0) > "
        "0), 0) "
        "* (CASE WHEN subtotal > 0 THEN 1 - COALESCE(discount, 0) / subtotal ELSE 1 END), 2), "
        "updated_at_sync = %1 "
        "WHERE COALESCE(refunded_amount, 0) < 0.01 AND EXISTS (SELECT 1 FROM order_items oi "
        "WHERE oi.order_id = orders.id AND COALESCE(oi.refunded_quantity, 0) > 0)")
        .arg(kNowSeconds);

void warehousesAndLedgerStart(UpgradeContext& ctx)
{
    // Unguarded: without these tables the stock of the shop has nowhere to live.
    ctx.createTable(declared("warehouses"));
    ctx.createTable(declared("stock_ledger"));
    ctx.createTable(declared("warehouse_balances"));

    ctx.stmtSafe(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_ledger_wh_prod ON stock_ledger(warehouse_id, product_id)"));
    ctx.stmtSafe(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_ledger_created ON stock_ledger(created_at)"));
    ctx.stmtSafe(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_ledger_ref ON stock_ledger(ref_type, ref_id)"));

    ctx.stmtSafe(
        QStringLiteral(
            "INSERT INTO warehouses (code, name, is_main, is_active, tenant_id, created_at) "
            "SELECT 'MAIN', 'المستودع الرئيسي', 1, 1, 'default', %1 "
            "WHERE NOT EXISTS (SELECT 1 FROM warehouses WHERE code = 'MAIN')")
            .arg(kNowSeconds));

    // Each product's stock so far becomes its opening balance in the main warehouse.
    ctx.stmtSafe(
        QStringLiteral("INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, "
                       "quantity_delta, note, "
                       "tenant_id, created_at, sync_uuid) "
                       "SELECT (SELECT w.id FROM warehouses w WHERE w.code = 'MAIN' ORDER BY w.id "
                       "LIMIT 1), p.id, 'opening', "
                       "p.stock, 'v84 opening balance (from products.stock)', 'default', %1, "
                       "%2 "
                       "FROM products p WHERE p.deleted_at IS NULL AND p.stock <> 0 AND NOT EXISTS "
                       "(SELECT 1 FROM stock_ledger l WHERE l.product_id = p.id AND "
                       "l.movement_type = 'opening')")
            .arg(kNowSeconds,
                 openingLedgerUuid(ctx, QStringLiteral("p.tenant_id"), QStringLiteral("p.id"))));

    ctx.stmtSafe(
        QStringLiteral("INSERT OR REPLACE INTO warehouse_balances (warehouse_id, product_id, "
                       "quantity, updated_at) "
                       "SELECT warehouse_id, product_id, SUM(quantity_delta), %1 FROM stock_ledger "
                       "GROUP BY warehouse_id, product_id")
            .arg(kNowSeconds));
}

} // namespace

QString refundedAmountRepairSql() { return kRefundedAmountRepair; }

std::vector<UpgradeStep> upgradeSteps49To107()
{
    std::vector<UpgradeStep> steps;

    steps.push_back(
        {107, [](UpgradeContext& ctx) {
             ctx.stmtSafe(QStringLiteral("CREATE TABLE IF NOT EXISTS planner_tasks ("
                                         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                         "title TEXT NOT NULL, "
                                         "notes TEXT, "
                                         "due_date INTEGER NOT NULL, "
                                         "order_id INTEGER, "
                                         "customer_name TEXT, "
                                         "customer_phone TEXT, "
                                         "reminder_minutes INTEGER NOT NULL DEFAULT 0, "
                                         "is_reminded INTEGER NOT NULL DEFAULT 0, "
                                         "is_completed INTEGER NOT NULL DEFAULT 0, "
                                         "completed_at INTEGER, "
                                         "created_at INTEGER NOT NULL)"));
             ctx.stmtSafe(QStringLiteral(
                 "CREATE INDEX IF NOT EXISTS idx_planner_tasks_due ON planner_tasks(due_date)"));
             ctx.stmtSafe(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_planner_tasks_completed "
                                         "ON planner_tasks(is_completed)"));
             ctx.stmtSafe(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_planner_tasks_order_id ON "
                                         "planner_tasks(order_id)"));
         }});
    steps.push_back({106, [](UpgradeContext& ctx) {
                         ctx.stmtSafe(
                             QStringLiteral("ALTER TABLE orders ADD COLUMN user_name TEXT"));
                     }});
    steps.push_back({105, [](UpgradeContext& ctx) {
                         ctx.stmtSafe(QStringLiteral(
                             "ALTER TABLE vn_sync_inbox ADD COLUMN reason_updated_at INTEGER"));
                     }});
    steps.push_back({104, [](UpgradeContext& ctx) {
                         ctx.stmtSafe(QStringLiteral(
                             "ALTER TABLE inventory_counts ADD COLUMN warehouse_uuid TEXT"));
                     }});
    steps.push_back({103, [](UpgradeContext& ctx) {
                         for (const QString& sql : open_time::refundTablesSql())
                             ctx.stmtSafe(sql);
                     }});
    steps.push_back({102, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "stock_ledger", {"edit_uuid", "order_item_uuid"});
                     }});
    steps.push_back({101, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "orders", {"edit_seq", "last_edit_uuid"});
                         addColumnsSafe(ctx, "order_items", {"edit_seq", "edit_uuid"});
                     }});
    steps.push_back({100, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "wallet_entries", {"related_order_uuid"});
                         shared_indexes::createWalletOrderUuidIndex(ctx.connection());
                     }});
    steps.push_back({99, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "stock_ledger", {"batch_uuid", "batch_qty"});
                         shared_indexes::createBatchLedgerIndex(ctx.connection());
                     }});
    steps.push_back(
        {98, [](UpgradeContext& ctx) { addColumnsSafe(ctx, "products", {"warehouse_id"}); }});
    steps.push_back({97, [](UpgradeContext& ctx) {
                         addColumnsSafe(
                             ctx, "cash_closures",
                             {"owner_verified_cash", "owner_verified_by", "owner_verified_at"});
                     }});
    steps.push_back(
        {96, [](UpgradeContext& ctx) { addColumnsSafe(ctx, "wallet_entries", {"account"}); }});
    steps.push_back({95, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "recurring_expenses", {"interval_months", "end_date"});
                     }});
    steps.push_back(
        {94, [](UpgradeContext& ctx) {
             addColumnsSafe(
                 ctx, "expenses",
                 {"category", "payment_method", "branch_uuid", "attachment_path", "created_by"});
             ctx.stmtSafe(
                 QStringLiteral("CREATE INDEX IF NOT EXISTS idx_expenses_date ON expenses(date)"));
             ctx.stmtSafe(QStringLiteral(
                 "CREATE INDEX IF NOT EXISTS idx_expenses_category ON expenses(category)"));
         }});
    steps.push_back({92, [](UpgradeContext& ctx) { batchStockRepair(ctx, 92); }});
    steps.push_back({91, [](UpgradeContext& ctx) { batchStockRepair(ctx, 91); }});
    steps.push_back({90, [](UpgradeContext& ctx) { ctx.stmtSafe(kRefundedAmountRepair); }});
    steps.push_back(
        {89, [](UpgradeContext& ctx) {
             // Precise products were once stored in thousandths; the flag is
             // cleared last, so a second run finds nothing flagged. The ledger and the
             // balances held the same thousandths: each warehouse's part of the product
             // shrinks by the same factor, through an adjusting row, with the card.
             try {
                 atomically(ctx, QStringLiteral("precise_stock_repair"), [&] {
                     if (ledgerExists(ctx)) {
                         appendLedgerAdjustments(
                             ctx,
                             QStringLiteral(
                                 "SELECT l.warehouse_id, l.product_id, "
                                 "SUM(l.quantity_delta) / 1000.0 - SUM(l.quantity_delta) AS delta, "
                                 "'v89-precise-' || %1 || '-' || "
                                 "COALESCE((SELECT %2 FROM warehouses w WHERE w.id = "
                                 "l.warehouse_id), 'w' || l.warehouse_id) AS change_uuid "
                                 "FROM stock_ledger l JOIN products p ON p.id = l.product_id "
                                 "WHERE p.stock_precise = 1 GROUP BY l.warehouse_id, l.product_id")
                                 .arg(syncKey(ctx, QStringLiteral("products"), QStringLiteral("p"),
                                              QStringLiteral("l")),
                                      syncKey(ctx, QStringLiteral("warehouses"),
                                              QStringLiteral("w"), QStringLiteral("w"))),
                             QStringLiteral("v89 precise stock out of thousandths"));
                         // A balance without ledger rows shrinks as the card does.
                         ctx.run(QStringLiteral(
                             "UPDATE warehouse_balances SET quantity = quantity / 1000.0 "
                             "WHERE product_id IN (SELECT id FROM products WHERE stock_precise = "
                             "1) "
                             "AND NOT EXISTS (SELECT 1 FROM stock_ledger l WHERE l.product_id = "
                             "warehouse_balances.product_id AND l.warehouse_id = "
                             "warehouse_balances.warehouse_id)"));
                     }
                     ctx.run(QStringLiteral("UPDATE products SET stock = stock / 1000.0, "
                                            "min_stock = CAST(min_stock / 1000.0 AS INTEGER) WHERE "
                                            "stock_precise = 1"));
                 });
             } catch (const std::exception& e) {
                 qDebug().noquote() << QStringLiteral("migration stmtSafe skipped: ")
                                           + QString::fromUtf8(e.what());
             }
             ctx.stmtSafe(QStringLiteral(
                 "UPDATE inventory_count_lines SET expected_stock = expected_stock / 1000.0, "
                 "counted_stock = counted_stock / 1000.0 "
                 "WHERE product_id IN (SELECT id FROM products WHERE stock_precise = 1)"));
             ctx.stmtSafe(QStringLiteral(
                 "UPDATE stock_movements SET quantity = quantity / 1000.0, "
                 "stock_before = stock_before / 1000.0, stock_after = stock_after / 1000.0 "
                 "WHERE product_id IN (SELECT id FROM products WHERE stock_precise = 1)"));
             ctx.stmtSafe(QStringLiteral("UPDATE products SET stock_precise = 0"));
         }});
    steps.push_back({88, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "products", {"unit_kind", "stock_precise"});
                     }});
    steps.push_back({87, [](UpgradeContext& ctx) {
                         for (const QString& sql : open_time::customerPricesSql())
                             ctx.stmtSafe(sql);
                     }});
    steps.push_back(
        {86, [](UpgradeContext& ctx) {
             addColumnsSafe(ctx, "users", {"default_warehouse_id", "allowed_warehouse_ids"});
         }});
    steps.push_back(
        {85, [](UpgradeContext& ctx) {
             ctx.stmtSafe(
                 QStringLiteral(
                     "UPDATE stock_ledger SET sync_uuid = %1 "
                     "WHERE movement_type = 'opening' AND (sync_uuid IS NULL OR sync_uuid = '')")
                     .arg(openingLedgerUuid(ctx, QStringLiteral("stock_ledger.tenant_id"),
                                            QStringLiteral("stock_ledger.product_id"))));
         }});
    steps.push_back({84, warehousesAndLedgerStart});
    steps.push_back({83, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "products", {"semi_wholesale_price"});
                         addColumnsSafe(ctx, "customers", {"price_level"});
                         ctx.stmtSafe(
                             QStringLiteral("UPDATE customers SET price_level = 'normal' WHERE "
                                            "price_level IS NULL OR price_level = ''"));
                         ctx.stmtSafe(QStringLiteral("UPDATE products SET semi_wholesale_price = "
                                                     "price WHERE semi_wholesale_price IS NULL"));
                     }});
    steps.push_back(
        {82, [](UpgradeContext& ctx) { addColumnsSafe(ctx, "users", {"updated_at_sync"}); }});
    steps.push_back({81, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "business_settings", {"updated_at_sync"});
                     }});
    steps.push_back(
        {80, [](UpgradeContext& ctx) {
             ctx.guarded(QStringLiteral("v80 create ingredient_movements failed: "), [&] {
                 const QVariant found = ctx.connection().scalar(
                     QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name = "
                                    "'ingredient_movements'"));
                 if (!found.isValid())
                     ctx.createTable(declared("ingredient_movements"));
             });
         }});
    steps.push_back({79, [](UpgradeContext& ctx) { addColumnsSafe(ctx, "addons", {"cost"}); }});
    steps.push_back({78, [](UpgradeContext& ctx) {
                         ctx.guarded(
                             QStringLiteral("v78 driver access_token migration soft-failed: "),
                             [&] { probeAndAdd(ctx, "delivery_drivers", "access_token"); });
                     }});
    steps.push_back({77, [](UpgradeContext& ctx) {
                         ctx.guarded(
                             QStringLiteral("v77 products.description migration soft-failed: "),
                             [&] { probeAndAdd(ctx, "products", "description"); });
                     }});
    steps.push_back({76, [](UpgradeContext& ctx) {
                         ctx.guarded(QStringLiteral("v76 order_number migration soft-failed: "),
                                     [&] { probeAndAdd(ctx, "delivery_orders", "order_number"); });
                     }});
    steps.push_back({75, [](UpgradeContext& ctx) {
                         ctx.silently([&] { ctx.createTable(declared("stamp_rewards")); });
                         ctx.guarded(
                             QStringLiteral("v75 stamp_rewards migration soft-failed: "),
                             [&] { probeAndAdd(ctx, "loyalty_settings", "stamp_reward_value"); });
                     }});
    steps.push_back({74, [](UpgradeContext& ctx) {
                         ctx.guarded(QStringLiteral("v74 stamp_earned migration soft-failed: "),
                                     [&] { probeAndAdd(ctx, "customers", "stamp_earned"); });
                     }});
    steps.push_back(
        {73, [](UpgradeContext& ctx) {
             ctx.silently([&] { ctx.createTable(declared("loyalty_rewards")); });
             ctx.guarded(QStringLiteral("v73 loyalty rewards/stamps migration soft-failed: "), [&] {
                 probeAndAdd(ctx, "customers", "stamp_count");
                 addMissing(ctx, "loyalty_settings",
                            tableInfoNames(ctx, QStringLiteral("loyalty_settings")),
                            {"stamp_goal", "stamp_label"});
             });
         }});
    steps.push_back({72, [](UpgradeContext& ctx) {
                         ctx.guarded(
                             QStringLiteral("v72 categories.image_url migration soft-failed: "),
                             [&] { probeAndAdd(ctx, "categories", "image_url"); });
                     }});
    steps.push_back(
        {71, [](UpgradeContext& ctx) {
             ctx.guarded(QStringLiteral("v71 delivery_orders coupon migration soft-failed: "), [&] {
                 addMissing(ctx, "delivery_orders",
                            tableInfoNames(ctx, QStringLiteral("delivery_orders")),
                            {"discount", "coupon_code"});
             });
         }});
    steps.push_back({70, [](UpgradeContext& ctx) {
                         ctx.guarded(
                             QStringLiteral("v70 kitchen_tickets.paid_at migration soft-failed: "),
                             [&] { probeAndAdd(ctx, "kitchen_tickets", "paid_at"); });
                     }});
    steps.push_back(
        {69, [](UpgradeContext& ctx) {
             ctx.guarded(QStringLiteral("v69 sync migration soft-failed: "), [&] {
                 addMissing(ctx, "product86s", tableInfoNames(ctx, QStringLiteral("product86s")),
                            {"sync_uuid", "updated_at_sync"});
                 for (const char* table : {"product86s", "purchase_requests",
                                           "purchase_request_items", "purchase_request_events"})
                     ctx.run(stampNullUuids(QLatin1String(table)));
             });
         }});
    steps.push_back(
        {68, [](UpgradeContext& ctx) {
             ctx.guarded(QStringLiteral("v68 floor_decorations sync migration soft-failed: "), [&] {
                 addMissing(ctx, "floor_decorations",
                            tableInfoNames(ctx, QStringLiteral("floor_decorations")),
                            {"sync_uuid", "updated_at_sync"});
                 ctx.run(stampNullUuids(QStringLiteral("floor_decorations")));
             });
         }});
    steps.push_back(hrSyncStep(
        67, {QStringLiteral("hr_public_holidays"), QStringLiteral("hr_cnss_declarations"),
             QStringLiteral("hr_performance_reviews"), QStringLiteral("hr_employee_documents"),
             QStringLiteral("hr_timesheets"), QStringLiteral("hr_alerts")}));
    steps.push_back(
        hrSyncStep(66, {QStringLiteral("hr_bonuses"), QStringLiteral("hr_commissions")}));
    steps.push_back(
        hrSyncStep(65, {QStringLiteral("hr_payrolls"), QStringLiteral("hr_payroll_lines")}));
    steps.push_back(hrSyncStep(64, {QStringLiteral("hr_attendance"), QStringLiteral("hr_leaves"),
                                    QStringLiteral("hr_advances")}));
    steps.push_back(hrSyncStep(63, {QStringLiteral("hr_contracts")}));
    steps.push_back(hrSyncStep(62, {QStringLiteral("hr_employees")}));
    steps.push_back({61, [](UpgradeContext& ctx) {
                         ctx.stmtSafe(stampNullUuids(QStringLiteral("product_batches")));
                     }});
    steps.push_back({60, [](UpgradeContext& ctx) {
                         ctx.stmtSafe(stampNullUuids(QStringLiteral("ingredients")));
                         ctx.stmtSafe(stampNullUuids(QStringLiteral("recipe_items")));
                     }});
    steps.push_back({59, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "product_modifiers", {"sync_uuid", "deleted_at"});
                         ctx.stmtSafe(stampNullUuids(QStringLiteral("product_modifiers")));
                     }});
    steps.push_back({58, [](UpgradeContext& ctx) {
                         ctx.stmtSafe(stampNullUuids(QStringLiteral("addons")));
                         ctx.stmtSafe(stampNullUuids(QStringLiteral("product_addons")));
                     }});
    steps.push_back({57, [](UpgradeContext& ctx) {
                         ctx.stmtSafe(stampNullUuids(QStringLiteral("product_variants")));
                     }});
    steps.push_back({56, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "kitchen_tickets", {"delivery_order_id"});
                     }});
    steps.push_back({55, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "business_settings",
                                        {"loyalty_enabled", "loyalty_target", "loyalty_reward_type",
                                         "loyalty_reward_value"});
                     }});
    steps.push_back({54, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "business_settings", {"google_review_url"});
                     }});
    steps.push_back(
        {53, [](UpgradeContext& ctx) {
             static const char* const tables[] = {"floors", "restaurant_tables", "kitchen_stations",
                                                  "kitchen_tickets", "kitchen_ticket_items"};
             for (const char* table : tables)
                 addColumnsSafe(ctx, table, {"sync_uuid"});
             for (const char* table : tables)
                 ctx.stmtSafe(QStringLiteral("UPDATE ") + QLatin1String(table)
                              + QStringLiteral(" SET sync_uuid = ") + kSqlUuidSpaced
                              + QStringLiteral(" WHERE sync_uuid IS NULL OR sync_uuid = ''"));
         }});
    steps.push_back({52, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "business_settings", {"store_type"});
                     }});
    steps.push_back({51, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "business_settings", {"menu_enabled"});
                     }});
    steps.push_back(
        {50, [](UpgradeContext& ctx) { addColumnsSafe(ctx, "business_settings", {"menu_slug"}); }});
    steps.push_back({49, [](UpgradeContext& ctx) {
                         addColumnsSafe(ctx, "delivery_orders", {"order_type", "table_number"});
                         addColumnsSafe(ctx, "products", {"available", "track_inventory"});
                     }});

    return steps;
}

} // namespace varnek
