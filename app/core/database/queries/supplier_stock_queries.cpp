#include "core/database/queries/supplier_stock_queries.h"

#include <QDateTime>
#include <QVariant>

#include "core/database/table_ops.h"
#include "platform/clock.h"

namespace varnek {

namespace {

const QString kSuppliers = QStringLiteral("suppliers");
const QString kStockMovements = QStringLiteral("stock_movements");

} // namespace

LocalDayWindow LocalDayWindow::of(const QDate& day)
{
    // Stepped with the calendar: around Ramadan a Moroccan day is 23 or 25 hours, and the
    // next midnight already belongs to the next day.
    return {day.startOfDay(Qt::LocalTime).toSecsSinceEpoch(),
            day.addDays(1).startOfDay(Qt::LocalTime).toSecsSinceEpoch()};
}

SupplierStockQueries::SupplierStockQueries(AppDatabase& db) : m_db(&db) {}

qint64 SupplierStockQueries::addSupplier(SqlConnection& connection, SuppliersCompanion values)
{
    values.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
    return insertRow(connection, values);
}

std::vector<Supplier> SupplierStockQueries::getAllSuppliers(SqlConnection& connection)
{
    return selectRows<Supplier>(
        connection,
        QStringLiteral("SELECT * FROM suppliers WHERE deleted_at IS NULL ORDER BY name ASC"));
}

std::optional<Supplier> SupplierStockQueries::getSupplierById(SqlConnection& connection, qint64 id)
{
    return selectFirst<Supplier>(connection, QStringLiteral("SELECT * FROM suppliers WHERE id = ?"),
                                 {id});
}

bool SupplierStockQueries::updateSupplier(SqlConnection& connection, SuppliersCompanion values)
{
    values.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
    return replaceRow(connection, values);
}

int SupplierStockQueries::deleteSupplier(SqlConnection& connection, qint64 id)
{
    const qint64 now = Clock::current().nowSeconds();
    return connection.execute(
        QStringLiteral("UPDATE suppliers SET deleted_at = ?, updated_at_sync = ? WHERE id = ?"),
        {now, now, id});
}

int SupplierStockQueries::productCountForSupplier(SqlConnection& connection, qint64 id)
{
    return connection
        .scalar(QStringLiteral(
                    "SELECT COUNT(*) FROM products WHERE supplier_id = ? AND deleted_at IS NULL"),
                {id})
        .toInt();
}

qint64 SupplierStockQueries::addStockMovement(SqlConnection& connection,
                                              StockMovementsCompanion values)
{
    values.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
    return insertRow(connection, values);
}

std::vector<StockMovement> SupplierStockQueries::recentStockMovements(SqlConnection& connection,
                                                                      qint64 productId)
{
    // The id breaks ties between movements of the same second, so the cut at the limit
    // does not move from one run to the next.
    return selectRows<StockMovement>(
        connection,
        QStringLiteral("SELECT * FROM stock_movements WHERE product_id = ? ORDER BY created_at "
                       "DESC, id DESC LIMIT ?"),
        {productId, recentMovementsLimit});
}

WarehouseQuantityMap SupplierStockQueries::warehouseQuantities(SqlConnection& connection,
                                                               qint64 warehouseId)
{
    WarehouseQuantityMap map;
    connection.query(
        QStringLiteral(
            "SELECT product_id, quantity FROM warehouse_balances WHERE warehouse_id = ?"),
        {warehouseId}, [&map](const SqlCursor& cursor) {
            // Balances written by older versions may hold no quantity.
            map.insert(cursor.int64(0), cursor.isNull(1) ? 0.0 : cursor.real(1));
        });
    return map;
}

// Quotes, proformas and purchase orders are drafts: their lines sold nothing. A line that
// an after-sale edit removed keeps its row (soft-deleted, quantity 0) but is no longer sold.
#define VARNEK_DRAFT_DOCUMENT_TYPES "('devis', 'quotation', 'proforma', 'bonDeCommande')"

std::vector<TodaySoldItem> SupplierStockQueries::soldItems(SqlConnection& connection,
                                                           const LocalDayWindow& day)
{
    std::vector<TodaySoldItem> items;
    std::optional<ColumnIndexes> indexes;
    int soldAtColumn = -1;
    connection.query(
        QStringLiteral(
            "SELECT order_items.*, orders.created_at AS order_created_at FROM order_items "
            "INNER JOIN orders ON orders.id = order_items.order_id "
            "WHERE orders.created_at >= ? AND orders.created_at < ? AND orders.deleted_at IS NULL "
            "AND order_items.sold = 1 AND order_items.deleted_at IS NULL "
            "AND COALESCE(orders.document_type, '') NOT IN " VARNEK_DRAFT_DOCUMENT_TYPES " "
            "ORDER BY orders.created_at DESC"),
        {day.start, day.end}, [&](const SqlCursor& cursor) {
            if (!indexes) {
                indexes.emplace(OrderItem::schema(), cursor);
                soldAtColumn = cursor.indexOf(QStringLiteral("order_created_at"));
            }
            items.push_back({OrderItem::read(cursor, *indexes), cursor.int64(soldAtColumn)});
        });
    return items;
}

QCoro::Task<qint64> SupplierStockQueries::addSupplier(SuppliersCompanion values)
{
    return m_db->write(
        [values = std::move(values)](SqlConnection& c) { return addSupplier(c, values); },
        {kSuppliers});
}

QCoro::Task<std::vector<Supplier>> SupplierStockQueries::getAllSuppliers()
{
    return m_db->read([](SqlConnection& c) { return getAllSuppliers(c); });
}

std::shared_ptr<Subscription> SupplierStockQueries::watchSuppliers(
    StreamListener<std::vector<Supplier>> listener)
{
    return m_db->watch(
        QStringList{kSuppliers}, [](SqlConnection& c) { return getAllSuppliers(c); },
        std::move(listener));
}

QCoro::Task<std::optional<Supplier>> SupplierStockQueries::getSupplierById(qint64 id)
{
    return m_db->read([id](SqlConnection& c) { return getSupplierById(c, id); });
}

QCoro::Task<bool> SupplierStockQueries::updateSupplier(SuppliersCompanion values)
{
    return m_db->write(
        [values = std::move(values)](SqlConnection& c) { return updateSupplier(c, values); },
        {kSuppliers});
}

QCoro::Task<int> SupplierStockQueries::deleteSupplier(qint64 id)
{
    return m_db->write([id](SqlConnection& c) { return deleteSupplier(c, id); }, {kSuppliers});
}

QCoro::Task<int> SupplierStockQueries::productCountForSupplier(qint64 id)
{
    return m_db->read([id](SqlConnection& c) { return productCountForSupplier(c, id); });
}

QCoro::Task<qint64> SupplierStockQueries::addStockMovement(StockMovementsCompanion values)
{
    return m_db->write(
        [values = std::move(values)](SqlConnection& c) { return addStockMovement(c, values); },
        {kStockMovements});
}

std::shared_ptr<Subscription> SupplierStockQueries::watchStockMovements(
    qint64 productId, StreamListener<std::vector<StockMovement>> listener)
{
    return m_db->watch(
        QStringList{kStockMovements},
        [productId](SqlConnection& c) { return recentStockMovements(c, productId); },
        std::move(listener));
}

std::shared_ptr<Subscription> SupplierStockQueries::watchWarehouseQuantities(
    qint64 warehouseId, StreamListener<WarehouseQuantityMap> listener)
{
    return m_db->watch(
        QStringList{QStringLiteral("warehouse_balances")},
        [warehouseId](SqlConnection& c) { return warehouseQuantities(c, warehouseId); },
        std::move(listener));
}

std::shared_ptr<Subscription> SupplierStockQueries::watchTodaySoldItems(
    StreamListener<std::vector<TodaySoldItem>> listener)
{
    const QDate today = Clock::current().now().toLocalTime().date();
    const LocalDayWindow day = LocalDayWindow::of(today);
    return m_db->watch(
        QStringList{QStringLiteral("order_items"), QStringLiteral("orders")},
        [day](SqlConnection& c) { return soldItems(c, day); }, std::move(listener));
}

} // namespace varnek
