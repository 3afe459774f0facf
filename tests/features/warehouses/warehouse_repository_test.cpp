// The ledger's front door: transfers all or nothing, seeding card stock under keys every
// device derives alike, the main warehouse, and the device's own warehouse.
#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "core/utils/deterministic_uuid.h"
#include "features/warehouses/data/batch_repository.h"
#include "features/warehouses/data/warehouse_repository.h"
#include "platform/preferences.h"
#include "support/stock_shop.h"
#include "support/task_result.h"

namespace varnek {
namespace {

using testing::StockShop;
using testing::StockUnit;
using testing::valueOf;
using testing::WarehouseRole;

class WarehouseRepositoryTest : public ::testing::Test
{
protected:
    WarehouseRepository repository()
    {
        return WarehouseRepository(
            stock.db(),
            std::shared_ptr<Preferences>(&stock.shop().preferences(), [](Preferences*) {}));
    }

    StockShop stock;
    const qint64 main = stock.addWarehouse(QStringLiteral("MAIN"), WarehouseRole::main,
                                           QStringLiteral("wh-a"));
    const qint64 annex = stock.addWarehouse(QStringLiteral("ANNEX"), WarehouseRole::other,
                                            QStringLiteral("wh-b"));
    const qint64 tea = stock.addProduct(QStringLiteral("Thé vert"), 0);
};

TEST_F(WarehouseRepositoryTest, ATransferMovesStockOrNothing)
{
    struct Case
    {
        const char* name;
        double held;
        double quantity;
        qint64 to;
        QString error; // empty: it goes through
    };
    const Case cases[] = {
        {"within the tolerance", 4.99995, 5, 2, {}},
        {"past the tolerance", 4.9998, 5, 2, QStringLiteral("insufficient balance: 4.9998 < 5.0")},
        {"well short", 4.9, 5, 2, QStringLiteral("insufficient balance: 4.9 < 5.0")},
        {"nothing", 4, 0, 2, QStringLiteral("quantity must be > 0")},
        {"negative", 4, -1, 2, QStringLiteral("quantity must be > 0")},
        {"same warehouse", 4, 1, 1, QStringLiteral("same warehouse")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 product = stock.addProduct(QStringLiteral("P%1").arg(++n), 0);
        valueOf(repository().appendMovement(MovementTypes::purchase, product, main, c.held));
        const qint64 rowsBefore = stock.ledgerRows();
        TransferRequest request{
            QStringLiteral("Main"),   main,       product,     QStringLiteral("Annex"),
            c.to == 1 ? main : annex, c.quantity, std::nullopt};
        QString error;
        QString reference;
        try {
            reference = valueOf(repository().transfer(request));
        } catch (const StockInputError& e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(error, c.error);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(reference.startsWith(QStringLiteral("TRF-")));
            EXPECT_EQ(
                stock.count(QStringLiteral("SELECT COUNT(*) FROM stock_ledger WHERE ref_id = ?"),
                            {reference}),
                2);
            EXPECT_NEAR(stock.balance(main, product) + stock.balance(annex, product), c.held,
                        1e-12);
        } else {
            EXPECT_EQ(stock.ledgerRows(), rowsBefore);
            EXPECT_DOUBLE_EQ(stock.balance(main, product), c.held);
        }
    }
}

TEST_F(WarehouseRepositoryTest, SeedingWritesOneOpeningUnderASharedKey)
{
    const qint64 oil = stock.addProduct(QStringLiteral("Huile"), 6, StockUnit::pieces,
                                        QStringLiteral("prod-oil"));
    EXPECT_TRUE(valueOf(repository().ensureStocked(main, oil, 6)));
    EXPECT_FALSE(valueOf(repository().ensureStocked(main, oil, 6)));
    EXPECT_FALSE(valueOf(repository().ensureStocked(annex, oil, 6)));
    EXPECT_EQ(stock.text(QStringLiteral("SELECT group_concat(sync_uuid) FROM stock_ledger")),
              QStringLiteral("wmsopen-prod-oil-wh-a"));
    EXPECT_DOUBLE_EQ(stock.balance(main, oil), 6);
    EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM vn_auto_writes WHERE writer = "
                                         "'wmsAutoSeed'")),
              1);
}

TEST_F(WarehouseRepositoryTest, AKeyNeverNamesALocalId)
{
    // Neither row has an identity yet: each gets one stored, and the key uses it.
    const qint64 loose = stock.addWarehouse(QStringLiteral("LOOSE"), WarehouseRole::other);
    const qint64 rice = stock.addProduct(QStringLiteral("Riz"), 3);
    EXPECT_TRUE(valueOf(repository().ensureStocked(loose, rice, 3)));
    const QString productUuid = stock.text(
        QStringLiteral("SELECT sync_uuid FROM products WHERE id = ?"), {rice});
    const QString warehouseUuid = stock.text(
        QStringLiteral("SELECT sync_uuid FROM warehouses WHERE id = ?"), {loose});
    EXPECT_EQ(productUuid.size(), 36);
    EXPECT_EQ(stock.text(QStringLiteral("SELECT sync_uuid FROM stock_ledger")),
              QStringLiteral("wmsopen-") + productUuid + QLatin1Char('-') + warehouseUuid);
}

TEST_F(WarehouseRepositoryTest, AStaleBalanceIsNotCountedTwiceBySeeding)
{
    const qint64 flour = stock.addProduct(QStringLiteral("Farine"), 9);
    stock.run(QStringLiteral("INSERT INTO warehouse_balances (warehouse_id, product_id, quantity) "
                             "VALUES (?, ?, 9)"),
              {main, flour});
    EXPECT_TRUE(valueOf(repository().ensureStocked(main, flour, 9)));
    EXPECT_DOUBLE_EQ(stock.balance(main, flour), 9);
}

TEST_F(WarehouseRepositoryTest, AlignmentWritesOnlyRealDifferences)
{
    const qint64 a = stock.addProduct(QStringLiteral("A"), 5);
    const qint64 b = stock.addProduct(QStringLiteral("B"), 5.0009);
    const qint64 c = stock.addProduct(QStringLiteral("C"), 5.001);
    for (qint64 product : {a, b, c})
        valueOf(repository().appendMovement(MovementTypes::purchase, product, main, 5));
    EXPECT_EQ(valueOf(repository().alignBalancesToCatalog(main)), 1);
    EXPECT_NEAR(stock.balance(main, c), 5.001, 1e-12);
    EXPECT_EQ(
        stock.text(QStringLiteral("SELECT movement_type FROM stock_ledger WHERE product_id = ? "
                                  "ORDER BY id DESC"),
                   {c}),
        QStringLiteral("count_sync"));
    EXPECT_EQ(valueOf(repository().alignBalancesToCatalog(main)), 0);
}

TEST_F(WarehouseRepositoryTest, TheDeviceWarehouseFallsBackToTheMainOne)
{
    struct Case
    {
        const char* name;
        std::optional<qint64> chosen;
        qint64 expected;
    };
    const Case cases[] = {
        {"nothing chosen", std::nullopt, 1},
        {"the annex", 2, 2},
        {"a row that is gone", 77, 1},
    };
    stock.run(QStringLiteral("UPDATE warehouses SET deleted_at = 1 WHERE id = ?"), {annex});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.chosen)
            stock.shop().preferences().setInt(WarehouseRepository::kDeviceWarehouseKey, *c.chosen);
        else
            stock.shop().preferences().remove(WarehouseRepository::kDeviceWarehouseKey);
        // A deleted warehouse that is still there stays this device's choice.
        EXPECT_EQ(valueOf(repository().deviceOrMainWarehouseId()), c.expected == 1 ? main : annex);
    }
}

TEST_F(WarehouseRepositoryTest, OfTwoMainWarehousesTheLiveOneWithTheLowestIdentityLeads)
{
    const qint64 second = stock.addWarehouse(QStringLiteral("SECOND"), WarehouseRole::main,
                                             QStringLiteral("wh-0"));
    EXPECT_EQ(valueOf(repository().mainWarehouse())->id, second);
    stock.run(QStringLiteral("UPDATE warehouses SET deleted_at = 1 WHERE id = ?"), {second});
    EXPECT_EQ(valueOf(repository().mainWarehouse())->id, main);
}

TEST(WarehouseMainTest, ADeletedPlaceholderComesBackAsTheMainWarehouse)
{
    StockShop stock;
    stock.run(QStringLiteral("INSERT INTO warehouses (code, name, is_main, sync_uuid, deleted_at) "
                             "VALUES ('SHOP', 'x', 1, 'wh-main-default', 5)"));
    WarehouseRepository repository(stock.db());
    const Warehouse main = valueOf(repository.ensureMainWarehouse());
    EXPECT_EQ(main.syncUuid, std::optional<QString>(QStringLiteral("wh-main-default")));
    EXPECT_FALSE(main.deletedAt.has_value());
    EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM warehouses")), 1);
    // Run again, nothing changes.
    EXPECT_EQ(valueOf(repository.ensureMainWarehouse()).id, main.id);
    EXPECT_EQ(stock.count(QStringLiteral("SELECT COUNT(*) FROM warehouses")), 1);
}

TEST(WarehouseKeysTest, TwoStoreFilesDeriveTheSameKeys)
{
    QStringList keys[2];
    for (QStringList& out : keys) {
        StockShop stock;
        const qint64 main = stock.addWarehouse(QStringLiteral("MAIN"), WarehouseRole::main,
                                               QStringLiteral("wh-shared"));
        // Ids differ from one file to the other; identities do not.
        for (int i = 0; i < (&out == &keys[0] ? 0 : 3); ++i)
            stock.addProduct(QStringLiteral("filler"), 0);
        const qint64 dates = stock.addProduct(QStringLiteral("Dattes"), 4, StockUnit::pieces,
                                              QStringLiteral("prod-dates"));
        stock.addBatch(dates, {.quantity = 0, .uuid = QStringLiteral("batch-x")});
        WarehouseRepository repository(stock.db(), {},
                                       BatchRepository::warehouseBatchTask(nullptr));
        valueOf(repository.ensureStocked(main, dates, 4));
        valueOf(repository.appendMovement(MovementTypes::receive, dates, main, 2));
        out = QStringList{
            stock.text(QStringLiteral("SELECT group_concat(sync_uuid, ' ') FROM (SELECT sync_uuid "
                                      "FROM stock_ledger WHERE movement_type = 'opening')")),
            stock.text(QStringLiteral("SELECT sync_uuid FROM product_batches WHERE batch_number = "
                                      "'WMS-ADJ'"))};
    }
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(keys[0].at(1), deterministicUuid(QStringLiteral("batch:wmsadj:prod-dates")));
}

} // namespace
} // namespace varnek
