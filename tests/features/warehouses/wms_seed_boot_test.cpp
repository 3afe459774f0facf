// The start-up seeding of warehouse stock (boot step 10) on the files a shop may bring:
// afterwards there is one live main warehouse, every card equals its ledger, and a second
// start seeds nothing.
#include <gtest/gtest.h>

#include "composition/core_boot_steps.h"
#include "core/boot/boot_steps.h"
#include "core/database/app_database.h"
#include "core/diagnostics/auto_writes.h"
#include "core/providers/app_providers.h"
#include "core/services/sync_service.h"
#include "features/warehouses/domain/writer_identity.h"
#include "platform/app_folders.h"
#include "platform/provider_container.h"
#include "support/old_store_fixtures.h"
#include "support/recording_sync_service.h"
#include "support/stock_shop.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

void runWmsSeed(ProviderContainer& container)
{
    BootSequence steps;
    registerCoreBootSteps(steps);
    for (const BootStep& step : steps.steps()) {
        if (step.source == QLatin1String("boot/wmsSeed")) {
            EXPECT_EQ(step.order, 10);
            testing::rethrowFailure(step.run(container));
            return;
        }
    }
    FAIL() << "no step boot/wmsSeed";
}

qint64 countOf(AppDatabase& db, const QString& sql)
{
    qint64 n = -1;
    testing::rethrowFailure(
        db.read([&n, sql](SqlConnection& c) { n = c.scalar(sql).toLongLong(); }));
    return n;
}

// One main warehouse, card and balances equal to the ledger, then a rerun that adds nothing.
void expectSeededOnce(AppDatabase& db, ProviderContainer& container)
{
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT COUNT(*) FROM warehouses WHERE is_main = 1 AND "
                                         "deleted_at IS NULL")),
              1);
    EXPECT_EQ(
        countOf(db, QStringLiteral("SELECT COUNT(*) FROM products p WHERE p.deleted_at IS NULL AND "
                                   "ABS(p.stock - (SELECT COALESCE(SUM(l.quantity_delta), 0) FROM "
                                   "stock_ledger l WHERE l.product_id = p.id)) > 0.000001")),
        0);
    EXPECT_EQ(countOf(db, QStringLiteral(
                              "SELECT COUNT(*) FROM warehouse_balances b WHERE ABS(b.quantity - "
                              "(SELECT COALESCE(SUM(l.quantity_delta), 0) FROM stock_ledger l "
                              "WHERE l.warehouse_id = b.warehouse_id AND l.product_id = "
                              "b.product_id)) > 0.000001")),
              0);
    const qint64 rows = countOf(db, QStringLiteral("SELECT COUNT(*) FROM stock_ledger"));
    const qint64 warehouses = countOf(db, QStringLiteral("SELECT COUNT(*) FROM warehouses"));
    EXPECT_GT(rows, 0);
    runWmsSeed(container);
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT COUNT(*) FROM stock_ledger")), rows);
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT COUNT(*) FROM warehouses")), warehouses);
}

class WmsSeedBootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriterIdentity::resetForTesting();
        WriterIdentity::setResolverForTesting(
            []() -> QCoro::Task<QString> { co_return testing::StockShop::kDeviceId; });
    }
    void TearDown() override { WriterIdentity::resetForTesting(); }
};

TEST_F(WmsSeedBootTest, AVersionOneStoreGetsItsFirstOpeningsHere)
{
    testing::TempFolders folders;
    {
        SqlConnection old(AppFolders::support() + QStringLiteral("/pos_tarvel.db"));
        testing::completeStoreAtVersion1(old);
    }
    auto db = std::make_shared<AppDatabase>(QString(), auditedStoreSchemaHooks());
    auto cloud = std::make_shared<testing::RecordingSyncService>();
    {
        ProviderContainer container(
            {databaseProvider.overrideWithValue(db), syncServiceProvider.overrideWithValue(cloud)});
        // The upgrade itself wrote no opening.
        EXPECT_EQ(countOf(*db, QStringLiteral("SELECT COUNT(*) FROM stock_ledger")), 0);
        runWmsSeed(container);
        EXPECT_EQ(countOf(*db, QStringLiteral("SELECT COUNT(*) FROM stock_ledger WHERE "
                                              "movement_type = 'opening' AND quantity_delta = 48")),
                  1);
        QCoreApplication::processEvents();
        // Each opening goes out like any other movement.
        EXPECT_EQ(qint64(cloud->callsOf(QStringLiteral("pushWmsMovement")).size()),
                  countOf(*db, QStringLiteral("SELECT COUNT(*) FROM stock_ledger")))
            << cloud->journal().join(QLatin1Char('\n')).toStdString();
        expectSeededOnce(*db, container);
    }
    QCoro::waitFor(db->close());
}

TEST_F(WmsSeedBootTest, AStoreWhoseOnlyWarehouseIsADeletedPlaceholder)
{
    testing::StockShop stock;
    stock.run(QStringLiteral("INSERT INTO warehouses (code, name, is_main, sync_uuid, deleted_at) "
                             "VALUES ('SHOP', 'Magasin', 1, 'wh-main-default', 1700000000)"));
    stock.addProduct(QStringLiteral("Café"), 5);
    stock.addProduct(QStringLiteral("Sucre"), -2);
    stock.addProduct(QStringLiteral("Sel"), 0);
    runWmsSeed(stock.shop().container());
    EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM warehouses")), 1);
    EXPECT_EQ(stock.ledgerRows(), 2);
    expectSeededOnce(stock.db(), stock.shop().container());
}

} // namespace
} // namespace varnek
