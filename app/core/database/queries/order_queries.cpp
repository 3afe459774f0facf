#include "core/database/queries/order_queries.h"

#include "core/database/table_ops.h"

namespace varnek {

namespace {

// A lookup by a unique column: a second row means the store is damaged, and picking one
// of them at random would refund or print the wrong sale.
std::optional<Order> singleOrder(SqlConnection& connection, const QString& sql, const SqlArgs& args)
{
    std::vector<Order> rows = selectRows<Order>(connection, sql, args);
    if (rows.size() > 1)
        throw SqlError(
            QStringLiteral("Expected at most one row of orders, found %1").arg(rows.size()));
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

} // namespace

OrderQueries::OrderQueries(AppDatabase& db) : m_db(&db) {}

std::optional<Order> OrderQueries::getOrderById(SqlConnection& connection, qint64 id)
{
    return singleOrder(connection, QStringLiteral("SELECT * FROM orders WHERE id = ?"), {id});
}

std::vector<OrderItem> OrderQueries::getOrderItems(SqlConnection& connection, qint64 orderId)
{
    return selectRows<OrderItem>(
        connection, QStringLiteral("SELECT * FROM order_items WHERE order_id = ?"), {orderId});
}

std::optional<Order> OrderQueries::getOrderByInvoiceNumber(SqlConnection& connection,
                                                           const QString& invoiceNumber)
{
    // LIMIT 2 is enough to see a duplicate without reading a damaged table whole.
    return singleOrder(connection,
                       QStringLiteral("SELECT * FROM orders WHERE invoice_number = ? LIMIT 2"),
                       {invoiceNumber});
}

std::vector<Order> OrderQueries::getRecentOrdersOnce(SqlConnection& connection)
{
    return selectRows<Order>(
        connection, QStringLiteral("SELECT * FROM orders ORDER BY created_at DESC LIMIT ?"),
        {recentOrdersLimit});
}

std::vector<Order> OrderQueries::ordersForCustomer(SqlConnection& connection, qint64 customerId)
{
    return selectRows<Order>(
        connection,
        QStringLiteral("SELECT * FROM orders WHERE customer_id = ? AND deleted_at IS NULL "
                       "ORDER BY created_at DESC"),
        {customerId});
}

QCoro::Task<std::optional<Order>> OrderQueries::getOrderById(qint64 id)
{
    return m_db->read([id](SqlConnection& c) { return getOrderById(c, id); });
}

QCoro::Task<std::vector<OrderItem>> OrderQueries::getOrderItems(qint64 orderId)
{
    return m_db->read([orderId](SqlConnection& c) { return getOrderItems(c, orderId); });
}

QCoro::Task<std::optional<Order>> OrderQueries::getOrderByInvoiceNumber(QString invoiceNumber)
{
    return m_db->read(
        [invoiceNumber](SqlConnection& c) { return getOrderByInvoiceNumber(c, invoiceNumber); });
}

QCoro::Task<std::vector<Order>> OrderQueries::getRecentOrdersOnce()
{
    return m_db->read([](SqlConnection& c) { return getRecentOrdersOnce(c); });
}

std::shared_ptr<Subscription> OrderQueries::watchOrdersForCustomer(
    qint64 customerId, StreamListener<std::vector<Order>> listener)
{
    return m_db->watch(
        QStringList{QStringLiteral("orders")},
        [customerId](SqlConnection& c) { return ordersForCustomer(c, customerId); },
        std::move(listener));
}

} // namespace varnek
