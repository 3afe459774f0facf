// Suppliers, the stock movement log, one warehouse's quantities and today's sold lines, on
// a real store file; the local day is checked across Morocco's Ramadan clock changes.
#include <gtest/gtest.h>

#include "core/database/queries/supplier_stock_queries.h"
#include "core/database/schema_creation.h"
#include "core/database/table_ops.h"
#include "core/database/tables/orders_table.h"
#include "core/database/tables/products_table.h"
#include "platform/clock.h"
#include "support/scratch_database.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

using Q = SupplierStockQueries;

QDateTime localTime(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::LocalTime);
}

class SupplierStockQueriesTest : public ::testing::Test
{
protected:
    void TearDown() override { QCoro::waitFor(db.close()); }

    Supplier stored(qint64 id) { return *QCoro::waitFor(queries.getSupplierById(id)); }
    qint64 product(const QString& name, std::optional<qint64> supplier = std::nullopt,
                   bool deleted = false)
    {
        return QCoro::waitFor(db.write([=](SqlConnection& c) {
            ProductsCompanion p = ProductsCompanion::insert(name, 3.0);
            p.supplierId = supplier;
            if (deleted)
                p.deletedAt = std::optional<qint64>(1700000000);
            return insertRow(c, p);
        }));
    }

    testing::TempFolders folders;
    AppDatabase db{QStringLiteral("suppliers.db"), storeSchemaHooks()};
    SupplierStockQueries queries{db};
};

TEST_F(SupplierStockQueriesTest, SuppliersListLiveRowsByNameAndDeletesStampEveryTime)
{
    FixedClock clock(localTime(2026, 5, 4, 9, 30));
    ScopedClock pinned(clock);
    std::vector<QStringList> seen;
    auto watch = queries.watchSuppliers(
        StreamListener<std::vector<Supplier>>{[&](std::vector<Supplier> rows) {
            QStringList names;
            for (const Supplier& s : rows)
                names.append(s.name);
            seen.push_back(names);
        }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen.back().isEmpty());

    SuppliersCompanion values = SuppliersCompanion::insert(QStringLiteral("Souss Fruits"));
    values.updatedAtSync = std::optional<qint64>(1); // the add stamps its own time
    // With a sync id given, the file's own stamping triggers leave the change time alone.
    values.syncUuid = std::optional<QString>(
        QStringLiteral("5a1e0000-0000-4000-8000-000000000001"));
    const qint64 souss = QCoro::waitFor(queries.addSupplier(values));
    const qint64 atlas = QCoro::waitFor(
        queries.addSupplier(SuppliersCompanion::insert(QStringLiteral("Atlas Lait"))));
    EXPECT_EQ(stored(souss).updatedAtSync, clock.nowSeconds());
    ASSERT_TRUE(testing::waitUntil([&] { return !seen.empty() && seen.back().size() == 2; }));
    EXPECT_EQ(seen.back(), (QStringList{"Atlas Lait", "Souss Fruits"}));

    product(QStringLiteral("Lait"), atlas);
    product(QStringLiteral("Lben"), atlas);
    product(QStringLiteral("Raib"), atlas, /*deleted=*/true);
    EXPECT_EQ(QCoro::waitFor(queries.productCountForSupplier(atlas)), 2);
    EXPECT_EQ(QCoro::waitFor(queries.productCountForSupplier(souss)), 0);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        clock.advanceMs(90000);
        EXPECT_EQ(QCoro::waitFor(queries.deleteSupplier(souss)), 1);
        const Supplier gone = stored(souss);
        EXPECT_EQ(gone.deletedAt, clock.nowSeconds());
        EXPECT_EQ(gone.updatedAtSync, clock.nowSeconds());
    }
    EXPECT_EQ(QCoro::waitFor(queries.deleteSupplier(777)), 0);
    EXPECT_FALSE(QCoro::waitFor(queries.getSupplierById(777)).has_value());
    ASSERT_EQ(QCoro::waitFor(queries.getAllSuppliers()).size(), 1u);
    EXPECT_EQ(QCoro::waitFor(queries.getAllSuppliers())[0].id, atlas);
    ASSERT_TRUE(testing::waitUntil([&] { return seen.back() == QStringList{"Atlas Lait"}; }));
    // A supplier delete queues nothing for the cloud.
    EXPECT_EQ(
        QCoro::waitFor(db.select(QStringLiteral("SELECT COUNT(*) FROM vn_pending_tombstones")))
            .rows.at(0)
            .at(0)
            .toInt(),
        0);
    watch->cancel();
}

TEST_F(SupplierStockQueriesTest, UpdatesKeepTheBalanceTheyDoNotCarry)
{
    FixedClock clock(localTime(2026, 5, 4, 9, 30));
    ScopedClock pinned(clock);
    SuppliersCompanion values = SuppliersCompanion::insert(QStringLiteral("Rif Olives"));
    values.balance = 1250.5;
    values.phone = std::optional<QString>(QStringLiteral("0600000000"));
    const qint64 id = QCoro::waitFor(queries.addSupplier(values));

    clock.advanceMs(7200 * 1000);
    SuppliersCompanion rename = SuppliersCompanion::insert(QStringLiteral("Rif Olives SARL"));
    rename.id = id;
    rename.phone = std::optional<QString>(); // a present null clears it
    EXPECT_TRUE(QCoro::waitFor(queries.updateSupplier(rename)));
    const Supplier after = stored(id);
    EXPECT_EQ(after.name, QStringLiteral("Rif Olives SARL"));
    EXPECT_EQ(after.balance, 1250.5);
    EXPECT_FALSE(after.phone.has_value());
    EXPECT_EQ(after.updatedAtSync, clock.nowSeconds());

    SuppliersCompanion nameless;
    nameless.id = id;
    nameless.balance = 0.0;
    EXPECT_FALSE(testing::errorOf(queries.updateSupplier(nameless)).isEmpty());
    EXPECT_FALSE(testing::errorOf(queries.addSupplier(SuppliersCompanion{})).isEmpty());
    EXPECT_EQ(stored(id).balance, 1250.5);
}

TEST_F(SupplierStockQueriesTest, TheStockDialogSeesTheThirtyNewestMovementsDeletedOnesIncluded)
{
    FixedClock clock(localTime(2026, 5, 4, 9, 30));
    ScopedClock pinned(clock);
    const qint64 tea = product(QStringLiteral("The"));
    const qint64 sugar = product(QStringLiteral("Sucre"));
    QCoro::waitFor(db.write([tea, sugar](SqlConnection& c) {
        for (int i = 0; i < 45; ++i) {
            StockMovementsCompanion m = StockMovementsCompanion::insert(
                tea, QStringLiteral("adjustment"), 1.0, i, i + 1);
            m.createdAt = qint64(1770000000 + i * 60);
            if (i % 10 == 4)
                m.deletedAt = std::optional<qint64>(1770009999);
            insertRow(c, m);
        }
        StockMovementsCompanion other = StockMovementsCompanion::insert(
            sugar, QStringLiteral("sale"), -1.0, 5, 4);
        other.createdAt = qint64(1790000000);
        insertRow(c, other);
    }));

    std::vector<std::vector<StockMovement>> seen;
    auto watch = queries.watchStockMovements(
        tea, StreamListener<std::vector<StockMovement>>{
                 [&](std::vector<StockMovement> rows) { seen.push_back(rows); }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
    ASSERT_EQ(seen[0].size(), 30u);
    int deleted = 0;
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(seen[0][i].createdAt, 1770000000 + qint64(44 - i) * 60);
        EXPECT_EQ(seen[0][i].productId, tea);
        deleted += seen[0][i].deletedAt.has_value() ? 1 : 0;
    }
    EXPECT_EQ(deleted, 3); // the deleted movements 44, 34 and 24

    StockMovementsCompanion latest = StockMovementsCompanion::insert(tea, QStringLiteral("return"),
                                                                     2.0, 45, 47);
    latest.createdAt = qint64(1780000000);
    const qint64 id = QCoro::waitFor(queries.addStockMovement(latest));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
    ASSERT_EQ(seen[1].size(), 30u);
    EXPECT_EQ(seen[1][0].id, id);
    EXPECT_EQ(seen[1][0].updatedAtSync, clock.nowSeconds());
    EXPECT_EQ(seen[1][29].createdAt, 1770000000 + 16 * 60);

    // A movement without its stock figures is refused before it reaches the file.
    StockMovementsCompanion partial;
    partial.productId = tea;
    partial.type = QStringLiteral("adjustment");
    partial.quantity = 1.0;
    EXPECT_FALSE(testing::errorOf(queries.addStockMovement(partial)).isEmpty());
    watch->cancel();
}

TEST_F(SupplierStockQueriesTest, WarehouseQuantitiesFollowTheirTable)
{
    QCoro::waitFor(db.execute(
        QStringLiteral("INSERT INTO warehouse_balances (warehouse_id, product_id, quantity) VALUES "
                       "(1, 10, 4.5), (1, 11, 0), (2, 10, 99)")));
    std::vector<WarehouseQuantityMap> seen;
    auto watch = queries.watchWarehouseQuantities(
        1, StreamListener<WarehouseQuantityMap>{
               [&](WarehouseQuantityMap map) { seen.push_back(map); }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], (WarehouseQuantityMap{{10, 4.5}, {11, 0.0}}));

    QCoro::waitFor(db.execute(
        QStringLiteral("UPDATE warehouse_balances SET quantity = 7 WHERE product_id = 11"), {},
        {QStringLiteral("warehouse_balances")}));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], (WarehouseQuantityMap{{10, 4.5}, {11, 7.0}}));
    watch->cancel();
}

TEST(SupplierStockQueriesReadTest, AMissingWarehouseQuantityReadsAsZero)
{
    // Balances of files written by older versions, where the column could hold NULL.
    testing::ScratchDatabase scratch;
    SqlConnection& c = scratch.connection();
    c.executeScript(
        QStringLiteral("CREATE TABLE warehouse_balances (warehouse_id INTEGER, product_id INTEGER, "
                       "quantity REAL, updated_at INTEGER);"
                       "INSERT INTO warehouse_balances VALUES (3, 1, NULL, 0), (3, 2, 2.25, 0), "
                       "(4, 1, 8, 0);"));
    EXPECT_EQ(Q::warehouseQuantities(c, 3), (WarehouseQuantityMap{{1, 0.0}, {2, 2.25}}));
    EXPECT_TRUE(Q::warehouseQuantities(c, 5).isEmpty());
}

TEST(SupplierStockQueriesReadTest, ALocalDayRunsFromItsMidnightToTheNextWhateverItsLength)
{
    struct Case
    {
        QDate day;
        qint64 seconds;
    };
    // Casablanca goes back an hour on 15 February 2026 and forward on 22 March 2026.
    const std::vector<Case> cases = {
        {QDate(2026, 2, 15), 25 * 3600},
        {QDate(2026, 3, 22), 23 * 3600},
        {QDate(2026, 3, 23), 24 * 3600},
        {QDate(2026, 12, 31), 24 * 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        const LocalDayWindow day = LocalDayWindow::of(c.day);
        EXPECT_EQ(day.start, QDateTime(c.day, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch());
        EXPECT_EQ(day.end - day.start, c.seconds);
        EXPECT_EQ(LocalDayWindow::of(c.day.addDays(1)).start, day.end);
    }
}

struct Sales
{
    testing::ScratchDatabase scratch;
    SqlConnection& c = scratch.connection();
    int next = 0;

    Sales() { createStoreSchema(c); }

    // An order at `at` with one sold and one unsold line; returns the sold line's id.
    qint64 order(qint64 at, bool deleted = false)
    {
        OrdersCompanion o = OrdersCompanion::insert(QStringLiteral("F-%1").arg(++next), 10.0, 10.0);
        o.createdAt = at;
        if (deleted)
            o.deletedAt = std::optional<qint64>(at);
        const qint64 orderId = insertRow(c, o);
        const qint64 sold = insertRow(
            c, OrderItemsCompanion::insert(orderId, QStringLiteral("Sold %1").arg(next), 5.0, 3.0,
                                           2, 10.0));
        OrderItemsCompanion refused = OrderItemsCompanion::insert(orderId, QStringLiteral("Unsold"),
                                                                  5.0, 3.0, 1, 5.0);
        refused.sold = false;
        insertRow(c, refused);
        return sold;
    }
};

TEST(SupplierStockQueriesReadTest, TodaysLinesAreTheLiveSoldOnesOfTheLocalDay)
{
    // A 25-hour day, a 23-hour day and an ordinary one.
    for (const QDate& date : {QDate(2026, 2, 15), QDate(2026, 3, 22), QDate(2026, 6, 10)}) {
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        Sales sales;
        const qint64 midnight = QDateTime(date, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
        const qint64 nextMidnight =
            QDateTime(date.addDays(1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
        sales.order(midnight - 1);
        const qint64 atStart = sales.order(midnight);
        const qint64 noon = sales.order(
            QDateTime(date, QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch());
        const qint64 atEnd = sales.order(nextMidnight - 1);
        sales.order(midnight + 3600, /*deleted=*/true);
        // The next midnight opens the next day, however long this one was.
        sales.order(nextMidnight);

        const auto items = Q::soldItems(sales.c, LocalDayWindow::of(date));
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].item.id, atEnd);
        EXPECT_EQ(items[0].soldAt, nextMidnight - 1);
        EXPECT_EQ(items[1].item.id, noon);
        EXPECT_EQ(items[2].item.id, atStart);
        EXPECT_EQ(items[2].soldAt, midnight);
        for (const TodaySoldItem& line : items) {
            EXPECT_TRUE(line.item.sold);
            EXPECT_EQ(line.item.quantity, 2);
        }
    }
}

// Only what left the shop today: a draft's lines and a line an after-sale edit removed
// never count as sold.
TEST(SupplierStockQueriesReadTest, TodaysLinesLeaveOutDraftsAndLinesAnEditRemoved)
{
    struct Case
    {
        const char* label;
        const char* documentType;
        bool lineRemoved;
        bool listed;
    };
    const std::vector<Case> cases = {
        {"an invoice", "invoice", false, true},
        {"a sale without a type", "", false, true},
        {"a delivery note", "bonDeLivraison", false, true},
        {"a quote", "devis", false, false},
        {"a quote under its other name", "quotation", false, false},
        {"a proforma", "proforma", false, false},
        {"a purchase order", "bonDeCommande", false, false},
        {"an invoice line removed by an edit", "invoice", true, false},
    };
    const QDate date(2026, 6, 10);
    const qint64 noon = QDateTime(date, QTime(12, 0), Qt::LocalTime).toSecsSinceEpoch();
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.label);
        Sales sales;
        const qint64 line = sales.order(noon);
        sales.c.execute(QStringLiteral("UPDATE orders SET document_type = ?"),
                        {QString::fromLatin1(tc.documentType)});
        if (tc.lineRemoved)
            sales.c.execute(
                QStringLiteral("UPDATE order_items SET quantity = 0, deleted_at = ? WHERE id = ?"),
                {noon + 60, line});
        const auto items = Q::soldItems(sales.c, LocalDayWindow::of(date));
        EXPECT_EQ(items.size(), tc.listed ? 1u : 0u);
    }
}

TEST_F(SupplierStockQueriesTest, TheTodayStreamKeepsTheDayItStartedOn)
{
    // Late on the 25-hour day: an hour past what 86,400 seconds from midnight would reach.
    const QDate day(2026, 2, 15);
    FixedClock clock(localTime(2026, 2, 15, 23, 30));
    ScopedClock pinned(clock);
    const qint64 midnight = QDateTime(day, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    const qint64 lateId = QCoro::waitFor(db.write([midnight](SqlConnection& c) {
        OrdersCompanion o = OrdersCompanion::insert(QStringLiteral("F-late"), 4.0, 4.0);
        o.createdAt = midnight + 86400 + 1800;
        const qint64 orderId = insertRow(c, o);
        return insertRow(
            c, OrderItemsCompanion::insert(orderId, QStringLiteral("Msemen"), 4.0, 1.0, 1, 4.0));
    }));

    std::vector<std::vector<TodaySoldItem>> seen;
    auto watch = queries.watchTodaySoldItems(StreamListener<std::vector<TodaySoldItem>>{
        [&](std::vector<TodaySoldItem> rows) { seen.push_back(rows); }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
    ASSERT_EQ(seen[0].size(), 1u);
    EXPECT_EQ(seen[0][0].item.id, lateId);

    // Past midnight the stream still shows the day it started on; an order of the new day
    // wakes it but stays out.
    clock.set(localTime(2026, 2, 16, 0, 30));
    QCoro::waitFor(db.write(
        [](SqlConnection& c) {
            OrdersCompanion o = OrdersCompanion::insert(QStringLiteral("F-next"), 4.0, 4.0);
            o.createdAt = Clock::current().nowSeconds();
            const qint64 orderId = insertRow(c, o);
            insertRow(c, OrderItemsCompanion::insert(orderId, QStringLiteral("Harira"), 4.0, 1.0, 1,
                                                     4.0));
        },
        {QStringLiteral("orders"), QStringLiteral("order_items")}));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
    ASSERT_EQ(seen[1].size(), 1u);
    EXPECT_EQ(seen[1][0].item.id, lateId);
    watch->cancel();
}

} // namespace
} // namespace varnek
