// Order lookups on a real store file: by id and invoice number (deleted orders too), the
// lines of an order, the latest orders and a customer's live order list.
#include <gtest/gtest.h>

#include "core/database/queries/order_queries.h"
#include "core/database/schema_creation.h"
#include "core/database/table_ops.h"
#include "support/scratch_database.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

class OrderQueriesTest : public ::testing::Test
{
protected:
    ~OrderQueriesTest() override { QCoro::waitFor(db.close()); }

    // Several statements at once, on the writer.
    void run(const QString& sql)
    {
        QCoro::waitFor(db.write([sql](SqlConnection& c) { c.executeScript(sql); },
                                {QStringLiteral("orders")}));
    }

    // Two customers; order 2 is soft-deleted; order 3 has no lines; one line of order 1
    // is deleted.
    void addSales()
    {
        run(QStringLiteral(
            "INSERT INTO customers (id, name) VALUES (1, 'Salma'), (2, 'Yassine');"
            "INSERT INTO orders (id, invoice_number, customer_id, subtotal, total, created_at, "
            "deleted_at) VALUES "
            "(1, 'INV-1', 1, 10, 10, 1000, NULL), (2, 'INV-2', 1, 20, 20, 3000, 3500), "
            "(3, 'INV-3', 1, 30, 30, 2000, NULL), (4, 'INV-4', 2, 40, 40, 4000, NULL);"
            "INSERT INTO order_items (order_id, product_name, unit_price, unit_cost, quantity, "
            "subtotal, deleted_at) VALUES "
            "(1, 'Thé', 5, 3, 1, 5, NULL), (1, 'Sucre', 5, 3, 1, 5, 1200), (2, 'Café', 20, 9, 1, "
            "20, NULL);"));
    }

    testing::TempFolders folders;
    AppDatabase db{QStringLiteral("orders.db"), storeSchemaHooks()};
    OrderQueries queries{db};
};

std::vector<qint64> idsOf(const std::vector<Order>& orders)
{
    std::vector<qint64> ids;
    for (const Order& order : orders)
        ids.push_back(order.id);
    return ids;
}

TEST_F(OrderQueriesTest, LookupsByIdAndInvoiceNumberFindDeletedOrdersAndMatchExactly)
{
    addSales();
    struct Case
    {
        const char* invoice;
        std::optional<qint64> id;
    };
    const Case cases[] = {
        {"INV-1", 1},
        {"INV-2", 2},             // soft-deleted: a refund must still find it
        {"INV-1 ", std::nullopt}, // no trimming
        {"inv-1", std::nullopt},  // no case folding
        {"", std::nullopt},
        {"INV-9", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invoice);
        const std::optional<Order> order = QCoro::waitFor(
            queries.getOrderByInvoiceNumber(QString::fromUtf8(c.invoice)));
        ASSERT_EQ(order.has_value(), c.id.has_value());
        if (order) {
            EXPECT_EQ(order->id, *c.id);
        }
    }

    const std::optional<Order> deleted = QCoro::waitFor(queries.getOrderById(2));
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->invoiceNumber, QStringLiteral("INV-2"));
    EXPECT_EQ(deleted->deletedAt, std::optional<qint64>(3500));
    EXPECT_FALSE(QCoro::waitFor(queries.getOrderById(99)));
}

TEST_F(OrderQueriesTest, OrderItemsIncludeDeletedLinesAndAreEmptyWithoutLines)
{
    addSales();
    const struct
    {
        qint64 orderId;
        std::size_t lines;
    } cases[] = {{1, 2}, {2, 1}, {3, 0}, {99, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orderId);
        const std::vector<OrderItem> items = QCoro::waitFor(queries.getOrderItems(c.orderId));
        EXPECT_EQ(items.size(), c.lines);
        for (const OrderItem& item : items)
            EXPECT_EQ(item.orderId, c.orderId);
    }
}

TEST_F(OrderQueriesTest, RecentOrdersKeepTheLatestFiveHundredNewestFirstDeletedIncluded)
{
    // 501 orders, created_at 1001..1501; the last one is soft-deleted and still listed.
    run(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 501) "
        "INSERT INTO orders (invoice_number, subtotal, total, created_at) SELECT 'INV-' || i, i, "
        "i, 1000 + i FROM n;"
        "UPDATE orders SET deleted_at = 9999 WHERE invoice_number = 'INV-501';"));
    const std::vector<Order> recent = QCoro::waitFor(queries.getRecentOrdersOnce());
    ASSERT_EQ(recent.size(), 500u);
    EXPECT_EQ(recent.front().invoiceNumber, QStringLiteral("INV-501"));
    EXPECT_EQ(recent.front().deletedAt, std::optional<qint64>(9999));
    EXPECT_EQ(recent.back().invoiceNumber, QStringLiteral("INV-2"));
    for (std::size_t i = 1; i < recent.size(); ++i)
        EXPECT_GT(recent[i - 1].createdAt, recent[i].createdAt);
}

TEST_F(OrderQueriesTest, CustomerOrderListLeavesOutDeletedOrdersAndBringsANewSaleFirst)
{
    addSales();
    std::vector<std::vector<qint64>> seen;
    QString error;
    auto watch = queries.watchOrdersForCustomer(
        1, StreamListener<std::vector<Order>>{
               [&](std::vector<Order> orders) { seen.push_back(idsOf(orders)); },
               [&](QString e) { error = e; }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], (std::vector<qint64>{3, 1}));

    // A sale committed at the till while the dialog is open.
    const qint64 saleId = QCoro::waitFor(db.transaction([](Transaction& tx) {
        OrdersCompanion sale = OrdersCompanion::insert(QStringLiteral("INV-5"), 50, 50);
        sale.customerId = std::optional<qint64>(1);
        sale.createdAt = qint64(5000);
        return insertRow(tx, sale);
    }));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], (std::vector<qint64>{saleId, 3, 1}));
    EXPECT_TRUE(error.isEmpty());
    watch->cancel();
}

// A damaged file where the invoice number lost its uniqueness: picking one of two sales
// at random would refund the wrong one, so the lookup fails.
TEST(OrderQueriesDuplicateTest, TwoOrdersWithOneInvoiceNumberFailTheLookup)
{
    testing::ScratchDatabase scratch;
    SqlConnection& c = scratch.connection();
    c.executeScript(QStringLiteral("PRAGMA foreign_keys = OFF;"));
    QString create = Order::schema().createTableSql();
    create.replace(QStringLiteral(" UNIQUE"), QString());
    ASSERT_FALSE(create.contains(QStringLiteral("UNIQUE")));
    c.executeScript(create);
    c.executeScript(QStringLiteral("INSERT INTO orders (invoice_number, subtotal, total) VALUES "
                                   "('INV-7', 1, 1), ('INV-7', 2, 2);"));
    EXPECT_THROW(OrderQueries::getOrderByInvoiceNumber(c, QStringLiteral("INV-7")), SqlError);
    EXPECT_FALSE(OrderQueries::getOrderByInvoiceNumber(c, QStringLiteral("INV-8")));
}

} // namespace
} // namespace varnek
