// Batch writes: first-in-first-out debits, manual adjustments and write-offs that reach the
// ledger in the batch change's own transaction, counts and the legacy clean-up.
#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "features/warehouses/data/batch_repository.h"
#include "features/warehouses/data/warehouse_repository.h"
#include "features/warehouses/providers/warehouse_providers.h"
#include "support/recording_sync_service.h"
#include "support/stock_shop.h"
#include "support/task_result.h"
#include "support/wait.h"

namespace varnek {
namespace {

using testing::StockShop;
using testing::StockUnit;
using testing::valueOf;
using testing::WarehouseRole;

class BatchRepositoryTest : public ::testing::Test
{
protected:
    BatchRepository batches() { return BatchRepository(stock.db(), cloud); }
    qint64 quantityOf(qint64 batch)
    {
        return stock.count(QStringLiteral("SELECT quantity FROM product_batches WHERE id = ?"),
                           {batch});
    }
    QString movementsOf(qint64 batch)
    {
        return stock.text(QStringLiteral("SELECT group_concat(type || ' ' || quantity || ' ' || "
                                         "quantity_before || '>' || quantity_after, ', ') FROM "
                                         "(SELECT * FROM batch_movements WHERE batch_id = ? "
                                         "ORDER BY id)"),
                          {batch});
    }
    void expectAgreement(qint64 product)
    {
        EXPECT_DOUBLE_EQ(stock.card(product), stock.ledgerSum(product));
        EXPECT_DOUBLE_EQ(stock.balance(main, product), stock.ledgerSum(main, product));
    }
    QStringList pushedBatches()
    {
        QCoreApplication::processEvents();
        QStringList out;
        for (const testing::SyncCall& call : cloud->callsOf(QStringLiteral("pushProductBatch")))
            out << call.rowId;
        return out;
    }

    StockShop stock;
    std::shared_ptr<testing::RecordingSyncService> cloud =
        std::make_shared<testing::RecordingSyncService>();
    const qint64 main = stock.addWarehouse(QStringLiteral("MAIN"), WarehouseRole::main,
                                           QStringLiteral("wh-main"));
    const qint64 milk = stock.addProduct(QStringLiteral("Lait"), 0, StockUnit::pieces,
                                         QStringLiteral("prod-milk"));
};

TEST_F(BatchRepositoryTest, ADebitTakesTheEarliestExpiryFirst)
{
    const qint64 soon = stock.addBatch(
        milk, {.quantity = 3, .expiresAt = 1800000000, .uuid = QStringLiteral("b-soon")});
    const qint64 late = stock.addBatch(
        milk, {.quantity = 4, .expiresAt = 1900000000, .uuid = QStringLiteral("b-late")});
    const FifoDebitResult result = valueOf(batches().debitFifo(milk, 5, 42));
    EXPECT_EQ(result.debited, 5);
    EXPECT_EQ(result.perBatch, (QList<std::pair<QString, qint64>>{{QStringLiteral("b-soon"), 3},
                                                                  {QStringLiteral("b-late"), 2}}));
    EXPECT_EQ(quantityOf(soon), 0);
    EXPECT_EQ(quantityOf(late), 2);
    EXPECT_EQ(movementsOf(late), QStringLiteral("sale -2 4>2"));
    EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM batch_movements WHERE "
                                         "related_order_id = 42")),
              2);
    // Nothing to take: nothing written.
    EXPECT_EQ(valueOf(batches().debitFifo(milk, 0)).debited, 0);
    EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM batch_movements")), 2);
    EXPECT_EQ(valueOf(batches().debitFifo(milk, 9)).debited, 2);
}

TEST_F(BatchRepositoryTest, AnAdjustmentReachesTheLedgerWithWhatTheBatchReallyChanged)
{
    const qint64 batch = stock.addBatch(milk, {.quantity = 3, .uuid = QStringLiteral("b-1")});
    valueOf(WarehouseRepository(stock.db()).appendMovement(MovementTypes::opening, milk, main, 3));

    testing::rethrowFailure(batches().adjustBatch(batch, -5, QStringLiteral("casse")));
    EXPECT_EQ(quantityOf(batch), 0);
    EXPECT_EQ(movementsOf(batch), QStringLiteral("adjustment -5 3>0"));
    EXPECT_DOUBLE_EQ(stock.number(QStringLiteral("SELECT quantity_delta FROM stock_ledger WHERE "
                                                 "movement_type = 'count_adjust'")),
                     -3);
    EXPECT_EQ(stock.text(QStringLiteral("SELECT ref_id FROM stock_ledger WHERE movement_type = "
                                        "'count_adjust'")),
              QStringLiteral("batch:b-1"));
    EXPECT_DOUBLE_EQ(stock.card(milk), 0);
    expectAgreement(milk);

    testing::rethrowFailure(batches().adjustBatch(batch, 4));
    EXPECT_DOUBLE_EQ(stock.card(milk), 4);
    expectAgreement(milk);
    EXPECT_EQ(pushedBatches(), (QStringList{QString::number(batch), QString::number(batch)}));
    EXPECT_EQ(cloud->callsOf(QStringLiteral("pushWmsMovement")).size(), 2u);
}

TEST_F(BatchRepositoryTest, ABatchWithoutIdentityGetsOneBeforeTheLedgerNamesIt)
{
    const qint64 batch = stock.addBatch(milk, {.quantity = 3});
    testing::rethrowFailure(batches().adjustBatch(batch, 2));
    const QString uuid = stock.text(
        QStringLiteral("SELECT sync_uuid FROM product_batches WHERE id = ?"), {batch});
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_EQ(stock.text(QStringLiteral("SELECT batch_uuid FROM stock_ledger")), uuid);
}

TEST_F(BatchRepositoryTest, AWriteOffIsADamageRowOnlyForStockThatWasThere)
{
    struct Case
    {
        const char* name;
        qint64 quantity;
        QString movements;
        qint64 damageRows;
    };
    const Case cases[] = {
        {"stock", 4, QStringLiteral("expiry -4 4>0"), 1},
        {"nothing left", 0, QString(), 0},
        {"below zero", -2, QStringLiteral("expiry 2 -2>0"), 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 product = stock.addProduct(QStringLiteral("P%1").arg(++n), 0);
        const qint64 batch = stock.addBatch(
            product, {.quantity = c.quantity, .uuid = QStringLiteral("b-%1").arg(n)});
        if (c.quantity > 0)
            valueOf(WarehouseRepository(stock.db())
                        .appendMovement(MovementTypes::opening, product, main, double(c.quantity)));
        testing::rethrowFailure(batches().markExpired(batch));
        EXPECT_EQ(quantityOf(batch), 0);
        EXPECT_EQ(movementsOf(batch), c.movements);
        EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM stock_ledger WHERE product_id = "
                                             "? AND movement_type = 'damage'"),
                              {product}),
                  c.damageRows);
        if (c.quantity > 0) {
            EXPECT_DOUBLE_EQ(stock.card(product), 0);
            expectAgreement(product);
        }
        // Pushed in every case.
        EXPECT_TRUE(pushedBatches().contains(QString::number(batch)));
    }
}

TEST_F(BatchRepositoryTest, TheWarehouseSideTakesOnlyWholeUnits)
{
    stock.addBatch(milk, {.quantity = 5, .uuid = QStringLiteral("b-5")});
    for (double delta : {2.4, -2.5, 0.4, 1e-10}) {
        SCOPED_TRACE(delta);
        const QString error = testing::errorOf(
            stock.db().transaction([milk = milk, delta](Transaction& tx) {
                return BatchRepository::adjustForWarehouseDelta(
                    tx, nullptr, QStringLiteral("wmsadj"), std::nullopt, milk, delta);
            }));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_DOUBLE_EQ(stock.batchSum(milk), 5);
    }
    const QList<BatchShare> shares = valueOf(stock.db().transaction([milk = milk](Transaction& tx) {
        return BatchRepository::adjustForWarehouseDelta(tx, nullptr, QStringLiteral("wmsadj"), 2.0,
                                                        milk, 2.0000000001);
    }));
    EXPECT_EQ(shares, (QList<BatchShare>{{QStringLiteral("wmsadj"), 2}}));
    EXPECT_EQ(stock.text(QStringLiteral("SELECT batch_number FROM product_batches WHERE sync_uuid "
                                        "= 'wmsadj'")),
              QStringLiteral("WMS-ADJ"));
}

TEST_F(BatchRepositoryTest, ACountKeepsOneCountBatch)
{
    const qint64 a = stock.addBatch(milk, {.quantity = 3, .uuid = QStringLiteral("b-a")});
    const qint64 b = stock.addBatch(milk, {.quantity = 2});
    testing::rethrowFailure(batches().reconcileToCount(QStringLiteral("count-milk"), milk, 7, 4.5));
    testing::rethrowFailure(batches().reconcileToCount(QStringLiteral("count-milk"), milk, 6, 4.5));
    EXPECT_EQ(stock.text(QStringLiteral("SELECT group_concat(batch_number || '=' || quantity) FROM "
                                        "product_batches WHERE deleted_at IS NULL")),
              QStringLiteral("PHYSICAL-COUNT=6"));
    EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM product_batches WHERE id IN (?, ?) "
                                         "AND deleted_at IS NOT NULL"),
                          {a, b}),
              2);
    EXPECT_DOUBLE_EQ(stock.card(milk), 6);
}

TEST_F(BatchRepositoryTest, DuplicatedLegacyBatchesOfZeroAreBuried)
{
    struct Case
    {
        const char* name;
        QList<qint64> quantities; // in the order of their identities
        QString live;             // what is left
        bool needsCount;
    };
    const Case cases[] = {
        {"one holds stock", {0, 5, 0}, QStringLiteral("5"), false},
        {"two hold stock", {4, 6}, QStringLiteral("4,6"), true},
        {"a negative one stays", {0, 0, -1}, QStringLiteral("0,-1"), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 product = stock.addProduct(QStringLiteral("P%1").arg(++n), 0);
        int i = 0;
        for (qint64 quantity : c.quantities)
            stock.addBatch(product, {.quantity = quantity,
                                     .uuid = QStringLiteral("legacy-%1-%2").arg(n).arg(++i),
                                     .number = QStringLiteral("LEGACY")});
        const LegacyHealReport report = valueOf(batches().healDuplicateLegacyBatches({product}));
        EXPECT_EQ(report.needsCount.contains(product), c.needsCount);
        EXPECT_EQ(report.cleaned.contains(product), !c.needsCount);
        EXPECT_EQ(stock.text(QStringLiteral("SELECT group_concat(quantity) FROM (SELECT quantity "
                                            "FROM product_batches WHERE product_id = ? AND "
                                            "deleted_at IS NULL ORDER BY sync_uuid)"),
                             {product}),
                  c.live);
    }
    EXPECT_TRUE(valueOf(batches().healDuplicateLegacyBatches({})).isClean());
    EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM vn_auto_writes WHERE writer = "
                                         "'duplicateLegacyBatches'")),
              3);
}

TEST_F(BatchRepositoryTest, AWeighedProductKeepsItsCardThroughBatchWork)
{
    const qint64 cheese = stock.addProduct(QStringLiteral("Fromage"), 2.5, StockUnit::weighed);
    const qint64 batch = valueOf(
        batches().addBatch({.productId = cheese, .quantity = 4, .costPrice = 30}));
    testing::rethrowFailure(batches().adjustBatch(batch, -1));
    valueOf(batches().debitFifo(cheese, 2));
    testing::rethrowFailure(batches().markExpired(batch));
    EXPECT_DOUBLE_EQ(stock.card(cheese), 2.5);
}

TEST_F(BatchRepositoryTest, TheBatchListsFollowEveryChange)
{
    const qint64 late = stock.addBatch(milk, {.quantity = 2, .expiresAt = 1900000000});
    const qint64 soon = stock.addBatch(milk, {.quantity = 1, .expiresAt = 1800000000});
    const qint64 empty = stock.addBatch(milk, {.quantity = 0});
    ProviderContainer& container = stock.shop().container();
    auto idsOf = [](const AsyncValue<std::vector<ProductBatch>>& value) {
        QList<qint64> ids;
        if (value.value) {
            for (const ProductBatch& batch : *value.value)
                ids << batch.id;
        }
        return ids;
    };
    // A family member lives while someone listens.
    const auto listening = container.listen(batchesForProductProvider(milk),
                                            [](const AsyncValue<std::vector<ProductBatch>>&) {});
    EXPECT_TRUE(testing::waitUntil([&] {
        return idsOf(container.read(batchesForProductProvider(milk)))
               == QList<qint64>{soon, late, empty};
    }));
    EXPECT_TRUE(testing::waitUntil([&] {
        return idsOf(container.read(allActiveBatchesProvider)) == QList<qint64>{soon, late};
    }));
    testing::rethrowFailure(batches().markExpired(soon));
    EXPECT_TRUE(testing::waitUntil(
        [&] { return idsOf(container.read(allActiveBatchesProvider)) == QList<qint64>{late}; }));
}

} // namespace
} // namespace varnek
