// Finding the product behind a scanned code or a scale label, extra barcodes, and products
// that share a barcode with different stock: on a whole store schema.
#include <gtest/gtest.h>

#include "core/database/queries/product_lookup_queries.h"
#include "core/database/schema_creation.h"
#include "core/database/table_ops.h"
#include "platform/clock.h"
#include "support/scratch_database.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

using Q = ProductLookupQueries;

struct Catalogue
{
    testing::ScratchDatabase scratch;
    SqlConnection& c = scratch.connection();

    Catalogue() { createStoreSchema(c); }

    qint64 product(const QString& name, std::optional<QString> barcode, bool deleted = false,
                   std::optional<qint64> id = std::nullopt)
    {
        ProductsCompanion p = ProductsCompanion::insert(name, 10.0);
        p.barcode = std::move(barcode);
        if (id)
            p.id = *id;
        if (deleted)
            p.deletedAt = std::optional<qint64>(1700000000);
        return insertRow(c, p);
    }
    qint64 extra(qint64 productId, const QString& barcode, bool deleted = false)
    {
        ProductBarcodesCompanion b = ProductBarcodesCompanion::insert(productId, barcode);
        if (deleted)
            b.deletedAt = std::optional<qint64>(1700000000);
        return insertRow(c, b);
    }
};

QString nameOf(const std::optional<Product>& product)
{
    return product ? product->name : QStringLiteral("<none>");
}

TEST(ProductLookupQueriesTest, BarcodeScansFindTheRightProduct)
{
    Catalogue cat;
    const qint64 milk = cat.product(QStringLiteral("Lait"), QStringLiteral("7612345678900"));
    cat.product(QStringLiteral("Eau"), QStringLiteral("4006381333931"));
    cat.product(QStringLiteral("Eau zero"), QStringLiteral("0400638133393"));
    cat.product(QStringLiteral("The"), QStringLiteral("590123412345"));
    cat.product(QStringLiteral("Riz"), QStringLiteral("0123456789012"));
    const qint64 bread = cat.product(QStringLiteral("Pain"), QStringLiteral("12345"));
    cat.product(QStringLiteral("Beurre"), QStringLiteral("054321"));
    cat.product(QStringLiteral("Zeros"), QStringLiteral("00"));
    cat.product(QStringLiteral("Ancien"), QStringLiteral("DEL-1"), /*deleted=*/true);
    cat.product(QStringLiteral("Double ancien"), QStringLiteral("DUP-1"), /*deleted=*/true);
    cat.product(QStringLiteral("Double A"), QStringLiteral("DUP-1"));
    cat.product(QStringLiteral("Double B"), QStringLiteral("DUP-1"));
    const qint64 main = cat.product(QStringLiteral("Principal"), QStringLiteral("SAME"));
    const qint64 other = cat.product(QStringLiteral("Autre"), QStringLiteral("AUTRE-1"));
    const qint64 gone = cat.product(QStringLiteral("Retire"), QStringLiteral("RET-1"),
                                    /*deleted=*/true);
    cat.product(QStringLiteral("Cinq"), QStringLiteral("555"));
    (void)main;
    cat.extra(milk, QStringLiteral("EXTRA-1"));
    cat.extra(other, QStringLiteral("SAME"));
    cat.extra(bread, QStringLiteral("777"));
    cat.extra(gone, QStringLiteral("EXTRA-DEL"));
    cat.extra(milk, QStringLiteral("EXTRA-GONE"), /*deleted=*/true);
    cat.extra(gone, QStringLiteral("0555"));
    cat.extra(other, QStringLiteral("0555"));

    struct Case
    {
        const char* scan;
        const char* expected;
    };
    const Case cases[] = {
        {"7612345678900", "Lait"},
        {" 7612345678900\r\n", "Lait"},
        {"\t7612345678900 ", "Lait"},
        {"7612345\r\n678900", "Lait"},
        {"", "<none>"},
        {"   ", "<none>"},
        {"\r\n", "<none>"},
        {" \t\r\n ", "<none>"},
        // 12 digits: the EAN-13 form first, then the leading-zero form.
        {"400638133393", "Eau"},
        {"123456789012", "Riz"},
        // 13 digits: also its first 12.
        {"5901234123457", "The"},
        {"4006381333931", "Eau"},
        // Leading zeros are dropped, or one is added.
        {"012345", "Pain"},
        {"0012345", "Pain"},
        {"54321", "Beurre"},
        {"0054321", "<none>"},
        {"0", "Zeros"},
        {"000", "<none>"},
        // Extra barcodes, also through a variant.
        {"EXTRA-1", "Lait"},
        {"0777", "Pain"},
        {"extra-1", "<none>"},
        {"SAME", "Principal"},
        // Deleted rows never match, and an extra barcode counts only on a live product: an
        // older row of a deleted product neither answers nor hides the live product's.
        {"DEL-1", "<none>"},
        {"RET-1", "<none>"},
        {"EXTRA-DEL", "<none>"},
        {"EXTRA-GONE", "<none>"},
        {"0555", "Autre"},
        // Two live products with one barcode: the lower id.
        {"DUP-1", "Double A"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.scan);
        EXPECT_EQ(nameOf(Q::getProductByBarcode(cat.c, QString::fromUtf8(tc.scan))),
                  QString::fromUtf8(tc.expected));
    }

    // A scan equal to a product's row id is not that product.
    EXPECT_EQ(nameOf(Q::getProductByBarcode(cat.c, QString::number(milk))),
              QStringLiteral("<none>"));
}

TEST(ProductLookupQueriesTest, BarcodeVariantsFollowLengthThenLeadingZeros)
{
    struct Case
    {
        const char* code;
        QStringList variants;
    };
    const Case cases[] = {
        {"400638133393", {QStringLiteral("4006381333931"), QStringLiteral("0400638133393")}},
        {"4006381333931", {QStringLiteral("400638133393"), QStringLiteral("04006381333931")}},
        {"012345678905", {QStringLiteral("0123456789050"), QStringLiteral("12345678905")}},
        {"00012345", {QStringLiteral("12345")}},
        {"12345", {QStringLiteral("012345")}},
        {"0", {QStringLiteral("00")}},
        {"000", {}},
        {"12345678901a", {QStringLiteral("012345678901a")}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.code);
        EXPECT_EQ(Q::barcodeVariants(QString::fromUtf8(tc.code)), tc.variants);
    }
}

TEST(ProductLookupQueriesTest, ScaleCodesFindByBarcodePaddedOrExtraButNeverById)
{
    Catalogue cat;
    cat.product(QStringLiteral("Pommes"), QStringLiteral("PM"), false, 42);
    cat.product(QStringLiteral("Poires"), QStringLiteral("2001"));
    cat.product(QStringLiteral("Olives"), QStringLiteral("0007"));
    cat.product(QStringLiteral("Dattes"), QStringLiteral("000042"));
    cat.product(QStringLiteral("Figues"), QStringLiteral("00042"));
    cat.product(QStringLiteral("Ancien"), QStringLiteral("123"), /*deleted=*/true);
    const qint64 cheese = cat.product(QStringLiteral("Fromage"), std::nullopt);
    const qint64 gone = cat.product(QStringLiteral("Retire"), std::nullopt, /*deleted=*/true);
    cat.extra(cheese, QStringLiteral("881"));
    cat.extra(gone, QStringLiteral("882"));
    cat.extra(cheese, QStringLiteral("883"), /*deleted=*/true);
    cat.extra(gone, QStringLiteral("884"));
    cat.extra(cheese, QStringLiteral("884"));

    struct Case
    {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"2001", "Poires"},
        {" 2001\r\n", "Poires"},
        {"7", "Olives"},
        {"007", "Olives"},
        {"00042", "Figues"},
        {"0042", "Dattes"},
        {"881", "Fromage"},
        {"882", "<none>"},
        {"883", "<none>"},
        {"884", "Fromage"},
        {"123", "<none>"},
        {"", "<none>"},
        {"  ", "<none>"},
        // 42 is the row id of Pommes, and no barcode: a label never picks a row by id.
        {"42", "Dattes"},
        {"000043", "<none>"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.code);
        EXPECT_EQ(nameOf(Q::getProductByScaleCode(cat.c, QString::fromUtf8(tc.code))),
                  QString::fromUtf8(tc.expected));
    }
    EXPECT_EQ(nameOf(Q::getProductByScaleCode(cat.c, QString::number(cheese))),
              QStringLiteral("<none>"));
}

TEST(ProductLookupQueriesTest, ScaleLookupTellsEachStep)
{
    Catalogue cat;
    cat.product(QStringLiteral("Pommes"), QStringLiteral("PM"), false, 43);
    cat.product(QStringLiteral("Dattes"), QStringLiteral("000042"), false, 7);
    const qint64 cheese = cat.product(QStringLiteral("Fromage"), std::nullopt, false, 9);
    // The same extra barcode on a deleted product, older: not a row the label can use.
    const qint64 gone = cat.product(QStringLiteral("Retire"), std::nullopt, true, 11);
    cat.extra(gone, QStringLiteral("PX-9"));
    cat.extra(cheese, QStringLiteral("PX-9"));

    struct Case
    {
        const char* code;
        QStringList lines;
    };
    const Case cases[] = {
        {" ",
         {QStringLiteral("scale product code to resolve: \"\""),
          QStringLiteral("empty code -> not found")}},
        {"PM",
         {QStringLiteral("scale product code to resolve: \"PM\""),
          QStringLiteral("query products.barcode == \"PM\" -> 1 row(s)"),
          QStringLiteral("MATCH by barcode -> product #43 \"Pommes\"")}},
        {"42",
         {QStringLiteral("scale product code to resolve: \"42\""),
          QStringLiteral("query products.barcode == \"42\" -> 0 row(s)"),
          QStringLiteral("query products.barcode in {0042, 00042, 000042} -> 1 row(s)"),
          QStringLiteral("MATCH by padded barcode -> product #7 \"Dattes\"")}},
        {"PX-9",
         {QStringLiteral("scale product code to resolve: \"PX-9\""),
          QStringLiteral("query products.barcode == \"PX-9\" -> 0 row(s)"),
          QStringLiteral("query products.barcode in {0PX-9, 00PX-9} -> 0 row(s)"),
          QStringLiteral("query productBarcodes.barcode == \"PX-9\" -> 1 row(s)"),
          QStringLiteral("MATCH by extra barcode -> product #9 \"Fromage\"")}},
        // The row id 43 of Pommes is not a barcode: no match, and the fix to make.
        {"43",
         {QStringLiteral("scale product code to resolve: \"43\""),
          QStringLiteral("query products.barcode == \"43\" -> 0 row(s)"),
          QStringLiteral("query products.barcode in {0043, 00043, 000043} -> 0 row(s)"),
          QStringLiteral("query productBarcodes.barcode == \"43\" -> 0 row(s)"),
          QStringLiteral("NO MATCH for \"43\". Fix: set this product barcode to \"43\".")}},
        {"1234567",
         {QStringLiteral("scale product code to resolve: \"1234567\""),
          QStringLiteral("query products.barcode == \"1234567\" -> 0 row(s)"),
          QStringLiteral("query productBarcodes.barcode == \"1234567\" -> 0 row(s)"),
          QStringLiteral(
              "NO MATCH for \"1234567\". Fix: set this product barcode to \"1234567\".")}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.code);
        QStringList lines;
        Q::getProductByScaleCode(cat.c, QString::fromUtf8(tc.code),
                                 [&](const QString& line) { lines.append(line); });
        EXPECT_EQ(lines, tc.lines);
    }
}

TEST(ProductLookupQueriesTest, StockConflictsListOnlyGroupsWhoseOtherRowsDisagree)
{
    Catalogue cat;
    struct Row
    {
        const char* barcode;
        double stock;
        const char* uuid; // nullptr: none
        bool deleted;
    };
    const Row rows[] = {
        {"  1234567 ", 0, "a1", false}, {"1234567", 5, "a2", false}, // first holds 0: conflict
        {"7654321", 5, "b1", false},    {"7654321", 0, "b2", false}, // others hold 0: none
        {"12345", 1, "c1", false},      {"12345", 2, "c2", false},   // too short
        {"5555555", 3, nullptr, false}, {"5555555", 4, "z", false},  // uuid first: 4 then 3
        {"9999999", 1, "d1", false},    {"9999999", 2, "d2", true},  // deleted
        {"8888888", 2, "e1", false},    {"8888888", 2, "e2", false}, // equal
    };
    std::vector<qint64> ids;
    for (const Row& r : rows) {
        ProductsCompanion p = ProductsCompanion::insert(QStringLiteral("P%1").arg(ids.size()), 1.0);
        p.barcode = std::optional<QString>(QString::fromUtf8(r.barcode));
        p.stock = r.stock;
        if (r.deleted)
            p.deletedAt = std::optional<qint64>(1700000000);
        const qint64 id = insertRow(cat.c, p);
        cat.c.execute(QStringLiteral("UPDATE products SET sync_uuid = ? WHERE id = ?"),
                      {r.uuid ? QVariant(QString::fromUtf8(r.uuid)) : QVariant(), id});
        ids.push_back(id);
    }
    const auto conflicts = Q::barcodeStockConflicts(cat.c);
    const std::vector<BarcodeStockConflict> expected = {
        {QStringLiteral("1234567"),
         {{ids[0], QStringLiteral("P0"), 0.0}, {ids[1], QStringLiteral("P1"), 5.0}}},
        {QStringLiteral("5555555"),
         {{ids[7], QStringLiteral("P7"), 4.0}, {ids[6], QStringLiteral("P6"), 3.0}}},
    };
    EXPECT_EQ(conflicts, expected);
}

TEST(ProductLookupQueriesTest, HandleWritesExtraBarcodesAndWakesTheirWatch)
{
    testing::TempFolders folders;
    FixedClock clock(QDateTime::fromSecsSinceEpoch(1750000000));
    ScopedClock pinned(clock);
    AppDatabase db(QString(), storeSchemaHooks());
    ProductLookupQueries queries(db);

    const auto [milk, tea] = QCoro::waitFor(db.write([](SqlConnection& c) {
        const qint64 m = insertRow(c, ProductsCompanion::insert(QStringLiteral("Lait"), 9.0));
        const qint64 t = insertRow(c, ProductsCompanion::insert(QStringLiteral("The"), 12.0));
        return std::make_pair(m, t);
    }));

    std::vector<ExtraBarcodeMap> seen;
    auto watch = queries.watchAllExtraBarcodes(StreamListener<ExtraBarcodeMap>{
        [&](ExtraBarcodeMap map) { seen.push_back(std::move(map)); }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen[0].isEmpty());

    // Extra barcodes come oldest first; empty ones stay out of the map.
    const auto [first, second] = QCoro::waitFor(db.write(
        [milk = milk, tea = tea](SqlConnection& c) {
            ProductBarcodesCompanion late = ProductBarcodesCompanion::insert(milk,
                                                                             QStringLiteral("M-2"));
            late.createdAt = qint64(1750000100);
            const qint64 l = insertRow(c, late);
            ProductBarcodesCompanion early = ProductBarcodesCompanion::insert(
                milk, QStringLiteral("M-1"));
            early.createdAt = qint64(1750000000);
            const qint64 e = insertRow(c, early);
            insertRow(c, ProductBarcodesCompanion::insert(tea, QStringLiteral("T-1")));
            return std::make_pair(e, l);
        },
        {QStringLiteral("product_barcodes")}));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1].value(tea), QStringList{QStringLiteral("T-1")});
    EXPECT_EQ(seen[1].value(milk).size(), 2);

    auto barcodes = QCoro::waitFor(queries.getBarcodesForProduct(milk));
    ASSERT_EQ(barcodes.size(), 2u);
    EXPECT_EQ(barcodes[0].id, first);
    EXPECT_EQ(barcodes[1].id, second);

    EXPECT_EQ(QCoro::waitFor(queries.softDeleteProductBarcode(first)), 1);
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2].value(milk), QStringList{QStringLiteral("M-2")});
    barcodes = QCoro::waitFor(queries.getBarcodesForProduct(milk));
    ASSERT_EQ(barcodes.size(), 1u);
    EXPECT_EQ(barcodes[0].id, second);
    const SqlRows stamped = QCoro::waitFor(db.select(
        QStringLiteral("SELECT deleted_at, updated_at_sync FROM product_barcodes WHERE id = ?"),
        {first}));
    EXPECT_EQ(stamped.rows.at(0).at(0).toLongLong(), 1750000000);
    EXPECT_EQ(stamped.rows.at(0).at(1).toLongLong(), 1750000000);
    EXPECT_FALSE(QCoro::waitFor(queries.getProductByBarcode(QStringLiteral("M-1"))).has_value());
    EXPECT_EQ(nameOf(QCoro::waitFor(queries.getProductByBarcode(QStringLiteral(" M-2\n")))),
              QStringLiteral("Lait"));
    EXPECT_EQ(QCoro::waitFor(queries.softDeleteProductBarcode(9999)), 0);

    // The main barcode, set and cleared, with both times stamped; a deleted product too.
    clock.advanceMs(60000);
    EXPECT_EQ(QCoro::waitFor(queries.setProductBarcode(tea, QStringLiteral("3000000000017"))), 1);
    EXPECT_EQ(nameOf(QCoro::waitFor(queries.getProductByBarcode(QStringLiteral("3000000000017")))),
              QStringLiteral("The"));
    QStringList lines;
    const auto byScale = QCoro::waitFor(queries.getProductByScaleCode(
        QStringLiteral("3000000000017"), [&](const QString& line) { lines.append(line); }));
    EXPECT_EQ(nameOf(byScale), QStringLiteral("The"));
    EXPECT_EQ(lines.size(), 3);
    const SqlRows times = QCoro::waitFor(db.select(
        QStringLiteral("SELECT barcode, updated_at, updated_at_sync FROM products WHERE id = ?"),
        {tea}));
    EXPECT_EQ(times.rows.at(0).at(1).toLongLong(), 1750000060);
    EXPECT_EQ(times.rows.at(0).at(2).toLongLong(), 1750000060);
    EXPECT_EQ(QCoro::waitFor(queries.setProductBarcode(tea, std::nullopt)), 1);
    EXPECT_TRUE(QCoro::waitFor(
                    db.select(QStringLiteral("SELECT barcode FROM products WHERE id = ?"), {tea}))
                    .rows.at(0)
                    .at(0)
                    .isNull());
    QCoro::waitFor(
        db.execute(QStringLiteral("UPDATE products SET deleted_at = 1 WHERE id = ?"), {milk}, {}));
    EXPECT_EQ(QCoro::waitFor(queries.setProductBarcode(milk, QStringLiteral("X"))), 1);
    EXPECT_EQ(QCoro::waitFor(queries.setProductBarcode(9999, QStringLiteral("X"))), 0);

    watch->cancel();
    QCoro::waitFor(db.close());
}

} // namespace
} // namespace varnek
