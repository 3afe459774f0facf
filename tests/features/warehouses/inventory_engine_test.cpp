// The ledger writer on real store files: idempotent keys, all-or-nothing calls, the card
// mirror by movement type, the batch split inside the event's transaction, and bad input
// that writes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/database/app_database.h"
#include "core/database/tables/stock_ledger_table.h"
#include "features/warehouses/data/batch_repository.h"
#include "features/warehouses/data/inventory_engine.h"
#include "features/warehouses/domain/writer_identity.h"
#include "support/recording_sync_service.h"
#include "support/stock_shop.h"
#include "support/task_result.h"
#include "support/wait.h"

namespace varnek {
namespace {

using testing::StockShop;
using testing::StockUnit;
using testing::WarehouseRole;

InventoryEvent eventOf(qint64 warehouse, qint64 product, const QString& type, double delta,
                       const QString& key)
{
    InventoryEvent event;
    event.warehouseId = warehouse;
    event.productId = product;
    event.movementType = type;
    event.quantityDelta = delta;
    event.syncUuid = key;
    return event;
}

class InventoryEngineTest : public ::testing::Test
{
protected:
    QList<InventoryApplyResult> applyAll(QList<InventoryEvent> events,
                                         InventoryApplyOptions options = {},
                                         BatchTask batchTask = {})
    {
        InventoryEngine engine(stock.db(), std::move(batchTask));
        QList<InventoryApplyResult> results;
        testing::rethrowFailure([](InventoryEngine* writer, QList<InventoryEvent> list,
                                   InventoryApplyOptions extras,
                                   QList<InventoryApplyResult>* out) -> QCoro::Task<> {
            auto applying = writer->applyAll(std::move(list), std::move(extras));
            *out = co_await std::move(applying);
        }(&engine, std::move(events), std::move(options), &results));
        return results;
    }

    QString errorOf(QList<InventoryEvent> events, InventoryApplyOptions options = {},
                    BatchTask batchTask = {})
    {
        try {
            applyAll(std::move(events), std::move(options), std::move(batchTask));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    StockShop stock;
    const qint64 main = stock.addWarehouse(QStringLiteral("MAIN"), WarehouseRole::main,
                                           QStringLiteral("wh-uuid-main"));
    const qint64 tea = stock.addProduct(QStringLiteral("Thé vert"), 10);
};

TEST_F(InventoryEngineTest, AnEmptyCallWritesNothing)
{
    EXPECT_TRUE(applyAll({}).isEmpty());
    EXPECT_EQ(stock.ledgerRows(), 0);
}

TEST_F(InventoryEngineTest, OneKeyIsOneRowWithinACallAndAcrossCalls)
{
    const QList<InventoryApplyResult> first = applyAll(
        {eventOf(main, tea, MovementTypes::purchase, 4, QStringLiteral("k1")),
         eventOf(main, tea, MovementTypes::purchase, 4, QStringLiteral("k1"))});
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0], first[1]);

    const QList<InventoryApplyResult> again = applyAll(
        {eventOf(main, tea, MovementTypes::purchase, 4, QStringLiteral("k1"))});
    EXPECT_EQ(again.front(), first.front());

    EXPECT_EQ(stock.ledgerRows(), 1);
    EXPECT_DOUBLE_EQ(stock.balance(main, tea), 4);
    EXPECT_EQ(stock.text(QStringLiteral("SELECT device_id FROM stock_ledger")),
              StockShop::kDeviceId);
}

TEST_F(InventoryEngineTest, BadInputIsRefusedBeforeAnythingIsWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        InventoryEvent bad;
    };
    InventoryEvent costNaN = eventOf(main, tea, MovementTypes::receive, 1, QStringLiteral("c"));
    costNaN.unitCost = nan;
    const Case cases[] = {
        {"not a number", eventOf(main, tea, MovementTypes::receive, nan, QStringLiteral("n"))},
        {"infinite", eventOf(main, tea, MovementTypes::receive, inf, QStringLiteral("i"))},
        {"minus infinite", eventOf(main, tea, MovementTypes::issue, -inf, QStringLiteral("m"))},
        {"cost not a number", costNaN},
        {"empty key", eventOf(main, tea, MovementTypes::receive, 1, QString())},
        {"blank key", eventOf(main, tea, MovementTypes::receive, 1, QStringLiteral(" "))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A sound event before the bad one does not get through either.
        EXPECT_FALSE(
            errorOf({eventOf(main, tea, MovementTypes::receive, 2, QStringLiteral("good")), c.bad})
                .isEmpty());
        EXPECT_EQ(stock.ledgerRows(), 0);
        EXPECT_DOUBLE_EQ(stock.balance(main, tea), 0);
        EXPECT_DOUBLE_EQ(stock.card(tea), 10);
    }
}

TEST_F(InventoryEngineTest, WithoutAnIdentityNothingIsWritten)
{
    WriterIdentity::resetForTesting();
    WriterIdentity::setResolverForTesting([]() -> QCoro::Task<QString> { co_return QString(); });
    try {
        applyAll({eventOf(main, tea, MovementTypes::receive, 2, QStringLiteral("k"))});
        FAIL() << "the write needed an identity";
    } catch (const IdentityUnavailableException&) {}
    EXPECT_EQ(stock.ledgerRows(), 0);
    EXPECT_DOUBLE_EQ(stock.card(tea), 10);
}

TEST_F(InventoryEngineTest, AFailingPreconditionRollsBackEveryEvent)
{
    const qint64 oil = stock.addProduct(QStringLiteral("Huile"), 3);
    InventoryApplyOptions options;
    options.precondition = [](Transaction&) { throw std::runtime_error("stock count running"); };
    EXPECT_EQ(errorOf({eventOf(main, tea, MovementTypes::receive, 2, QStringLiteral("a")),
                       eventOf(main, oil, MovementTypes::damage, -1, QStringLiteral("b"))},
                      options),
              QStringLiteral("stock count running"));
    EXPECT_EQ(stock.ledgerRows(), 0);
    EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM warehouse_balances")), 0);
    EXPECT_DOUBLE_EQ(stock.card(tea), 10);
    EXPECT_DOUBLE_EQ(stock.card(oil), 3);
}

TEST_F(InventoryEngineTest, TheCardFollowsOnlyTheTypesItDoesNotAlreadyHold)
{
    struct Case
    {
        QString type;
        double delta;
        bool mirror;
        double cardAfter;
    };
    const Case cases[] = {
        {MovementTypes::sale, -2, true, 10},        {MovementTypes::returned, 1, true, 10},
        {MovementTypes::opening, 5, true, 10},      {MovementTypes::purchase, 5, true, 10},
        {MovementTypes::countSync, 2, true, 10},    {MovementTypes::transferIn, 2, true, 10},
        {MovementTypes::transferOut, -2, true, 10}, {MovementTypes::countAdjust, 3, true, 13},
        {MovementTypes::damage, -2, true, 8},       {MovementTypes::receive, 4, true, 14},
        {MovementTypes::issue, -1, true, 9},        {MovementTypes::editCompensation, 2, true, 12},
        {MovementTypes::countAdjust, 3, false, 10},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString() + (c.mirror ? "" : " without mirror"));
        const qint64 product = stock.addProduct(QStringLiteral("P%1").arg(++n), 10);
        InventoryEvent event = eventOf(main, product, c.type, c.delta,
                                       QStringLiteral("k%1").arg(n));
        event.mirrorCatalog = c.mirror;
        applyAll({event});
        EXPECT_DOUBLE_EQ(stock.card(product), c.cardAfter);
        EXPECT_DOUBLE_EQ(stock.balance(main, product), c.delta);
    }
}

TEST_F(InventoryEngineTest, AnEventForAMissingProductStillReachesLedgerAndBalance)
{
    applyAll({eventOf(main, 9999, MovementTypes::damage, -1, QStringLiteral("gone"))});
    EXPECT_EQ(stock.ledgerRows(), 1);
    EXPECT_DOUBLE_EQ(stock.balance(main, 9999), -1);
}

// A product kept in batches: the engine's batch task splits the change over the batches in
// the event's own transaction.
class BatchedEngineTest : public InventoryEngineTest
{
protected:
    void SetUp() override
    {
        cloud = std::make_shared<testing::RecordingSyncService>();
        milk = stock.addProduct(QStringLiteral("Lait"), 7, StockUnit::pieces,
                                QStringLiteral("prod-milk"));
        soon = stock.addBatch(
            milk, {.quantity = 3, .expiresAt = 1800000000, .uuid = QStringLiteral("batch-soon")});
        later = stock.addBatch(
            milk, {.quantity = 4, .expiresAt = 1900000000, .uuid = QStringLiteral("batch-later")});
        applyAll({eventOf(main, milk, MovementTypes::opening, 7, QStringLiteral("open-milk"))});
    }

    BatchTask task() { return BatchRepository::warehouseBatchTask(cloud); }

    InventoryApplyOptions pushing()
    {
        InventoryApplyOptions options;
        options.onMovement = [this](StockLedgerData row, std::optional<QString> warehouseUuid) {
            return cloud->pushWmsMovement(std::move(row), std::move(warehouseUuid));
        };
        return options;
    }

    void expectAgreement()
    {
        EXPECT_DOUBLE_EQ(stock.ledgerSum(main, milk), stock.balance(main, milk));
        EXPECT_DOUBLE_EQ(stock.card(milk), stock.ledgerSum(milk));
    }

    std::shared_ptr<testing::RecordingSyncService> cloud;
    qint64 milk = 0;
    qint64 soon = 0;
    qint64 later = 0;
};

TEST_F(BatchedEngineTest, ADebitIsSplitOverTheBatchesAndEveryRowIsPushed)
{
    applyAll({eventOf(main, milk, MovementTypes::damage, -5, QStringLiteral("spill"))}, pushing(),
             task());

    EXPECT_DOUBLE_EQ(
        stock.number(QStringLiteral("SELECT quantity FROM product_batches WHERE id = ?"), {soon}),
        0);
    EXPECT_DOUBLE_EQ(
        stock.number(QStringLiteral("SELECT quantity FROM product_batches WHERE id = ?"), {later}),
        2);
    EXPECT_EQ(
        stock.text(QStringLiteral("SELECT group_concat(sync_uuid || '=' || quantity_delta "
                                  "|| '@' || batch_uuid, ' ') FROM (SELECT * FROM "
                                  "stock_ledger WHERE movement_type = 'damage' ORDER BY id)")),
        QStringLiteral("spill=-3.0@batch-soon spill#batch-later=-2.0@batch-later"));
    EXPECT_DOUBLE_EQ(stock.card(milk), 2);
    expectAgreement();

    QCoreApplication::processEvents();
    QStringList pushed;
    for (const testing::SyncCall& call : cloud->callsOf(QStringLiteral("pushWmsMovement")))
        pushed << call.uuid.value_or(QString()) + QLatin1Char('@')
                      + call.warehouseUuid.value_or(QString());
    EXPECT_EQ(pushed, (QStringList{QStringLiteral("spill@wh-uuid-main"),
                                   QStringLiteral("spill#batch-later@wh-uuid-main")}));
}

TEST_F(BatchedEngineTest, AnIncreaseCollectsInTheAdjustmentBatch)
{
    applyAll({eventOf(main, milk, MovementTypes::receive, 2, QStringLiteral("found"))}, {}, task());
    EXPECT_EQ(stock.count(QStringLiteral("SELECT quantity FROM product_batches WHERE "
                                         "batch_number = 'WMS-ADJ'")),
              2);
    EXPECT_DOUBLE_EQ(stock.batchSum(milk), 9);
    EXPECT_DOUBLE_EQ(stock.card(milk), 9);
    expectAgreement();
}

TEST_F(BatchedEngineTest, ADebitPastTheBatchesKeepsTheLedgerWhole)
{
    applyAll({eventOf(main, milk, MovementTypes::damage, -9, QStringLiteral("flood"))}, {}, task());
    EXPECT_DOUBLE_EQ(stock.batchSum(milk), 0);
    EXPECT_DOUBLE_EQ(stock.number(QStringLiteral("SELECT quantity_delta FROM stock_ledger WHERE "
                                                 "sync_uuid = 'flood#unbatched'")),
                     -2);
    EXPECT_DOUBLE_EQ(stock.balance(main, milk), -2);
    expectAgreement();
}

TEST_F(BatchedEngineTest, FractionsOfAUnitAreRefusedForBatchedProducts)
{
    for (double delta : {2.4, -2.5, 1e-10}) {
        SCOPED_TRACE(delta);
        EXPECT_FALSE(
            errorOf({eventOf(main, milk, MovementTypes::countAdjust, delta, QStringLiteral("f"))},
                    {}, task())
                .isEmpty());
        EXPECT_EQ(stock.ledgerRows(), 1);
        EXPECT_DOUBLE_EQ(stock.batchSum(milk), 7);
        expectAgreement();
    }
}

TEST_F(BatchedEngineTest, AWeighedProductIsMirroredAtOnceWithoutBatchWork)
{
    const qint64 cheese = stock.addProduct(QStringLiteral("Fromage"), 2.5, StockUnit::weighed);
    stock.addBatch(cheese, {.quantity = 5, .uuid = QStringLiteral("batch-cheese")});
    applyAll({eventOf(main, cheese, MovementTypes::damage, -0.75, QStringLiteral("cut"))}, {},
             task());
    EXPECT_DOUBLE_EQ(stock.card(cheese), 1.75);
    EXPECT_DOUBLE_EQ(stock.batchSum(cheese), 5);
}

TEST_F(InventoryEngineTest, RebuiltBalancesEqualTheLedger)
{
    const qint64 other = stock.addWarehouse(QStringLiteral("SHOP2"), WarehouseRole::other);
    const qint64 oil = stock.addProduct(QStringLiteral("Huile"), 3);
    applyAll({eventOf(main, tea, MovementTypes::purchase, 12, QStringLiteral("a")),
              eventOf(main, tea, MovementTypes::sale, -2.5, QStringLiteral("b")),
              eventOf(other, tea, MovementTypes::transferIn, 1.25, QStringLiteral("c")),
              eventOf(other, oil, MovementTypes::damage, -1, QStringLiteral("d"))});
    stock.run(QStringLiteral("UPDATE warehouse_balances SET quantity = 999"));
    stock.run(QStringLiteral("INSERT INTO warehouse_balances (warehouse_id, product_id, quantity) "
                             "VALUES (?, 4242, 5)"),
              {main});

    InventoryEngine engine(stock.db());
    testing::rethrowFailure(engine.rebuildBalances());

    EXPECT_EQ(stock.count(QStringLiteral(
                  "SELECT COUNT(*) FROM warehouse_balances b FULL JOIN (SELECT warehouse_id, "
                  "product_id, SUM(quantity_delta) AS s FROM stock_ledger GROUP BY 1, 2) l "
                  "USING (warehouse_id, product_id) WHERE b.quantity IS NOT l.s")),
              0);
    EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM warehouse_balances")), 3);

    stock.run(QStringLiteral("DELETE FROM stock_ledger"));
    testing::rethrowFailure(engine.rebuildBalances());
    EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM warehouse_balances")), 0);
}

} // namespace
} // namespace varnek
