#include "core/database/queries/stock_heal_queries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include "core/database/table_ops.h"
#include "core/database/tables/warehouses_table.h"
#include "platform/clock.h"

namespace varnek {

namespace {

// Quantities this close count as equal: float sums of the ledger drift in the last digits.
constexpr double kTolerance = 0.0001;

const QString kDefaultWarehouseName = QStringLiteral("مستودع المحل");

// The starting movements, shared by the card-derived rule and its test.
#define VARNEK_STARTING_MOVEMENTS "('opening', 'purchase', 'count_sync', 'transfer_in', 'initial')"

QString idsAsJson(const QList<qint64>& ids)
{
    QJsonArray array;
    for (qint64 id : ids)
        array.append(id);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool hasBusinessData(SqlConnection& connection)
{
    const QVariant any = connection.scalar(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM products) OR EXISTS (SELECT 1 FROM orders) "
                       "OR EXISTS (SELECT 1 FROM stock_ledger)"));
    return any.isValid() && any.toLongLong() != 0;
}

bool hasLiveMainWarehouse(SqlConnection& connection)
{
    return connection
               .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM warehouses "
                                      "WHERE is_main = 1 AND deleted_at IS NULL)"))
               .toLongLong()
           != 0;
}

} // namespace

const QString StockHealQueries::cardDerivedSql = QStringLiteral(
    "(COALESCE(products.sell_by_weight, 0) = 0 AND EXISTS (SELECT 1 FROM stock_ledger card_sl "
    "WHERE card_sl.product_id = products.id AND card_sl.movement_type IN " VARNEK_STARTING_MOVEMENTS
    "))");

int StockHealQueries::healCardStockFromLedgerFor(SqlConnection& connection,
                                                 const QList<qint64>& productIds)
{
    const QSet<qint64> unique(productIds.begin(), productIds.end());
    if (unique.isEmpty())
        return 0;
    // The ids travel as one bound JSON array, so one prepared statement serves any count.
    return connection.execute(
        QStringLiteral("UPDATE products SET "
                       "stock = (SELECT COALESCE(SUM(l.quantity_delta), 0) FROM stock_ledger l "
                       "         WHERE l.product_id = products.id), "
                       "updated_at = ? "
                       "WHERE id IN (SELECT value FROM json_each(?)) AND deleted_at IS NULL AND ")
            + cardDerivedSql,
        {Clock::current().nowSeconds(), idsAsJson(QList<qint64>(unique.begin(), unique.end()))});
}

QCoro::Task<> StockHealQueries::healCardStockFromLedgerFor(QList<qint64> productIds)
{
    if (productIds.isEmpty())
        return []() -> QCoro::Task<> { co_return; }();
    return m_db->write(
        [ids = std::move(productIds)](SqlConnection& c) { healCardStockFromLedgerFor(c, ids); },
        {QStringLiteral("products")});
}

bool StockHealQueries::isCardDerived(SqlConnection& connection, qint64 productId, bool soldByWeight)
{
    return connection
        .scalar(QStringLiteral(
                    "SELECT 1 WHERE ? = 0 AND EXISTS (SELECT 1 FROM stock_ledger "
                    "WHERE product_id = ? AND movement_type IN " VARNEK_STARTING_MOVEMENTS ")"),
                {soldByWeight ? 1 : 0, productId})
        .isValid();
}

QCoro::Task<bool> StockHealQueries::isCardDerived(qint64 productId, bool soldByWeight)
{
    return m_db->read([productId, soldByWeight](SqlConnection& c) {
        return isCardDerived(c, productId, soldByWeight);
    });
}

void StockHealQueries::healWarehouseBalances(SqlConnection& connection)
{
    const qint64 now = Clock::current().nowSeconds();

    // Where the ledger knows the warehouse and product, it is the truth.
    connection.execute(
        QStringLiteral("UPDATE warehouse_balances SET "
                       "quantity = (SELECT SUM(l.quantity_delta) FROM stock_ledger l "
                       "            WHERE l.warehouse_id = warehouse_balances.warehouse_id "
                       "              AND l.product_id = warehouse_balances.product_id), "
                       "updated_at = ? "
                       "WHERE EXISTS (SELECT 1 FROM stock_ledger l "
                       "              WHERE l.warehouse_id = warehouse_balances.warehouse_id "
                       "                AND l.product_id = warehouse_balances.product_id) "
                       "  AND ABS(quantity - (SELECT SUM(l.quantity_delta) FROM stock_ledger l "
                       "            WHERE l.warehouse_id = warehouse_balances.warehouse_id "
                       "              AND l.product_id = warehouse_balances.product_id)) > ?"),
        {now, kTolerance});

    // Without any ledger the card stock is the only figure, but it is the product's whole
    // stock: it can stand for a balance only when that balance is the product's only one.
    // A split over several warehouses cannot be known, so such balances stay as they are
    // rather than each taking the full card stock.
    connection.execute(
        QStringLiteral(
            "UPDATE warehouse_balances SET "
            "quantity = (SELECT p.stock FROM products p WHERE p.id = "
            "warehouse_balances.product_id), "
            "updated_at = ? "
            "WHERE NOT EXISTS (SELECT 1 FROM stock_ledger l "
            "                  WHERE l.product_id = warehouse_balances.product_id) "
            "  AND EXISTS (SELECT 1 FROM products p WHERE p.id = warehouse_balances.product_id) "
            "  AND (SELECT COUNT(*) FROM warehouse_balances other "
            "       WHERE other.product_id = warehouse_balances.product_id) = 1 "
            "  AND ABS(quantity - (SELECT p.stock FROM products p "
            "                      WHERE p.id = warehouse_balances.product_id)) > ?"),
        {now, kTolerance});

    // The live main warehouse; warehouse 1 without any. A deleted warehouse is no home
    // for stock, even when it is still marked main.
    const QVariant marked = connection.scalar(QStringLiteral(
        "SELECT id FROM warehouses WHERE is_main = 1 AND deleted_at IS NULL ORDER BY id LIMIT 1"));
    const qint64 mainId = marked.isValid() ? marked.toLongLong() : 1;

    // Seeded balances must belong to a live warehouse; without one the card stock stays
    // where it is until a main warehouse exists.
    connection.execute(
        QStringLiteral(
            "INSERT OR IGNORE INTO warehouse_balances (warehouse_id, product_id, quantity, "
            "updated_at) "
            "SELECT ?, p.id, p.stock, ? FROM products p "
            "WHERE p.deleted_at IS NULL AND p.stock > 0 "
            "  AND NOT EXISTS (SELECT 1 FROM warehouse_balances b WHERE b.product_id = p.id) "
            "  AND EXISTS (SELECT 1 FROM warehouses w WHERE w.id = ? AND w.deleted_at IS NULL)"),
        {mainId, now, mainId});
}

QCoro::Task<> StockHealQueries::healWarehouseBalances()
{
    return m_db->transaction([](Transaction& tx) {
        healWarehouseBalances(tx.connection());
        tx.markChanged({QStringLiteral("warehouse_balances"), QStringLiteral("products")});
    });
}

void StockHealQueries::ensureMainWarehouseRule(SqlConnection& connection,
                                               const MainWarehouseRuleOptions& options)
{
    if (options.requireBusinessData && !hasBusinessData(connection))
        return;

    if (!hasLiveMainWarehouse(connection))
        connection.execute(
            QStringLiteral("UPDATE warehouses SET is_main = 1 WHERE id = "
                           "(SELECT MIN(id) FROM warehouses WHERE deleted_at IS NULL)"));
    if (hasLiveMainWarehouse(connection))
        return;

    // The placeholder's identity is unique across deleted rows too: a deleted placeholder
    // comes back as the main warehouse instead of blocking a new one.
    if (connection.execute(
            QStringLiteral("UPDATE warehouses SET deleted_at = NULL, is_main = 1, is_active = 1, "
                           "updated_at_sync = ? WHERE sync_uuid = 'wh-main-default'"),
            {Clock::current().nowSeconds()})
        > 0)
        return;

    WarehousesCompanion warehouse;
    warehouse.code = QStringLiteral("SHOP");
    const bool named = options.name && !options.name->trimmed().isEmpty();
    warehouse.name = named ? *options.name : kDefaultWarehouseName;
    warehouse.isMain = true;
    warehouse.isActive = true;
    warehouse.tenantId = QStringLiteral("default");
    // The same on every device, so the devices of one shop make one and the same cloud row.
    warehouse.syncUuid = std::optional<QString>(QStringLiteral("wh-main-default"));
    warehouse.createdAt = Clock::current().nowSeconds();
    insertRow(connection, warehouse);
}

QCoro::Task<> StockHealQueries::ensureMainWarehouseRule(MainWarehouseRuleOptions options)
{
    return m_db->write(
        [options = std::move(options)](SqlConnection& c) { ensureMainWarehouseRule(c, options); },
        {QStringLiteral("warehouses")});
}

} // namespace varnek
