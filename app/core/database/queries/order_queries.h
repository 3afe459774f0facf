#pragma once

// Reads of the sales tables shared by the refund flow, the invoice scan, the orders page,
// the receipt and invoice builders and the customer dialogs. Sales are written elsewhere;
// nothing here writes.

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/order_items_table.h"
#include "core/database/tables/orders_table.h"

namespace varnek {

class OrderQueries
{
public:
    // The orders page shows this many of the latest orders.
    static constexpr int recentOrdersLimit = 500;

    explicit OrderQueries(AppDatabase& db);

    // The order with that id, soft-deleted or not: a refund or an edit must still find it.
    QCoro::Task<std::optional<Order>> getOrderById(qint64 id);
    // Every line of the order, deleted lines included, in no requested order.
    QCoro::Task<std::vector<OrderItem>> getOrderItems(qint64 orderId);
    // The order whose invoice number is exactly this text (no trimming, same case),
    // soft-deleted or not. Two matching rows fail the call.
    QCoro::Task<std::optional<Order>> getOrderByInvoiceNumber(QString invoiceNumber);
    // The latest orders by creation time, newest first, deleted ones included; read once.
    QCoro::Task<std::vector<Order>> getRecentOrdersOnce();
    // The customer's live orders, newest first, now and after every change of `orders`.
    std::shared_ptr<Subscription> watchOrdersForCustomer(
        qint64 customerId, StreamListener<std::vector<Order>> listener);

    static std::optional<Order> getOrderById(SqlConnection& connection, qint64 id);
    static std::vector<OrderItem> getOrderItems(SqlConnection& connection, qint64 orderId);
    static std::optional<Order> getOrderByInvoiceNumber(SqlConnection& connection,
                                                        const QString& invoiceNumber);
    static std::vector<Order> getRecentOrdersOnce(SqlConnection& connection);
    static std::vector<Order> ordersForCustomer(SqlConnection& connection, qint64 customerId);

private:
    AppDatabase* m_db;
};

} // namespace varnek
