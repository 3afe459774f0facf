// A movement of a product kept in batches, with the process killed around its commit: the
// batch split and the card live in the movement's own transaction, so after the crash
// ledger, balance, batches and card agree whichever side of the commit the kill fell on.
#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "core/database/kill_points.h"
#include "features/warehouses/data/batch_repository.h"
#include "features/warehouses/data/warehouse_repository.h"
#include "features/warehouses/domain/writer_identity.h"
#include "support/killed_child.h"
#include "support/stock_shop.h"
#include "support/task_result.h"

namespace varnek {
namespace {

using testing::ChildEnd;

void spillMilk(const std::shared_ptr<AppDatabase>& db)
{
    WriterIdentity::setResolverForTesting(
        []() -> QCoro::Task<QString> { co_return testing::StockShop::kDeviceId; });
    qint64 milk = 0;
    qint64 main = 0;
    testing::rethrowFailure(db->read([&](SqlConnection& c) {
        milk = c.scalar(QStringLiteral("SELECT id FROM products WHERE name = 'Lait'")).toLongLong();
        main =
            c.scalar(QStringLiteral("SELECT id FROM warehouses WHERE code = 'MAIN'")).toLongLong();
    }));
    WarehouseRepository repository(*db, {}, BatchRepository::warehouseBatchTask(nullptr));
    MovementDetails details;
    details.syncUuid = QStringLiteral("spill-1");
    testing::rethrowFailure(
        repository.appendMovement(MovementTypes::damage, milk, main, -5, details));
}

const testing::ChildOperations kOperations = {
    {QStringLiteral("spill milk"), &spillMilk},
};

TEST(StockKillChildMode, Run)
{
    if (!testing::inKilledChild())
        GTEST_SKIP() << "only runs inside a child started by runKilledChild";
    testing::runChildOperation(kOperations);
}

TEST(StockKillTest, BatchesLedgerAndCardAgreeAfterACrashAroundTheCommit)
{
    struct Case
    {
        const char* killAt;
        double stockAfter;
    };
    const Case cases[] = {
        {KillPoints::beforeCommit, 7},
        {KillPoints::afterCommit, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.killAt);
        testing::StockShop stock;
        const qint64 main = stock.addWarehouse(QStringLiteral("MAIN"), testing::WarehouseRole::main,
                                               QStringLiteral("wh-main"));
        const qint64 milk = stock.addProduct(QStringLiteral("Lait"), 7);
        stock.addBatch(milk,
                       {.quantity = 3, .expiresAt = 1800000000, .uuid = QStringLiteral("b1")});
        stock.addBatch(milk,
                       {.quantity = 4, .expiresAt = 1900000000, .uuid = QStringLiteral("b2")});
        testing::rethrowFailure(
            WarehouseRepository(stock.db()).appendMovement(MovementTypes::opening, milk, main, 7));

        const testing::ChildRun run = testing::runKilledChild(
            {.childCase = QStringLiteral("StockKillChildMode.Run"),
             .operation = QStringLiteral("spill milk"),
             .killAt = QString::fromLatin1(c.killAt),
             .root = stock.shop().root(),
             .storeFileName = stock.shop().storeFileName()});
        ASSERT_EQ(run.end, ChildEnd::killedAtPoint) << run.describe().toStdString();
        stock.shop().reopen();

        EXPECT_DOUBLE_EQ(stock.ledgerSum(milk), c.stockAfter);
        EXPECT_DOUBLE_EQ(stock.balance(main, milk), c.stockAfter);
        EXPECT_DOUBLE_EQ(stock.batchSum(milk), c.stockAfter);
        EXPECT_DOUBLE_EQ(stock.card(milk), c.stockAfter);
    }
}

} // namespace
} // namespace varnek
