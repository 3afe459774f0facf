#include "core/database/open_time/sync_uuids.h"

#include <optional>

#include <QDebug>
#include <QStringList>

#include <exception>
#include <utility>
#include <vector>

#include "core/database/open_time/open_time_print.h"
#include "core/database/open_time/tombstone_queue.h"
#include "core/database/seed_data.h"

namespace varnek::open_time {

using detail::printFailure;

namespace {

// The tables whose rows are known across devices by their sync UUID, in the order they
// are handled.
const QStringList kMasterTables = {
    QStringLiteral("products"),  QStringLiteral("categories"), QStringLiteral("warehouses"),
    QStringLiteral("customers"), QStringLiteral("suppliers"),
};

// Synced tables that only need a UUID on insert.
const QStringList kStampOnlyTables = {
    QStringLiteral("orders"),
    QStringLiteral("order_items"),
    QStringLiteral("wallet_entries"),
    QStringLiteral("expenses"),
    QStringLiteral("recurring_expenses"),
    QStringLiteral("purchases"),
    QStringLiteral("purchase_items"),
    QStringLiteral("stock_movements"),
    QStringLiteral("product_batches"),
    QStringLiteral("inventory_counts"),
    QStringLiteral("inventory_count_lines"),
    QStringLiteral("cash_closures"),
    QStringLiteral("product_barcodes"),
    QStringLiteral("branches"),
    QStringLiteral("printer_profiles"),
};

const QString kNow = QStringLiteral("CAST(strftime('%s','now') AS INTEGER)");

struct ChildRef
{
    const char* table;
    const char* column;
};

// Everything that names a master row by its id. The first entries of each list are the
// long-standing ones; the rest are the purchases, recipes, counts, warranties and other
// rows that would otherwise stay on a merged-away row and vanish from the survivor's
// history (a supplier's purchases, a customer's deliveries, a product's counts).
const std::vector<ChildRef>& childRefs(const QString& table)
{
    static const std::vector<ChildRef> products = {
        {"order_items", "product_id"},
        {"stock_movements", "product_id"},
        {"stock_ledger", "product_id"},
        {"product_batches", "product_id"},
        {"product_barcodes", "product_id"},
        {"product_variants", "product_id"},
        {"product_addons", "product_id"},
        {"product_modifiers", "product_id"},
        {"customer_prices", "product_id"},
        {"purchase_items", "product_id"},
        {"inventory_count_lines", "product_id"},
        {"recipe_items", "product_id"},
        {"warranties", "product_id"},
        {"marketing_campaigns", "product_id"},
        {"kitchen_ticket_items", "product_id"},
        {"product86s", "product_id"},
    };
    static const std::vector<ChildRef> categories = {{"products", "category_id"}};
    static const std::vector<ChildRef> warehouses = {{"stock_ledger", "warehouse_id"},
                                                     {"products", "warehouse_id"}};
    static const std::vector<ChildRef> customers = {
        {"orders", "customer_id"},
        {"customer_prices", "customer_id"},
        {"delivery_orders", "customer_id"},
        {"warranties", "customer_id"},
        {"marketing_campaign_attributions", "customer_id"},
    };
    static const std::vector<ChildRef> suppliers = {
        {"products", "supplier_id"},
        {"purchases", "supplier_id"},
        {"product_batches", "supplier_id"},
        {"purchase_requests", "supplier_id"},
    };
    static const std::vector<ChildRef> none;
    if (table == QLatin1String("products"))
        return products;
    if (table == QLatin1String("categories"))
        return categories;
    if (table == QLatin1String("warehouses"))
        return warehouses;
    if (table == QLatin1String("customers"))
        return customers;
    if (table == QLatin1String("suppliers"))
        return suppliers;
    return none;
}

QString dedupeKind(const QString& table)
{
    if (table == QLatin1String("customers"))
        return QStringLiteral("money");
    if (table == QLatin1String("products"))
        return QStringLiteral("stock");
    return QStringLiteral("other");
}

void print(const QString& line) { qDebug().noquote() << line; }

QStringList columnNames(SqlConnection& connection, const QString& table)
{
    QStringList names;
    const SqlRows info = connection.select(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    for (std::size_t i = 0; i < info.size(); ++i) {
        const QVariant name = info.value(i, QStringLiteral("name"));
        names.append(name.isValid() ? name.toString() : QString());
    }
    return names;
}

QString stampTriggerSql(const QString& table)
{
    return QStringLiteral(
               "CREATE TRIGGER IF NOT EXISTS trg_%1_stamp_uuid AFTER INSERT ON %1 FOR EACH ROW "
               "WHEN NEW.sync_uuid IS NULL BEGIN UPDATE %1 SET sync_uuid = %2 WHERE id = NEW.id; "
               "END")
        .arg(table, sqlUuidExpression());
}

QString touchTriggerSql(const QString& table)
{
    return QStringLiteral(
               "CREATE TRIGGER IF NOT EXISTS trg_%1_touch_uas AFTER UPDATE ON %1 FOR EACH ROW "
               "WHEN NEW.updated_at_sync IS OLD.updated_at_sync BEGIN UPDATE %1 SET "
               "updated_at_sync = "
               "CAST(strftime('%s','now') AS INTEGER) WHERE id = NEW.id; END")
        .arg(table);
}

// A stored value as text, or a null string when it is null.
QString textOrNull(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// The ids of GROUP_CONCAT, in list order; pieces that are not integers are dropped.
std::vector<qint64> splitIds(const QVariant& concatenated)
{
    std::vector<qint64> ids;
    for (const QString& piece : concatenated.toString().split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = piece.trimmed().toLongLong(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

// Runs `block` in a savepoint so that it changes all or nothing; throws what it threw.
template <class Block>
void atomically(SqlConnection& connection, const QString& name, Block&& block)
{
    connection.execute(QStringLiteral("SAVEPOINT %1").arg(name));
    try {
        block();
    } catch (...) {
        try {
            connection.execute(QStringLiteral("ROLLBACK TO %1").arg(name));
            connection.execute(QStringLiteral("RELEASE %1").arg(name));
        } catch (const std::exception&) {}
        throw;
    }
    connection.execute(QStringLiteral("RELEASE %1").arg(name));
}

// Balances of the same entity held twice are the same stock seen twice: the keeper takes
// one quantity per place, never the sum. Where both hold one, the more recently written
// wins (the keeper's on a tie or when equal), except that an empty balance never wipes a
// stocked one (a twin created empty, such as a barcode duplicate, holds none of the
// stock) and a stocked one always fills an empty one; where only the loser holds one, it
// moves.
// `keyColumn` is the column that names the merged row, `placeColumn` the other half of the
// key.
void mergeBalanceRows(SqlConnection& connection, const QString& keyColumn,
                      const QString& placeColumn, qint64 keeperId, qint64 loserId)
{
    const QString loserMatch =
        QStringLiteral("FROM warehouse_balances l WHERE l.%1 = ?2 AND l.%2 = warehouse_balances.%2")
            .arg(keyColumn, placeColumn);
    connection.execute(
        QStringLiteral(
            "UPDATE warehouse_balances SET quantity = (SELECT l.quantity %1), "
            "updated_at = (SELECT l.updated_at %1) "
            "WHERE %2 = ?1 AND EXISTS (SELECT 1 %1 AND l.quantity IS NOT "
            "warehouse_balances.quantity "
            "AND ((COALESCE(l.updated_at, 0) > COALESCE(warehouse_balances.updated_at, 0) "
            "AND NOT (ABS(COALESCE(l.quantity, 0)) <= 0.0001 "
            "AND ABS(COALESCE(warehouse_balances.quantity, 0)) > 0.0001)) "
            "OR (ABS(COALESCE(warehouse_balances.quantity, 0)) <= 0.0001 "
            "AND ABS(COALESCE(l.quantity, 0)) > 0.0001)))")
            .arg(loserMatch, keyColumn),
        {keeperId, loserId});
    connection.execute(
        QStringLiteral("INSERT OR IGNORE INTO warehouse_balances (%1, %2, quantity, updated_at) "
                       "SELECT ?, %2, quantity, %3 FROM warehouse_balances WHERE %1 = ?")
            .arg(keyColumn, placeColumn, kNow),
        {keeperId, loserId});
    connection.execute(QStringLiteral("DELETE FROM warehouse_balances WHERE %1 = ?").arg(keyColumn),
                       {loserId});
}

// After a product's lots moved onto its twin, the twin may hold the same lot twice (the
// same lot UUID). The oldest lot stays; each copy hands it its movements and sales lines,
// gives it its quantity only when the copy was written more recently, and is then
// soft-deleted with its quantity left in place and its UUID set apart.
void mergeTwinLots(SqlConnection& connection, std::optional<qint64> productId,
                   const RecordAutoWrite& record)
{
    const SqlRows groups = connection.select(
        QStringLiteral("SELECT MIN(id) AS keeper, GROUP_CONCAT(id) AS ids FROM product_batches "
                       "WHERE (?1 IS NULL OR product_id = ?1) AND deleted_at IS NULL AND sync_uuid "
                       "IS NOT NULL "
                       "AND trim(sync_uuid) <> '' GROUP BY sync_uuid HAVING COUNT(*) > 1"),
        {productId ? QVariant(*productId) : QVariant()});
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const qint64 keeperLot = groups.value(g, QStringLiteral("keeper")).toLongLong();
        for (const qint64 lot : splitIds(groups.value(g, QStringLiteral("ids")))) {
            if (lot == keeperLot)
                continue;
            atomically(connection, QStringLiteral("merge_twin_lot"), [&] {
                for (const char* child : {"batch_movements", "order_items"}) {
                    try {
                        connection.execute(
                            QStringLiteral("UPDATE %1 SET batch_id = ? WHERE batch_id = ?")
                                .arg(QLatin1String(child)),
                            {keeperLot, lot});
                    } catch (const std::exception&) {
                        // An older file without the table has nothing to move.
                    }
                }
                connection.execute(
                    QStringLiteral(
                        "UPDATE product_batches "
                        "SET quantity = (SELECT d.quantity FROM product_batches d WHERE d.id = "
                        "?2), "
                        "updated_at = (SELECT d.updated_at FROM product_batches d WHERE d.id = ?2) "
                        "WHERE id = ?1 AND EXISTS (SELECT 1 FROM product_batches d WHERE d.id = ?2 "
                        "AND d.quantity IS NOT product_batches.quantity "
                        "AND COALESCE(d.updated_at, 0) > COALESCE(product_batches.updated_at, 0))"),
                    {keeperLot, lot});
                connection.execute(
                    QStringLiteral("UPDATE product_batches SET deleted_at = %1, "
                                   "sync_uuid = sync_uuid || '-dup-' || id WHERE id = ?")
                        .arg(kNow),
                    {lot});
            });
            if (record) {
                AutoWrite write;
                write.writer = QStringLiteral("syncUuidDedupe");
                write.kind = QStringLiteral("stock");
                write.tableName = QStringLiteral("product_batches");
                write.rowRef = QStringLiteral("#%1").arg(lot);
                write.field = QStringLiteral("deleted_at");
                write.after = QStringLiteral("قبر · دُمج في #%1").arg(keeperLot);
                write.reason = QStringLiteral("صفّان بالمعرّف نفسِه ⇒ نُقلت أبناؤه إلى الأقدم وقُبر");
                record(write);
            }
        }
    }
}

void createSyncUuidIndex(SqlConnection& connection, const QString& table)
{
    try {
        connection.execute(
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_%1_sync_uuid ON %1(sync_uuid) "
                           "WHERE sync_uuid IS NOT NULL")
                .arg(table));
    } catch (const std::exception& e) {
        printFailure(
            QStringLiteral("🔴 [Dedupe] unique index on %1 failed (stray dup?): ").arg(table), e);
    }
}

// The unique index covers soft-deleted rows too, so a row merged away before this version
// (which kept the shared UUID) would block it forever. A soft-deleted row that shares its
// UUID with a live row, or with an older soft-deleted one, has its UUID set apart; live
// rows never change identity. Rows whose UUID is empty carry no identity at all: when
// several hold it, each gets a UUID of its own.
void releaseBlockedUuids(SqlConnection& connection, const QString& table)
{
    try {
        connection.execute(
            QStringLiteral(
                "UPDATE %1 SET sync_uuid = sync_uuid || '-dup-' || id "
                "WHERE deleted_at IS NOT NULL AND sync_uuid IS NOT NULL AND trim(sync_uuid) <> '' "
                "AND EXISTS (SELECT 1 FROM %1 o WHERE o.sync_uuid = %1.sync_uuid AND o.id <> %1.id "
                "AND (o.deleted_at IS NULL OR o.id < %1.id))")
                .arg(table));
        if (connection
                .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE sync_uuid = ''").arg(table))
                .toLongLong()
            > 1)
            connection.execute(QStringLiteral("UPDATE %1 SET sync_uuid = %2 WHERE sync_uuid = ''")
                                   .arg(table, sqlUuidExpression()));
    } catch (const std::exception& e) {
        printFailure(QStringLiteral("🔴 [Dedupe] %1 stray uuid release failed: ").arg(table), e);
    }
}

void adoptNullUuidProductLeftovers(SqlConnection& connection, const RecordAutoWrite& record)
{
    int adopted = 0;
    try {
        // One statement for all leftovers, over the twins set apart first: a lookup per
        // leftover read the whole table each time, and a plain self-join let SQLite walk
        // the barcode index, where every product without a barcode shares one key (over two
        // minutes for 20,000 such products). The set apart twins get an index of their own.
        const SqlRows leftovers = connection.select(QStringLiteral(
            "WITH twins AS MATERIALIZED (SELECT id, name, barcode FROM products "
            "WHERE sync_uuid IS NOT NULL AND deleted_at IS NULL) "
            "SELECT l.id AS id, l.name AS name, MIN(t.id) AS twin FROM products l "
            "JOIN twins t ON t.name = l.name AND t.barcode IS l.barcode "
            "WHERE l.sync_uuid IS NULL AND l.deleted_at IS NULL AND COALESCE(l.name, '') <> '' "
            "GROUP BY l.id HAVING COUNT(t.id) = 1 ORDER BY l.id"));
        for (std::size_t i = 0; i < leftovers.size(); ++i) {
            const qint64 id = leftovers.value(i, QStringLiteral("id")).toLongLong();
            const QString name = textOrNull(leftovers.value(i, QStringLiteral("name")));
            const qint64 twin = leftovers.value(i, QStringLiteral("twin")).toLongLong();
            repointAndTombstone(connection, QStringLiteral("products"), twin, id, record);
            if (record) {
                AutoWrite write;
                write.writer = QStringLiteral("nullUuidProductAdoption");
                write.kind = QStringLiteral("stock");
                write.tableName = QStringLiteral("products");
                write.rowRef = QStringLiteral("%1 (#%2)").arg(name).arg(id);
                write.field = QStringLiteral("deleted_at");
                write.after = QStringLiteral("قبر · دُمج في #%1").arg(twin);
                write.reason = QStringLiteral(
                    "منتجٌ بلا معرّفٍ له توأمٌ وحيدٌ بالاسم والباركود ⇒ تبنّاه");
                record(write);
            }
            ++adopted;
        }
    } catch (const std::exception& e) {
        printFailure(QStringLiteral("🔴 [Dedupe] null-uuid leftover adoption failed: "), e);
    }
    if (adopted > 0)
        print(QStringLiteral(
                  "🩹 [Dedupe] products: adopted %1 null-uuid leftover(s) into their uuid twin")
                  .arg(adopted));
}

} // namespace

void ensureSyncUuidAutostampTriggers(SqlConnection& connection)
{
    for (const QString& table : kStampOnlyTables) {
        try {
            const QStringList names = columnNames(connection, table);
            if (names.contains(QLatin1String("sync_uuid")) && names.contains(QLatin1String("id")))
                connection.execute(stampTriggerSql(table));
        } catch (const std::exception& e) {
            printFailure(QStringLiteral("🔴 [AutoStamp] uuid trigger on %1 failed: ").arg(table), e);
        }
    }
    for (const QString& table : kStampOnlyTables) {
        try {
            const QStringList names = columnNames(connection, table);
            if (!names.isEmpty() && !names.contains(QLatin1String("sync_uuid")))
                connection.execute(
                    QStringLiteral("DROP TRIGGER IF EXISTS trg_%1_stamp_uuid").arg(table));
        } catch (const std::exception&) {
            // A stale trigger left in place only stamps a column the writer cannot see.
        }
    }
    for (const QString& table : kMasterTables) {
        try {
            connection.execute(stampTriggerSql(table));
            connection.execute(touchTriggerSql(table));
        } catch (const std::exception& e) {
            printFailure(QStringLiteral("🔴 [AutoStamp] trigger on %1 failed: ").arg(table), e);
        }
    }
}

void dedupeAndIndexSyncUuids(SqlConnection& connection, const RecordAutoWrite& record)
{
    for (const QString& table : kMasterTables) {
        int groupCount = 0;
        int merged = 0;
        try {
            // An empty UUID names nothing, so rows holding it are never taken for one another.
            const SqlRows groups = connection.select(
                QStringLiteral(
                    "SELECT MIN(id) AS keeper, GROUP_CONCAT(id) AS ids, COUNT(*) AS n FROM %1 "
                    "WHERE sync_uuid IS NOT NULL AND trim(sync_uuid) <> '' AND deleted_at IS NULL "
                    "GROUP BY sync_uuid HAVING n > 1")
                    .arg(table));
            groupCount = int(groups.size());
            for (std::size_t g = 0; g < groups.size(); ++g) {
                const qint64 keeper = groups.value(g, QStringLiteral("keeper")).toLongLong();
                for (const qint64 duplicate : splitIds(groups.value(g, QStringLiteral("ids")))) {
                    if (duplicate == keeper)
                        continue;
                    repointAndTombstone(connection, table, keeper, duplicate, record);
                    if (record) {
                        AutoWrite write;
                        write.writer = QStringLiteral("syncUuidDedupe");
                        write.kind = dedupeKind(table);
                        write.tableName = table;
                        write.rowRef = QStringLiteral("#%1").arg(duplicate);
                        write.field = QStringLiteral("deleted_at");
                        write.after = QStringLiteral("قبر · دُمج في #%1").arg(keeper);
                        write.reason = QStringLiteral(
                            "صفّان بالمعرّف نفسِه ⇒ نُقلت أبناؤه إلى الأقدم وقُبر");
                        record(write);
                    }
                    ++merged;
                }
            }
        } catch (const std::exception& e) {
            printFailure(QStringLiteral("🔴 [Dedupe] %1 (by uuid) failed: ").arg(table), e);
        }
        if (merged > 0)
            print(QStringLiteral(
                      "🩹 [Dedupe] %1: %2 uuid group(s) → tombstoned %3 duplicate row(s)")
                      .arg(table)
                      .arg(groupCount)
                      .arg(merged));
    }
    adoptNullUuidProductLeftovers(connection, record);
    for (const QString& table : kMasterTables) {
        releaseBlockedUuids(connection, table);
        createSyncUuidIndex(connection, table);
    }
}

void repointAndTombstone(SqlConnection& connection, const QString& table, qint64 keeperId,
                         qint64 loserId, const RecordAutoWrite& record)
{
    if (!kMasterTables.contains(table))
        throw SqlError(QStringLiteral("not a synced master table: %1").arg(table));
    for (const ChildRef& ref : childRefs(table)) {
        try {
            // OR IGNORE: a child already held by the keeper under a unique key (a customer's
            // price for the product) stays as the keeper has it; the others still move.
            connection.execute(QStringLiteral("UPDATE OR IGNORE %1 SET %2 = ? WHERE %2 = ?")
                                   .arg(QLatin1String(ref.table), QLatin1String(ref.column)),
                               {keeperId, loserId});
        } catch (const std::exception&) {
            // A child table this file does not have holds nothing to move.
        }
    }
    mergeBalancesForDedupe(connection, table, keeperId, loserId, record);

    const QString loserUuid = textOrNull(connection.scalar(
        QStringLiteral("SELECT sync_uuid FROM %1 WHERE id = ?").arg(table), {loserId}));
    const QString keeperUuid = textOrNull(connection.scalar(
        QStringLiteral("SELECT sync_uuid FROM %1 WHERE id = ?").arg(table), {keeperId}));
    const bool sharesKeeperUuid = !loserUuid.isEmpty() && loserUuid == keeperUuid;
    // The cloud row of a shared UUID is the keeper's, which stays live: no tombstone for it.
    if (!sharesKeeperUuid)
        queueTombstone(connection, table, loserId);

    // A loser that shared the keeper's UUID has it set apart, so the unique index can be
    // built and the soft delete is never read elsewhere as the deletion of the keeper.
    connection.execute(
        QStringLiteral("UPDATE %1 SET deleted_at = %2, updated_at_sync = %2%3 WHERE id = ?")
            .arg(table, kNow,
                 sharesKeeperUuid ? QStringLiteral(", sync_uuid = sync_uuid || '-dup-' || id")
                                  : QString()),
        {loserId});
}

void mergeBalancesForDedupe(SqlConnection& connection, const QString& table, qint64 keeperId,
                            qint64 loserId, const RecordAutoWrite& record)
{
    try {
        if (table == QLatin1String("products")) {
            atomically(connection, QStringLiteral("merge_balances"), [&] {
                mergeBalanceRows(connection, QStringLiteral("product_id"),
                                 QStringLiteral("warehouse_id"), keeperId, loserId);
            });
        } else if (table == QLatin1String("warehouses")) {
            atomically(connection, QStringLiteral("merge_balances"), [&] {
                mergeBalanceRows(connection, QStringLiteral("warehouse_id"),
                                 QStringLiteral("product_id"), keeperId, loserId);
            });
        }
    } catch (const std::exception&) {
        // The merge goes on; balances left on the loser are still there to be read.
    }
    if (table == QLatin1String("products")) {
        try {
            mergeTwinLots(connection, keeperId, record);
        } catch (const std::exception&) {
            // Lots left as twins keep both quantities; a later pass can merge them.
        }
    }
}

void mergeDuplicateLots(SqlConnection& connection, const RecordAutoWrite& record)
{
    mergeTwinLots(connection, std::nullopt, record);
}

} // namespace varnek::open_time
