// The sell guard's answers from the balances, first-in-first-out plans (with the legacy
// batch made from card stock), and batch changes arriving from other devices.
#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "features/warehouses/data/inventory_engine.h"
#include "support/stock_shop.h"
#include "support/task_result.h"

namespace varnek {
namespace {

using testing::BatchSeed;
using testing::StockShop;
using testing::StockUnit;
using testing::valueOf;
using testing::WarehouseRole;

class SellGuardTest : public ::testing::Test
{
protected:
    void setBalance(qint64 warehouse, qint64 product, double quantity)
    {
        stock.run(QStringLiteral("INSERT INTO stock_ledger (warehouse_id, product_id, "
                                 "movement_type, quantity_delta, sync_uuid) VALUES (?, ?, "
                                 "'opening', ?, ?)"),
                  {warehouse, product, quantity,
                   QStringLiteral("seed-%1-%2").arg(warehouse).arg(product)});
        stock.run(QStringLiteral("INSERT INTO warehouse_balances (warehouse_id, product_id, "
                                 "quantity) VALUES (?, ?, ?)"),
                  {warehouse, product, quantity});
    }

    SellVerdict canSell(qint64 product, double quantity, qint64 warehouse)
    {
        InventoryEngine engine(stock.db());
        return valueOf(engine.canSell(product, quantity, warehouse));
    }

    StockShop stock;
    const qint64 here = stock.addWarehouse(QStringLiteral("HERE"), WarehouseRole::main);
    const qint64 there = stock.addWarehouse(QStringLiteral("THERE"), WarehouseRole::other);
};

TEST_F(SellGuardTest, AnswersFromTheBalanceWithinTheTolerance)
{
    struct Case
    {
        const char* name;
        std::optional<double> balanceHere; // none: no balance row here
        std::optional<double> balanceThere;
        double quantity;
        bool ok;
        QString reason;
    };
    const Case cases[] = {
        {"just under, within tolerance", 2.99995, {}, 3, true, {}},
        {"past the tolerance",
         2.9998,
         {},
         3,
         false,
         QStringLiteral("\"P\": the balance in this device's warehouse is 3.00, not enough for the "
                        "quantity (3)")},
        {"ledger elsewhere only",
         {},
         8,
         1,
         false,
         QStringLiteral("\"P\": the balance in this device's warehouse is 0, not enough for the "
                        "quantity (1)")},
        {"never in the ledger", {}, {}, 50, true, {}},
        {"negative balance",
         -1,
         {},
         2.5,
         false,
         QStringLiteral("\"P\": the balance in this device's warehouse is -1, not enough for the "
                        "quantity (2.50)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 product = stock.addProduct(QStringLiteral("P"), 0);
        if (c.balanceHere)
            setBalance(here, product, *c.balanceHere);
        if (c.balanceThere)
            setBalance(there, product, *c.balanceThere);
        const SellVerdict verdict = canSell(product, c.quantity, here);
        EXPECT_EQ(verdict.ok, c.ok);
        EXPECT_EQ(verdict.reason.value_or(QString()), c.reason);
    }
}

TEST_F(SellGuardTest, LinesOfOneProductAreGuardedTogether)
{
    const qint64 tea = stock.addProduct(QStringLiteral("Thé"), 0);
    const qint64 oil = stock.addProduct(QStringLiteral("Huile"), 0);
    setBalance(here, tea, 4);
    setBalance(here, oil, 1);
    InventoryEngine engine(stock.db());
    const QList<SaleLine> lines{{tea, 3}, {oil, 1}, {tea, 2}};

    const std::optional<SellVerdict> blocked = valueOf(
        engine.firstBlocked(NegativeStock::refuse, lines, here));
    ASSERT_TRUE(blocked.has_value());
    EXPECT_TRUE(blocked->reason->startsWith(QStringLiteral("\"Thé\"")));
    EXPECT_TRUE(blocked->reason->endsWith(QStringLiteral("(5)")));

    EXPECT_FALSE(valueOf(engine.firstBlocked(NegativeStock::refuse, {{tea, 3}, {oil, 1}}, here)));
    EXPECT_FALSE(valueOf(engine.firstBlocked(NegativeStock::allow, lines, here)));
}

class FifoTest : public ::testing::Test
{
protected:
    FifoPlan allocate(qint64 product, qint64 need)
    {
        return valueOf(stock.db().transaction(
            [=](Transaction& tx) { return InventoryEngine::allocateFifo(tx, product, need); }));
    }
    QList<qint64> takes(const FifoPlan& plan)
    {
        QList<qint64> out;
        for (const FifoAllocation& a : plan.allocations)
            out << a.take;
        return out;
    }
    QList<qint64> ids(const FifoPlan& plan)
    {
        QList<qint64> out;
        for (const FifoAllocation& a : plan.allocations)
            out << a.batchId;
        return out;
    }

    StockShop stock;
};

TEST_F(FifoTest, ExpiryFirstThenReceptionAndNoExpiryLast)
{
    const qint64 product = stock.addProduct(QStringLiteral("Yaourt"), 0);
    const qint64 june = stock.addBatch(
        product, {.quantity = 1, .expiresAt = 1780000000, .receivedAt = 1700000300});
    const qint64 never = stock.addBatch(product, {.quantity = 1, .receivedAt = 1700000000});
    const qint64 march = stock.addBatch(
        product, {.quantity = 1, .expiresAt = 1772000000, .receivedAt = 1700000400});
    const qint64 marchLater = stock.addBatch(
        product, {.quantity = 1, .expiresAt = 1772000000, .receivedAt = 1700000500});
    const qint64 marchEarlier = stock.addBatch(
        product, {.quantity = 1, .expiresAt = 1772000000, .receivedAt = 1700000100});
    EXPECT_EQ(ids(allocate(product, 5)),
              (QList<qint64>{marchEarlier, march, marchLater, june, never}));
}

TEST_F(FifoTest, PlansWholeUnitsAndReportsTheShortfall)
{
    struct Case
    {
        const char* name;
        QList<qint64> batches;
        qint64 need;
        QList<qint64> takes;
        qint64 shortfall;
    };
    const Case cases[] = {
        {"covered by two", {5, 4}, 7, {5, 2}, 0},
        {"one short batch", {3}, 7, {3}, 4},
        {"nothing needed", {3}, 0, {}, 0},
        {"empty batches skipped", {0, -2, 6}, 4, {4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 product = stock.addProduct(QStringLiteral("P"), 0);
        qint64 day = 0;
        for (qint64 quantity : c.batches)
            stock.addBatch(product, {.quantity = quantity, .receivedAt = 1700000000 + ++day});
        const FifoPlan plan = allocate(product, c.need);
        EXPECT_EQ(takes(plan), c.takes);
        EXPECT_EQ(plan.shortfall, c.shortfall);
    }
}

TEST_F(FifoTest, CardStockBecomesOneLegacyBatchOfWholeUnits)
{
    struct Case
    {
        const char* name;
        double card;
        qint64 legacyUnits;
        QList<qint64> takes;
        qint64 shortfall;
    };
    const Case cases[] = {
        {"fraction cut off", 12.7, 12, {12}, 3},
        {"under one unit", 0.4, 0, {}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 product = stock.addProduct(QStringLiteral("Semoule"), c.card);
        const FifoPlan plan = allocate(product, 15);
        EXPECT_EQ(takes(plan), c.takes);
        EXPECT_EQ(plan.shortfall, c.shortfall);
        // A second plan finds the batch already there and makes none.
        allocate(product, 15);
        EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM product_batches WHERE "
                                             "product_id = ? AND batch_number = 'LEGACY'"),
                              {product}),
                  1);
        EXPECT_EQ(stock.count(QStringLiteral("SELECT quantity FROM product_batches WHERE "
                                             "product_id = ?"),
                              {product}),
                  c.legacyUnits);
        EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM vn_auto_writes WHERE writer = "
                                             "'legacyBatch' AND row_ref LIKE '%' || ?"),
                              {stock.text(QStringLiteral("SELECT sync_uuid FROM product_batches "
                                                         "WHERE product_id = ?"),
                                          {product})}),
                  1);
    }
}

TEST_F(FifoTest, TheLegacyKeyIsTheSameOnEveryDevice)
{
    const qint64 product = stock.addProduct(QStringLiteral("Sucre"), 5, StockUnit::pieces,
                                            QStringLiteral("prod-sugar"));
    allocate(product, 1);
    EXPECT_EQ(stock.text(QStringLiteral("SELECT sync_uuid FROM product_batches")),
              InventoryEngine::legacyBatchUuidFor(product, QStringLiteral("prod-sugar")));
    EXPECT_EQ(InventoryEngine::legacyBatchUuidFor(1, QStringLiteral("prod-sugar")),
              InventoryEngine::legacyBatchUuidFor(2, QStringLiteral("prod-sugar")));
    EXPECT_EQ(InventoryEngine::legacyBatchUuidFor(product, QStringLiteral("prod-sugar")).size(),
              36);
}

class ProjectionTest : public ::testing::Test
{
protected:
    BatchProjection project(const QString& uuid, qint64 product, double delta)
    {
        return valueOf(stock.db().transaction([=](Transaction& tx) {
            return InventoryEngine::projectBatchDelta(tx, uuid, QStringLiteral("sale"), product,
                                                      std::nullopt, delta);
        }));
    }
    qint64 quantityOf(const QString& uuid)
    {
        return stock.count(
            QStringLiteral("SELECT quantity FROM product_batches WHERE sync_uuid = ?"), {uuid});
    }
    qint64 movementsOf(const QString& uuid, const QString& type)
    {
        return stock.count(QStringLiteral("SELECT COUNT(*) FROM batch_movements m JOIN "
                                          "product_batches b ON b.id = m.batch_id WHERE "
                                          "b.sync_uuid = ? AND m.type = ?"),
                           {uuid, type});
    }

    StockShop stock;
    const qint64 product = stock.addProduct(QStringLiteral("Beurre"), 10);
    const qint64 batch = stock.addBatch(product,
                                        {.quantity = 10, .uuid = QStringLiteral("batch-butter")});
};

TEST_F(ProjectionTest, OnlyWholeUnitsAreApplied)
{
    struct Case
    {
        double delta;
        BatchProjection outcome;
        qint64 quantityAfter;
    };
    const Case cases[] = {
        {2.5, BatchProjection::notWholeUnits, 10},
        {0.0000000005, BatchProjection::notWholeUnits, 10},
        {-3.0000000001, BatchProjection::applied, 7},
        {-2.4999, BatchProjection::notWholeUnits, 7},
    };
    qint64 refusals = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(project(QStringLiteral("batch-butter"), product, c.delta), c.outcome);
        EXPECT_EQ(quantityOf(QStringLiteral("batch-butter")), c.quantityAfter);
        if (c.outcome != BatchProjection::applied)
            ++refusals;
        EXPECT_EQ(movementsOf(QStringLiteral("batch-butter"), QStringLiteral("sync_refused")),
                  refusals);
    }
    EXPECT_DOUBLE_EQ(stock.card(product), 7);
}

TEST_F(ProjectionTest, AnUnknownBatchIsMadeAtZeroFirst)
{
    EXPECT_EQ(project(QStringLiteral("batch-new"), product, 4), BatchProjection::applied);
    EXPECT_EQ(quantityOf(QStringLiteral("batch-new")), 4);
    EXPECT_EQ(movementsOf(QStringLiteral("batch-new"), QStringLiteral("initial")), 1);
    EXPECT_EQ(movementsOf(QStringLiteral("batch-new"), QStringLiteral("sale")), 1);
    EXPECT_DOUBLE_EQ(stock.card(product), 14);
}

TEST_F(ProjectionTest, ABatchUnderReviewRefusesEveryProjection)
{
    stock.run(QStringLiteral("INSERT INTO batch_movements (batch_id, type, quantity, "
                             "quantity_before, quantity_after) VALUES (?, "
                             "'migration_review_required', 0, 10, 10)"),
              {batch});
    EXPECT_EQ(project(QStringLiteral("batch-butter"), product, -2),
              BatchProjection::refusedUnderReview);
    EXPECT_EQ(project(QStringLiteral("batch-butter"), product, 3),
              BatchProjection::refusedUnderReview);
    EXPECT_EQ(quantityOf(QStringLiteral("batch-butter")), 10);
    EXPECT_EQ(movementsOf(QStringLiteral("batch-butter"), QStringLiteral("sync_refused")), 2);
}

TEST_F(ProjectionTest, AWeighedProductKeepsItsCard)
{
    const qint64 cheese = stock.addProduct(QStringLiteral("Fromage"), 1.5, StockUnit::weighed);
    stock.addBatch(cheese, {.quantity = 2, .uuid = QStringLiteral("batch-cheese")});
    EXPECT_EQ(project(QStringLiteral("batch-cheese"), cheese, 1), BatchProjection::applied);
    EXPECT_EQ(quantityOf(QStringLiteral("batch-cheese")), 3);
    EXPECT_DOUBLE_EQ(stock.card(cheese), 1.5);
}

} // namespace
} // namespace varnek
