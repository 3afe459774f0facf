// The stock heals on a real store file: the card stock follows the ledger only for products
// whose ledger sets a starting quantity, balances follow the ledger (or a lone balance the
// card stock), missing balances are seeded in the main warehouse, and a shop with data
// always ends with one live main warehouse.
#include <gtest/gtest.h>

#include <QDateTime>

#include "core/database/open_time/open_time_sequence.h"
#include "core/database/queries/stock_heal_queries.h"
#include "core/database/schema_creation.h"
#include "platform/clock.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

const qint64 kStart = QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC).toSecsSinceEpoch();
const qint64 kOld = 1000;

class StockHealQueriesTest : public ::testing::Test
{
protected:
    void TearDown() override { QCoro::waitFor(db.close()); }

    void sql(const QString& statement, const SqlArgs& args = {})
    {
        QCoro::waitFor(db.execute(statement, args));
    }
    QVariant value(const QString& statement, const SqlArgs& args = {})
    {
        const SqlRows rows = QCoro::waitFor(db.select(statement, args));
        return rows.isEmpty() ? QVariant() : rows.rows.at(0).at(0);
    }
    qint64 product(double stock, bool byWeight = false, bool deleted = false)
    {
        sql(QStringLiteral(
                "INSERT INTO products (name, price, stock, sell_by_weight, deleted_at, updated_at) "
                "VALUES ('p', 1, ?, ?, ?, ?)"),
            {stock, byWeight ? 1 : 0, deleted ? QVariant(kOld) : QVariant(), kOld});
        return value(QStringLiteral("SELECT MAX(id) FROM products")).toLongLong();
    }
    void ledger(qint64 productId, qint64 warehouseId, const char* type, double delta)
    {
        sql(QStringLiteral("INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, "
                           "quantity_delta) "
                           "VALUES (?, ?, ?, ?)"),
            {warehouseId, productId, QString::fromLatin1(type), delta});
    }
    void balance(qint64 warehouseId, qint64 productId, double quantity)
    {
        sql(QStringLiteral(
                "INSERT INTO warehouse_balances (warehouse_id, product_id, quantity, updated_at) "
                "VALUES (?, ?, ?, ?)"),
            {warehouseId, productId, quantity, kOld});
    }
    qint64 warehouse(const QString& code, bool main, bool deleted = false)
    {
        sql(QStringLiteral(
                "INSERT INTO warehouses (code, name, is_main, deleted_at) VALUES (?, ?, ?, ?)"),
            {code, code, main ? 1 : 0, deleted ? QVariant(kOld) : QVariant()});
        return value(QStringLiteral("SELECT MAX(id) FROM warehouses")).toLongLong();
    }
    double stockOf(qint64 productId)
    {
        return value(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {productId})
            .toDouble();
    }
    QVariant quantity(qint64 warehouseId, qint64 productId)
    {
        return value(QStringLiteral("SELECT quantity FROM warehouse_balances WHERE warehouse_id = "
                                    "? AND product_id = ?"),
                     {warehouseId, productId});
    }
    qint64 balanceTime(qint64 warehouseId, qint64 productId)
    {
        return value(QStringLiteral("SELECT updated_at FROM warehouse_balances WHERE warehouse_id "
                                    "= ? AND product_id = ?"),
                     {warehouseId, productId})
            .toLongLong();
    }
    double balanceTotal()
    {
        return value(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM warehouse_balances"))
            .toDouble();
    }
    int count(const QString& table, const QString& where = QStringLiteral("1"))
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    FixedClock clock{QDateTime::fromSecsSinceEpoch(kStart, Qt::UTC)};
    ScopedClock pinned{clock};
    testing::TempFolders folders;
    AppDatabase db{QStringLiteral("stock.db"), storeSchemaHooks()};
    StockHealQueries queries{db};
};

TEST_F(StockHealQueriesTest, CardStockFollowsTheLedgerOnlyForCardDerivedProducts)
{
    struct Case
    {
        const char* what;
        bool byWeight;
        bool deleted;
        std::vector<std::pair<const char*, double>> moves; // warehouse 1, then 2 for transfers
        double stock;
        double expected;
        bool cardDerived;
    };
    const std::vector<Case> cases = {
        {"sold by weight keeps its stock",
         true,
         false,
         {{"purchase", 10}, {"sale", -2}},
         3,
         3,
         false},
        {"sales only keep the card stock", false, false, {{"sale", -2}, {"sale", -1}}, 7, 7, false},
        {"no ledger keeps the card stock", false, false, {}, 6, 6, false},
        {"purchase and sale give the sum",
         false,
         false,
         {{"purchase", 10}, {"sale", -2}},
         20,
         8,
         true},
        {"a first count may lower the figure",
         false,
         false,
         {{"sale", -3}, {"count_sync", 5}},
         9,
         2,
         true},
        {"every warehouse counts",
         false,
         false,
         {{"opening", 4}, {"transfer_in", 5}, {"initial", 1}},
         0,
         10,
         true},
        {"a deleted product is left alone", false, true, {{"purchase", 10}}, 3, 3, true},
    };
    QList<qint64> ids;
    for (const Case& c : cases) {
        const qint64 id = product(c.stock, c.byWeight, c.deleted);
        int n = 0;
        for (const auto& [type, delta] : c.moves)
            ledger(id, ++n % 2 ? 1 : 2, type, delta);
        ids << id << id; // repeats count once
    }
    const qint64 unlisted = product(50);
    ledger(unlisted, 1, "purchase", 1);
    sql(QStringLiteral("UPDATE products SET updated_at_sync = 77"));

    testing::rethrowFailure(queries.healCardStockFromLedgerFor(ids));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const qint64 id = ids.at(int(2 * i));
        EXPECT_DOUBLE_EQ(stockOf(id), cases[i].expected);
        const bool rewritten = cases[i].cardDerived && !cases[i].deleted;
        EXPECT_EQ(
            value(QStringLiteral("SELECT updated_at FROM products WHERE id = ?"), {id}).toLongLong(),
            rewritten ? kStart : kOld);
        EXPECT_EQ(QCoro::waitFor(queries.isCardDerived(id, cases[i].byWeight)),
                  cases[i].cardDerived);
        // A product that was not rewritten is not marked as changed for the sync either.
        if (!rewritten) {
            EXPECT_EQ(
                value(QStringLiteral("SELECT updated_at_sync FROM products WHERE id = ?"), {id})
                    .toLongLong(),
                77);
        }
    }
    EXPECT_DOUBLE_EQ(stockOf(unlisted), 50);
    EXPECT_EQ(value(QStringLiteral("SELECT updated_at_sync FROM products WHERE id = ?"), {unlisted})
                  .toLongLong(),
              77);
}

TEST_F(StockHealQueriesTest, CardDerivedTestTakesTheCallersWeightFlag)
{
    const qint64 id = product(1);
    ledger(id, 1, "purchase", 1);
    EXPECT_TRUE(QCoro::waitFor(queries.isCardDerived(id, false)));
    EXPECT_FALSE(QCoro::waitFor(queries.isCardDerived(id, true)));
    EXPECT_FALSE(QCoro::waitFor(queries.isCardDerived(id + 1, false)));
}

TEST_F(StockHealQueriesTest, AnEmptyListOfProductsTouchesNothing)
{
    const qint64 id = product(5);
    ledger(id, 1, "purchase", 1);
    testing::rethrowFailure(queries.healCardStockFromLedgerFor({}));
    EXPECT_DOUBLE_EQ(stockOf(id), 5);
}

TEST_F(StockHealQueriesTest, BalancesFollowTheLedgerBeyondTheTolerance)
{
    const qint64 main = warehouse(QStringLiteral("M"), true);
    const qint64 close = product(0);
    ledger(close, main, "purchase", 10);
    ledger(close, main, "sale", 0.00005);
    balance(main, close, 10);
    const qint64 off = product(0);
    ledger(off, main, "purchase", 10);
    ledger(off, main, "sale", -1);
    balance(main, off, 10);

    testing::rethrowFailure(queries.healWarehouseBalances());

    EXPECT_DOUBLE_EQ(quantity(main, close).toDouble(), 10);
    EXPECT_EQ(balanceTime(main, close), kOld);
    EXPECT_DOUBLE_EQ(quantity(main, off).toDouble(), 9);
    EXPECT_EQ(balanceTime(main, off), kStart);
}

TEST_F(StockHealQueriesTest, BalancesWithoutLedgerTakeTheCardStockOnlyWhenAlone)
{
    const qint64 main = warehouse(QStringLiteral("M"), true);
    const qint64 other = warehouse(QStringLiteral("O"), false);
    const qint64 alone = product(8);
    balance(other, alone, 3);
    const qint64 split = product(8);
    balance(main, split, 2);
    balance(other, split, 3);
    balance(main, 999, 4); // its product row is gone
    EXPECT_DOUBLE_EQ(balanceTotal(), 12);

    testing::rethrowFailure(queries.healWarehouseBalances());

    EXPECT_DOUBLE_EQ(quantity(other, alone).toDouble(), 8);
    // The card stock is the whole of the split product: giving it to each warehouse would
    // double the shop's stock, so the split stays as it was.
    EXPECT_DOUBLE_EQ(quantity(main, split).toDouble(), 2);
    EXPECT_DOUBLE_EQ(quantity(other, split).toDouble(), 3);
    EXPECT_EQ(balanceTime(main, split), kOld);
    EXPECT_DOUBLE_EQ(quantity(main, 999).toDouble(), 4);
    EXPECT_DOUBLE_EQ(balanceTotal(), 17);
}

TEST_F(StockHealQueriesTest, MissingBalancesAreSeededInTheMainWarehouse)
{
    warehouse(QStringLiteral("A"), false);
    const qint64 main = warehouse(QStringLiteral("M"), true);
    const qint64 four = product(4);
    const qint64 zero = product(0);
    const qint64 negative = product(-2);
    const qint64 deleted = product(6, false, true);
    const qint64 held = product(5);
    balance(1, held, 5);

    testing::rethrowFailure(queries.healWarehouseBalances());

    EXPECT_DOUBLE_EQ(quantity(main, four).toDouble(), 4);
    EXPECT_EQ(balanceTime(main, four), kStart);
    for (qint64 id : {zero, negative, deleted})
        EXPECT_EQ(
            count(QStringLiteral("warehouse_balances"), QStringLiteral("product_id = %1").arg(id)),
            0)
            << id;
    EXPECT_EQ(
        count(QStringLiteral("warehouse_balances"), QStringLiteral("product_id = %1").arg(held)),
        1);
    EXPECT_DOUBLE_EQ(balanceTotal(), 9);
}

TEST_F(StockHealQueriesTest, WithoutAMainWarehouseSeedingGoesToWarehouseOneWhenItExists)
{
    const qint64 four = product(4);
    testing::rethrowFailure(queries.healWarehouseBalances());
    // No warehouse at all: the stock stays on the card rather than in a warehouse nobody has.
    EXPECT_EQ(count(QStringLiteral("warehouse_balances")), 0);

    const qint64 first = warehouse(QStringLiteral("A"), false);
    ASSERT_EQ(first, 1);
    testing::rethrowFailure(queries.healWarehouseBalances());
    EXPECT_DOUBLE_EQ(quantity(1, four).toDouble(), 4);
}

// A deleted warehouse still marked main is no home for stock: the live main one takes the
// seed, and with none the stock stays on the card, even when the deleted one is number 1.
TEST_F(StockHealQueriesTest, SeedingNeverGoesToADeletedWarehouse)
{
    const qint64 deletedMain = warehouse(QStringLiteral("OLD"), true, true);
    ASSERT_EQ(deletedMain, 1);
    const qint64 four = product(4);
    testing::rethrowFailure(queries.healWarehouseBalances());
    EXPECT_EQ(count(QStringLiteral("warehouse_balances")), 0);

    const qint64 liveMain = warehouse(QStringLiteral("M"), true);
    testing::rethrowFailure(queries.healWarehouseBalances());
    EXPECT_DOUBLE_EQ(quantity(liveMain, four).toDouble(), 4);
    EXPECT_EQ(count(QStringLiteral("warehouse_balances"),
                    QStringLiteral("warehouse_id = %1").arg(deletedMain)),
              0);
}

TEST_F(StockHealQueriesTest, ASecondHealChangesNothing)
{
    const qint64 main = warehouse(QStringLiteral("M"), true);
    const qint64 a = product(3);
    ledger(a, main, "purchase", 7);
    balance(main, a, 1);
    const qint64 b = product(4);
    product(2);
    balance(main, b, 1);
    testing::rethrowFailure(queries.healWarehouseBalances());
    testing::rethrowFailure(queries.healCardStockFromLedgerFor({a, b}));
    const SqlRows before = QCoro::waitFor(
        db.select(QStringLiteral("SELECT * FROM warehouse_balances ORDER BY product_id")));
    const double stockBefore = value(QStringLiteral("SELECT SUM(stock) FROM products")).toDouble();
    EXPECT_DOUBLE_EQ(balanceTotal(), 7 + 4 + 2);
    EXPECT_DOUBLE_EQ(stockBefore, 7 + 4 + 2);

    clock.advanceMs(60'000);
    testing::rethrowFailure(queries.healWarehouseBalances());
    const SqlRows after = QCoro::waitFor(
        db.select(QStringLiteral("SELECT * FROM warehouse_balances ORDER BY product_id")));
    EXPECT_EQ(after.rows, before.rows);
}

TEST_F(StockHealQueriesTest, MainWarehouseRuleLeavesABrandNewShopAlone)
{
    testing::rethrowFailure(queries.ensureMainWarehouseRule());
    EXPECT_EQ(count(QStringLiteral("warehouses")), 0);
}

TEST_F(StockHealQueriesTest, MainWarehouseRuleCreatesTheSharedDefaultWarehouse)
{
    product(0, false, true); // deleted rows count as business data
    testing::rethrowFailure(queries.ensureMainWarehouseRule());
    const SqlRows rows = QCoro::waitFor(
        db.select(QStringLiteral("SELECT code, name, is_main, is_active, tenant_id, sync_uuid, "
                                 "created_at, deleted_at FROM warehouses")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.value(0, QStringLiteral("code")).toString(), QStringLiteral("SHOP"));
    EXPECT_EQ(rows.value(0, QStringLiteral("name")).toString(), QStringLiteral("مستودع المحل"));
    EXPECT_EQ(rows.value(0, QStringLiteral("is_main")).toInt(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("is_active")).toInt(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("tenant_id")).toString(), QStringLiteral("default"));
    EXPECT_EQ(rows.value(0, QStringLiteral("sync_uuid")).toString(),
              QStringLiteral("wh-main-default"));
    EXPECT_EQ(rows.value(0, QStringLiteral("created_at")).toLongLong(), kStart);
    EXPECT_FALSE(rows.value(0, QStringLiteral("deleted_at")).isValid());

    testing::rethrowFailure(queries.ensureMainWarehouseRule());
    EXPECT_EQ(count(QStringLiteral("warehouses")), 1);
}

TEST_F(StockHealQueriesTest, MainWarehouseRuleWithoutTheDataCheckTakesTheGivenName)
{
    MainWarehouseRuleOptions options;
    options.name = QStringLiteral("Dépôt");
    options.requireBusinessData = false;
    testing::rethrowFailure(queries.ensureMainWarehouseRule(options));
    EXPECT_EQ(value(QStringLiteral("SELECT name FROM warehouses WHERE is_main = 1")).toString(),
              QStringLiteral("Dépôt"));

    options.name = QStringLiteral("  ");
    sql(QStringLiteral("UPDATE warehouses SET deleted_at = 5"));
    sql(QStringLiteral("UPDATE warehouses SET sync_uuid = NULL"));
    testing::rethrowFailure(queries.ensureMainWarehouseRule(options));
    EXPECT_EQ(
        value(QStringLiteral("SELECT name FROM warehouses WHERE deleted_at IS NULL")).toString(),
        QStringLiteral("مستودع المحل"));
}

TEST_F(StockHealQueriesTest, MainWarehouseRulePromotesTheLowestLiveWarehouse)
{
    product(1);
    warehouse(QStringLiteral("D"), false, true);
    const qint64 low = warehouse(QStringLiteral("A"), false);
    warehouse(QStringLiteral("B"), false);
    testing::rethrowFailure(queries.ensureMainWarehouseRule());
    EXPECT_EQ(count(QStringLiteral("warehouses")), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(id) FROM warehouses WHERE is_main = 1"))
                  .toString(),
              QString::number(low));
}

TEST_F(StockHealQueriesTest, MainWarehouseRuleFitsTheOpeningHook)
{
    product(1);
    open_time::OpenTimeOptions options;
    options.ensureMainWarehouseRule = [](SqlConnection& c) {
        StockHealQueries::ensureMainWarehouseRule(c);
    };
    testing::rethrowFailure(
        db.write([&options](SqlConnection& c) { options.ensureMainWarehouseRule(c); }));
    EXPECT_EQ(count(QStringLiteral("warehouses"), QStringLiteral("is_main = 1 AND code = 'SHOP'")),
              1);
}

TEST_F(StockHealQueriesTest, HealsWakeTheWatchersOfWhatTheyTouch)
{
    const qint64 id = product(4);
    ledger(id, 1, "purchase", 2);
    QSet<QString> woken;
    QObject::connect(&db, &AppDatabase::tablesChanged,
                     [&woken](const QSet<QString>& tables) { woken += tables; });

    testing::rethrowFailure(queries.healCardStockFromLedgerFor({id}));
    EXPECT_EQ(woken, QSet<QString>{QStringLiteral("products")});
    woken.clear();
    testing::rethrowFailure(queries.healWarehouseBalances());
    EXPECT_EQ(woken,
              (QSet<QString>{QStringLiteral("products"), QStringLiteral("warehouse_balances")}));
    woken.clear();
    testing::rethrowFailure(queries.ensureMainWarehouseRule());
    EXPECT_EQ(woken, QSet<QString>{QStringLiteral("warehouses")});
}

} // namespace
} // namespace varnek
