// Product rows, lite rows without image blobs, the till's list per warehouse, the product
// writes with their sync stamps and tombstones, and the price levels: on a real store file.
#include <gtest/gtest.h>

#include <QDateTime>

#include "core/database/queries/product_queries.h"
#include "core/database/schema_creation.h"
#include "core/database/table_ops.h"
#include "core/database/tables/stock_ledger_table.h"
#include "core/database/tables/warehouse_balances_table.h"
#include "platform/clock.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

using Negative = PosListOptions::NegativeStock;

class ProductQueriesTest : public ::testing::Test
{
protected:
    void TearDown() override { QCoro::waitFor(db.close()); }

    // Products are made one second apart, so "newest first" is the reverse of making order.
    qint64 product(const QString& name, double stock = 0.0,
                   const std::function<void(ProductsCompanion&)>& adjust = {})
    {
        ProductsCompanion p = ProductsCompanion::insert(name, 10.0);
        p.stock = stock;
        p.createdAt = qint64(1700000000) + m_made++;
        if (adjust)
            adjust(p);
        return QCoro::waitFor(db.write([p](SqlConnection& c) { return insertRow(c, p); },
                                       {QStringLiteral("products")}));
    }
    void balance(qint64 warehouse, qint64 productId, double quantity)
    {
        QCoro::waitFor(db.write(
            [=](SqlConnection& c) {
                WarehouseBalancesCompanion b;
                b.warehouseId = warehouse;
                b.productId = productId;
                b.quantity = quantity;
                insertRow(c, b);
            },
            {QStringLiteral("warehouse_balances")}));
    }
    void ledger(qint64 warehouse, qint64 productId, double delta)
    {
        QCoro::waitFor(db.write(
            [=](SqlConnection& c) {
                insertRow(c, StockLedgerCompanion::insert(warehouse, productId,
                                                          QStringLiteral("sale"), delta));
            },
            {QStringLiteral("stock_ledger")}));
    }
    QVariantList rowOf(const QString& sql, const SqlArgs& args = {})
    {
        const SqlRows rows = QCoro::waitFor(db.select(sql, args));
        return rows.isEmpty() ? QVariantList{} : rows.rows.at(0);
    }

    testing::TempFolders folders;
    FixedClock clock{QDateTime::fromSecsSinceEpoch(1750000000)};
    ScopedClock pinned{clock};
    AppDatabase db{QStringLiteral("products.db"), storeSchemaHooks()};
    ProductQueries queries{db};

private:
    int m_made = 0;
};

QStringList namesWithStock(const ProductList& products)
{
    QStringList out;
    for (const Product& p : products)
        out.append(QStringLiteral("%1=%2").arg(p.name).arg(p.stock));
    return out;
}

QStringList names(const ProductList& products)
{
    QStringList out;
    for (const Product& p : products)
        out.append(p.name);
    return out;
}

TEST_F(ProductQueriesTest, TillListFollowsTheDevicesWarehouse)
{
    product(QStringLiteral("Never tracked"), 3);
    const qint64 trace = product(QStringLiteral("Trace"), 4);
    balance(1, trace, 0.00005);
    const qint64 traceMoved = product(QStringLiteral("Trace moved"), 4);
    balance(1, traceMoved, 0.00005);
    ledger(1, traceMoved, -1);
    const qint64 elsewhere = product(QStringLiteral("Other warehouse"), 4,
                                     [](auto& p) { p.warehouseId = std::optional<qint64>(2); });
    balance(1, elsewhere, 10);
    ledger(1, elsewhere, 10);
    const qint64 negative = product(QStringLiteral("Negative"), 8);
    balance(1, negative, -3);
    ledger(1, negative, -3);
    const qint64 zero = product(QStringLiteral("Sold out"), 8);
    balance(1, zero, 0);
    ledger(1, zero, -8);
    const qint64 stocked = product(QStringLiteral("Stocked"), 99);
    balance(1, stocked, 7);
    const qint64 onlyTwo = product(QStringLiteral("Only in two"), 6);
    balance(2, onlyTwo, 5);
    ledger(2, onlyTwo, 5);
    product(QStringLiteral("Own one"), 2,
            [](auto& p) { p.warehouseId = std::optional<qint64>(1); });
    const qint64 justAbove = product(QStringLiteral("Just above"), 1);
    balance(1, justAbove, 0.0002);
    const qint64 hidden = product(QStringLiteral("Hidden"), 5,
                                  [](auto& p) { p.visibleInPos = false; });
    balance(1, hidden, 5);
    product(QStringLiteral("Deleted"), 5,
            [](auto& p) { p.deletedAt = std::optional<qint64>(1700000000); });

    const struct
    {
        const char* label;
        PosListOptions options;
        QStringList expected; // newest first, with the stock shown
    } cases[] = {
        {"no warehouse: every live product shown in the till, own stock",
         {Negative::Refused, std::nullopt},
         {"Just above=1", "Own one=2", "Only in two=6", "Stocked=99", "Sold out=8", "Negative=8",
          "Other warehouse=4", "Trace moved=4", "Trace=4", "Never tracked=3"}},
        {"no warehouse ignores the negative-stock flag",
         {Negative::Allowed, std::nullopt},
         {"Just above=1", "Own one=2", "Only in two=6", "Stocked=99", "Sold out=8", "Negative=8",
          "Other warehouse=4", "Trace moved=4", "Trace=4", "Never tracked=3"}},
        {"warehouse 1, stock only; a product of warehouse 2 stays out whatever its stock here",
         {Negative::Refused, 1},
         {"Just above=0.0002", "Own one=2", "Stocked=7", "Never tracked=3"}},
        {"warehouse 1, negative stock: products that moved there stay with their balance",
         {Negative::Allowed, 1},
         {"Just above=0.0002", "Own one=2", "Stocked=7", "Sold out=0", "Negative=-3",
          "Trace moved=5e-05", "Never tracked=3"}},
        {"warehouse 2: tracked products without a balance there are out",
         {Negative::Refused, 2},
         {"Only in two=5", "Never tracked=3"}},
        {"warehouse 2, negative stock: only ledger rows of warehouse 2 count",
         {Negative::Allowed, 2},
         {"Only in two=5", "Never tracked=3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ProductList list = QCoro::waitFor(queries.getPosProductsLite(c.options));
        EXPECT_EQ(namesWithStock(list), c.expected);
        for (const Product& p : list)
            EXPECT_FALSE(p.imageBytes || p.originalImageBytes);
    }
    EXPECT_EQ(names(QCoro::waitFor(queries.getPosProducts())),
              names(QCoro::waitFor(queries.getPosProductsLite())));
}

TEST_F(ProductQueriesTest, TillListWatchWakesForTheTablesItReads)
{
    const qint64 tracked = product(QStringLiteral("Tracked"), 1);
    balance(1, tracked, 0);
    const PosListOptions strict{Negative::Refused, 1};
    const PosListOptions lenient{Negative::Allowed, 1};
    EXPECT_EQ(ProductQueries::posListTables({}), QStringList{QStringLiteral("products")});
    EXPECT_EQ(ProductQueries::posListTables(strict),
              (QStringList{QStringLiteral("products"), QStringLiteral("warehouse_balances")}));
    EXPECT_EQ(ProductQueries::posListTables(lenient),
              (QStringList{QStringLiteral("products"), QStringLiteral("warehouse_balances"),
                           QStringLiteral("stock_ledger")}));

    std::vector<QStringList> strictSeen;
    std::vector<QStringList> lenientSeen;
    auto strictWatch = queries.watchPosProductsLite(strict)(StreamListener<ProductList>{
        [&](ProductList l) { strictSeen.push_back(namesWithStock(l)); }});
    auto lenientWatch = queries.watchPosProductsLite(lenient)(StreamListener<ProductList>{
        [&](ProductList l) { lenientSeen.push_back(namesWithStock(l)); }});
    ASSERT_TRUE(
        testing::waitUntil([&] { return strictSeen.size() == 1 && lenientSeen.size() == 1; }));
    EXPECT_TRUE(strictSeen[0].isEmpty());
    EXPECT_TRUE(lenientSeen[0].isEmpty());

    // A first movement in the warehouse: only the list that reads the ledger changes.
    ledger(1, tracked, 0);
    ASSERT_TRUE(testing::waitUntil([&] { return lenientSeen.size() == 2; }));
    EXPECT_EQ(lenientSeen[1], QStringList{QStringLiteral("Tracked=0")});

    QCoro::waitFor(db.execute(
        QStringLiteral("UPDATE warehouse_balances SET quantity = 2 WHERE product_id = ?"),
        {tracked}, {QStringLiteral("warehouse_balances")}));
    ASSERT_TRUE(
        testing::waitUntil([&] { return strictSeen.size() >= 2 && lenientSeen.size() >= 3; }));
    EXPECT_EQ(strictSeen.back(), QStringList{QStringLiteral("Tracked=2")});
    EXPECT_EQ(lenientSeen.back(), QStringList{QStringLiteral("Tracked=2")});
    strictWatch->cancel();
    lenientWatch->cancel();
}

TEST_F(ProductQueriesTest, LiteRowsNeverCarryImageBytes)
{
    const QByteArray png("\x89PNG-bytes", 10);
    const qint64 pictured = product(QStringLiteral("Pictured"), 1, [&](auto& p) {
        p.imageBytes = std::optional<QByteArray>(png);
        p.originalImageBytes = std::optional<QByteArray>(QByteArray("original"));
        p.imageHash = std::optional<QString>(QStringLiteral("h1"));
        p.description = std::optional<QString>(QStringLiteral("with a picture"));
    });
    const qint64 plain = product(QStringLiteral("Plain"));
    const qint64 gone = product(QStringLiteral("Gone"), 1, [&](auto& p) {
        p.imageBytes = std::optional<QByteArray>(png);
        p.deletedAt = std::optional<qint64>(1700000000);
    });

    const ProductList full = QCoro::waitFor(queries.getAllProducts());
    ASSERT_EQ(names(full), (QStringList{QStringLiteral("Plain"), QStringLiteral("Pictured")}));
    EXPECT_EQ(full[1].imageBytes, std::optional<QByteArray>(png));

    for (const ProductList& lite : {QCoro::waitFor(queries.getAllProductsLite()),
                                    QCoro::waitFor(queries.getAllProductsForSync())}) {
        ASSERT_EQ(names(lite), names(full));
        Product expected = full[1];
        expected.imageBytes.reset();
        expected.originalImageBytes.reset();
        // Every other field comes through.
        EXPECT_EQ(lite[1], expected);
        EXPECT_EQ(lite[1].imageHash, std::optional<QString>(QStringLiteral("h1")));
    }

    // By id: deleted rows too; lite ones drop ids of 0 and below and repeats.
    EXPECT_EQ(QCoro::waitFor(queries.getProductById(gone))->name, QStringLiteral("Gone"));
    EXPECT_FALSE(QCoro::waitFor(queries.getProductById(9999)).has_value());
    const ProductList byIds = QCoro::waitFor(queries.getProductsByIds({pictured, gone, 9999}));
    ASSERT_EQ(byIds.size(), 2u);
    for (const Product& p : byIds)
        EXPECT_EQ(p.imageBytes, std::optional<QByteArray>(png));
    EXPECT_TRUE(QCoro::waitFor(queries.getProductsByIds({})).empty());
    const ProductList liteByIds = QCoro::waitFor(
        queries.getProductsLiteByIds({gone, 0, -4, gone, plain}));
    ASSERT_EQ(liteByIds.size(), 2u);
    for (const Product& p : liteByIds)
        EXPECT_FALSE(p.imageBytes.has_value());
    EXPECT_TRUE(QCoro::waitFor(queries.getProductsLiteByIds({0, -1, -7})).empty());
    EXPECT_TRUE(QCoro::waitFor(queries.getProductsLiteByIds({})).empty());

    // One image on demand, deleted or not; nothing for a missing image or product.
    EXPECT_EQ(QCoro::waitFor(queries.getProductImageBytesById(pictured)),
              std::optional<QByteArray>(png));
    EXPECT_EQ(QCoro::waitFor(queries.getProductImageBytesById(gone)),
              std::optional<QByteArray>(png));
    EXPECT_FALSE(QCoro::waitFor(queries.getProductImageBytesById(plain)).has_value());
    EXPECT_FALSE(QCoro::waitFor(queries.getProductImageBytesById(9999)).has_value());

    // The thumbnails learn which live products carry an image, and follow changes.
    std::vector<QSet<qint64>> seen;
    auto watch = queries.watchInlineImageIds()(
        StreamListener<QSet<qint64>>{[&](QSet<qint64> ids) { seen.push_back(std::move(ids)); }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], QSet<qint64>{pictured});
    QCoro::waitFor(
        db.execute(QStringLiteral("UPDATE products SET image_bytes = x'01' WHERE id = ?"), {plain},
                   {QStringLiteral("products")}));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], (QSet<qint64>{pictured, plain}));
    watch->cancel();
}

TEST_F(ProductQueriesTest, ManyIdsAreReadInSlices)
{
    QList<qint64> ids;
    QCoro::waitFor(db.write(
        [&ids](SqlConnection& c) {
            for (int i = 0; i < 1203; ++i)
                ids.append(
                    insertRow(c, ProductsCompanion::insert(QStringLiteral("P%1").arg(i), 1.0)));
        },
        {QStringLiteral("products")}));
    EXPECT_EQ(QCoro::waitFor(queries.getProductsByIds(ids)).size(), 1203u);
    // A repeat that lands in another slice is still one product.
    EXPECT_EQ(QCoro::waitFor(queries.getProductsByIds(ids + ids)).size(), 1203u);
    EXPECT_EQ(QCoro::waitFor(queries.getProductsLiteByIds(ids + ids)).size(), 1203u);
}

TEST_F(ProductQueriesTest, WritesStampSyncTimeAndKeepWhatTheyDoNotCarry)
{
    std::vector<ProductList> seen;
    auto watch = queries.watchProducts()(
        StreamListener<ProductList>{[&](ProductList l) { seen.push_back(l); }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));

    ProductsCompanion values = ProductsCompanion::insert(QStringLiteral("Tea"), 12.5);
    values.available = false;
    values.trackInventory = true;
    values.createdAt = qint64(1600000000);
    values.updatedAtSync = std::optional<qint64>(1); // always overwritten by the write's own time
    // With its UUID given, the store's stamping triggers leave the row alone, so the time
    // seen is the write's own (they would stamp SQLite's clock, not the pinned one).
    values.syncUuid = std::optional<QString>(
        QStringLiteral("6f1c1a52-7a1e-4c1e-9f3a-2b5d8e0c4a11"));
    const qint64 id = QCoro::waitFor(queries.addProduct(values));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
    Product stored = *QCoro::waitFor(queries.getProductById(id));
    EXPECT_EQ(stored.updatedAtSync, std::optional<qint64>(1750000000));

    clock.advanceMs(60000);
    ProductsCompanion change = ProductsCompanion::insert(QStringLiteral("Green tea"), 14.0);
    change.id = id;
    change.description = std::optional<QString>();
    EXPECT_TRUE(QCoro::waitFor(queries.updateProduct(change)));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 3; }));
    const Product updated = *QCoro::waitFor(queries.getProductById(id));
    EXPECT_EQ(updated.name, QStringLiteral("Green tea"));
    EXPECT_EQ(updated.price, 14.0);
    EXPECT_FALSE(updated.available);
    EXPECT_TRUE(updated.trackInventory);
    EXPECT_EQ(updated.createdAt, 1600000000);
    EXPECT_EQ(updated.updatedAtSync, std::optional<qint64>(1750000060));
    EXPECT_EQ(updated.syncUuid, stored.syncUuid);

    // A replace without a required column never reaches SQL; one for a missing row changes nothing.
    ProductsCompanion nameless;
    nameless.id = id;
    nameless.price = 1.0;
    EXPECT_FALSE(testing::errorOf(queries.updateProduct(nameless)).isEmpty());
    EXPECT_EQ(QCoro::waitFor(queries.getProductById(id))->name, QStringLiteral("Green tea"));
    ProductsCompanion ghost = ProductsCompanion::insert(QStringLiteral("Ghost"), 1.0);
    ghost.id = qint64(9999);
    EXPECT_FALSE(QCoro::waitFor(queries.updateProduct(ghost)));
    EXPECT_FALSE(testing::errorOf(queries.addProduct(ProductsCompanion{})).isEmpty());
    watch->cancel();
}

TEST_F(ProductQueriesTest, DeleteIsSoftAndQueuesTheTombstone)
{
    const qint64 id = product(QStringLiteral("Old"));
    const qint64 kept = product(QStringLiteral("Kept"));
    const QString uuid =
        rowOf(QStringLiteral("SELECT sync_uuid FROM products WHERE id = ?"), {id}).at(0).toString();
    ASSERT_FALSE(uuid.isEmpty());

    std::vector<QStringList> seen;
    auto watch = queries.watchProductsLite()(
        StreamListener<ProductList>{[&](ProductList l) { seen.push_back(names(l)); }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));

    clock.advanceMs(5000);
    EXPECT_EQ(QCoro::waitFor(queries.deleteProduct(id)), 1);
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], QStringList{QStringLiteral("Kept")});
    const QVariantList stamps = rowOf(
        QStringLiteral("SELECT deleted_at, updated_at_sync, updated_at FROM products WHERE id = ?"),
        {id});
    ASSERT_EQ(stamps.size(), 3);
    for (const QVariant& stamp : stamps)
        EXPECT_EQ(stamp.toLongLong(), 1750000005);
    EXPECT_EQ(rowOf(QStringLiteral("SELECT table_name, sync_uuid FROM vn_pending_tombstones")),
              (QVariantList{QStringLiteral("products"), uuid}));
    EXPECT_EQ(QCoro::waitFor(queries.getProductById(id))->deletedAt,
              std::optional<qint64>(1750000005));

    // Deleting again stamps again; the queue keeps its one entry.
    EXPECT_EQ(QCoro::waitFor(queries.deleteProduct(id)), 1);
    EXPECT_EQ(rowOf(QStringLiteral("SELECT COUNT(*) FROM vn_pending_tombstones")).at(0).toInt(), 1);
    EXPECT_EQ(QCoro::waitFor(queries.deleteProduct(9999)), 0);
    EXPECT_EQ(rowOf(QStringLiteral("SELECT COUNT(*) FROM vn_pending_tombstones")).at(0).toInt(), 1);
    EXPECT_FALSE(QCoro::waitFor(queries.getProductById(kept))->deletedAt.has_value());
    watch->cancel();
}

TEST(ProductQueriesPriceLevelsTest, LevelsNormaliseAndPricesFallBackToNormal)
{
    const struct
    {
        std::optional<QString> level;
        const char* normalized;
    } levels[] = {
        {QStringLiteral(" Wholesale "), "wholesale"},
        {QStringLiteral("SEMI_WHOLESALE\n"), "semi_wholesale"},
        {QStringLiteral("normal"), "normal"},
        {QStringLiteral("retail"), "normal"},
        {QStringLiteral("semi wholesale"), "normal"},
        {QString(), "normal"},
        {std::nullopt, "normal"},
    };
    for (const auto& c : levels)
        EXPECT_EQ(PriceLevels::normalize(c.level), QLatin1String(c.normalized))
            << c.level.value_or(QStringLiteral("<none>")).toStdString();

    Product full;
    full.price = 10;
    full.semiWholesalePrice = 9;
    full.wholesalePrice = 8;
    Product onlyWholesale;
    onlyWholesale.price = 10;
    onlyWholesale.wholesalePrice = 7;
    Product normalOnly;
    normalOnly.price = 10;
    const struct
    {
        const Product* product;
        std::optional<QString> level;
        double price;
    } prices[] = {
        {&full, QStringLiteral("semi_wholesale"), 9},
        {&full, QStringLiteral(" WHOLESALE"), 8},
        {&full, QStringLiteral("retail"), 10},
        {&full, std::nullopt, 10},
        // A missing semi-wholesale price falls back to the normal one, never to wholesale.
        {&onlyWholesale, QStringLiteral("semi_wholesale"), 10},
        {&onlyWholesale, QStringLiteral("wholesale"), 7},
        {&normalOnly, QStringLiteral("wholesale"), 10},
        {&normalOnly, QStringLiteral("semi_wholesale"), 10},
    };
    for (const auto& c : prices)
        EXPECT_EQ(priceForLevel(*c.product, c.level), c.price)
            << c.level.value_or(QStringLiteral("<none>")).toStdString();
}

} // namespace
} // namespace varnek
