// The store the sale benchmarks measure against, on small sizes: what it holds must hang
// together as a shop's data would, the same sizes must give the same rows, and a store once
// made is found again instead of being seeded anew.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/database/app_database.h"
#include "core/database/open_time/open_time_sequence.h"
#include "core/database/schema_creation.h"
#include "core/database/sql_connection.h"
#include "support/large_store.h"

namespace varnek {
namespace {

using bench::LargeStoreSizes;

// Enough pairs of product and warehouse that every kind of row and every balance shows up,
// with a ledger that does not divide evenly over them.
const LargeStoreSizes kSmall{200, 3, 2000, 300};

qint64 count(SqlConnection& c, const QString& sql) { return c.scalar(sql).toLongLong(); }

// A digest of every row of each seeded table, in key order, so that a difference names its
// table.
QStringList contentDigests(SqlConnection& c)
{
    QStringList digests;
    for (const char* table : {"warehouses", "products", "warehouse_balances", "stock_ledger",
                              "orders", "order_items"}) {
        const QString key = QLatin1String(table) == QLatin1String("warehouse_balances")
                                ? QStringLiteral("warehouse_id, product_id")
                                : QStringLiteral("id");
        QCryptographicHash hash(QCryptographicHash::Sha256);
        c.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QLatin1String(table), key), {},
                [&hash](const SqlCursor& row) {
                    for (int i = 0; i < row.columnCount(); ++i)
                        hash.addData(row.value(i).toString().toUtf8() + '\x1f');
                });
        digests.append(QLatin1String(table) + QLatin1Char(' ')
                       + QString::fromLatin1(hash.result().toHex()));
    }
    return digests;
}

// Tables, indexes and triggers as the file holds them.
QStringList schemaOf(SqlConnection& c)
{
    QStringList objects;
    c.query(QStringLiteral("SELECT type || ' ' || name || ': ' || COALESCE(sql, '') FROM "
                           "sqlite_master WHERE name NOT LIKE 'sqlite_stat%' ORDER BY type, name"),
            {}, [&objects](const SqlCursor& row) { objects.append(row.text(0)); });
    return objects;
}

class LargeStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

TEST_F(LargeStoreTest, TheSeededStoreHangsTogether)
{
    SqlConnection c(dir.filePath(QStringLiteral("store.db")));
    bench::seedLargeStore(c, kSmall);

    const struct
    {
        const char* what;
        const char* sql;
        qint64 expected;
    } cases[] = {
        {"warehouses", "SELECT COUNT(*) FROM warehouses", 3},
        {"one main warehouse", "SELECT COUNT(*) FROM warehouses WHERE is_main = 1", 1},
        {"products", "SELECT COUNT(*) FROM products", 200},
        {"ledger rows", "SELECT COUNT(*) FROM stock_ledger", 2000},
        {"orders", "SELECT COUNT(*) FROM orders", 300},
        // A quarter of the products is never tracked; the others have a balance everywhere.
        {"balances", "SELECT COUNT(*) FROM warehouse_balances", 150 * 3},
        {"balances of untracked products",
         "SELECT COUNT(*) FROM warehouse_balances WHERE product_id % 4 = 0", 0},
        {"balances that are not the sum of their ledger",
         "SELECT COUNT(*) FROM warehouse_balances b WHERE ABS(b.quantity - (SELECT "
         "COALESCE(SUM(quantity_delta), 1e9) FROM stock_ledger l WHERE l.product_id = b.product_id "
         "AND l.warehouse_id = b.warehouse_id)) > 1e-9",
         0},
        {"ledger rows outside a balance",
         "SELECT COUNT(*) FROM stock_ledger l WHERE NOT EXISTS (SELECT 1 FROM warehouse_balances "
         "b WHERE b.product_id = l.product_id AND b.warehouse_id = l.warehouse_id)",
         0},
        {"ledger rows of an unknown kind",
         "SELECT COUNT(*) FROM stock_ledger WHERE movement_type NOT IN ('opening', 'sale', "
         "'purchase', 'return', 'transfer_in', 'transfer_out', 'adjustment')",
         0},
        {"pairs that do not open with a stock",
         "SELECT COUNT(*) FROM warehouse_balances b WHERE (SELECT movement_type FROM stock_ledger "
         "l "
         "WHERE l.product_id = b.product_id AND l.warehouse_id = b.warehouse_id ORDER BY id LIMIT "
         "1) IS NOT 'opening'",
         0},
        {"sales that name no order",
         "SELECT COUNT(*) FROM stock_ledger WHERE movement_type = 'sale' AND (ref_type IS NOT "
         "'order' OR CAST(ref_id AS INTEGER) NOT BETWEEN 1 AND 300)",
         0},
        {"ledger rows out of time order",
         "SELECT COUNT(*) FROM stock_ledger a JOIN stock_ledger b ON b.id = a.id + 1 "
         "WHERE b.created_at < a.created_at",
         0},
        {"orders without one to five lines",
         "SELECT COUNT(*) FROM orders o WHERE (SELECT COUNT(*) FROM order_items i WHERE "
         "i.order_id = o.id) NOT BETWEEN 1 AND 5",
         0},
        {"orders whose total is not their lines'",
         "SELECT COUNT(*) FROM orders o WHERE ABS(o.total - (SELECT SUM(subtotal) FROM order_items "
         "i WHERE i.order_id = o.id)) > 0.001 OR o.paid_amount <> o.total",
         0},
        {"lines of products the till cannot sell",
         "SELECT COUNT(*) FROM order_items i JOIN products p ON p.id = i.product_id "
         "WHERE p.deleted_at IS NOT NULL OR p.visible_in_pos = 0",
         0},
        {"lines of products that do not exist",
         "SELECT COUNT(*) FROM order_items i WHERE NOT EXISTS (SELECT 1 FROM products p "
         "WHERE p.id = i.product_id)",
         0},
        // Each row carries its own sync id, so none was left to the insert triggers' random
        // ones.
        {"rows without a sync id",
         "SELECT (SELECT COUNT(*) FROM products WHERE sync_uuid IS NULL) + (SELECT COUNT(*) FROM "
         "orders WHERE sync_uuid IS NULL) + (SELECT COUNT(*) FROM order_items WHERE sync_uuid IS "
         "NULL) + (SELECT COUNT(*) FROM stock_ledger WHERE sync_uuid IS NULL)",
         0},
        {"duplicate sync ids",
         "SELECT COUNT(*) - COUNT(DISTINCT sync_uuid) FROM (SELECT sync_uuid FROM products UNION "
         "ALL SELECT sync_uuid FROM orders UNION ALL SELECT sync_uuid FROM order_items UNION ALL "
         "SELECT sync_uuid FROM stock_ledger)",
         0},
        {"statistics for the planner", "SELECT COUNT(*) > 0 FROM sqlite_stat1", 1},
    };
    for (const auto& check : cases)
        EXPECT_EQ(count(c, QString::fromUtf8(check.sql)), check.expected) << check.what;

    // The seeding builds some indexes after the rows: the file ends with the schema a new
    // store gets, every index included.
    SqlConnection fresh(dir.filePath(QStringLiteral("fresh.db")));
    createStoreSchema(fresh);
    open_time::runOpenTimeSequence(fresh, std::nullopt, AppDatabase::schemaVersion);
    EXPECT_EQ(schemaOf(c), schemaOf(fresh));

    // Every kind of movement and both the negative and the positive balances are there, so
    // a benchmark over the store meets them all.
    for (const char* kind :
         {"opening", "sale", "purchase", "return", "transfer_in", "transfer_out", "adjustment"})
        EXPECT_GT(count(c, QStringLiteral("SELECT COUNT(*) FROM stock_ledger WHERE movement_type = "
                                          "'%1'")
                               .arg(QLatin1String(kind))),
                  0)
            << kind;
    EXPECT_GT(
        count(c, QStringLiteral("SELECT COUNT(*) FROM warehouse_balances WHERE quantity < 0")), 0);
    EXPECT_GT(
        count(c, QStringLiteral("SELECT COUNT(*) FROM warehouse_balances WHERE quantity > 0")), 0);
}

TEST_F(LargeStoreTest, TheSameSizesGiveTheSameRowsAndAMadeStoreIsFoundAgain)
{
    const QString first = bench::largeStorePath(kSmall, dir.filePath(QStringLiteral("a")));
    const QString second = bench::largeStorePath(kSmall, dir.filePath(QStringLiteral("b")));
    {
        SqlConnection a(first);
        SqlConnection b(second);
        EXPECT_EQ(contentDigests(a), contentDigests(b));
    }

    // Found again, not seeded again: a mark left in the file survives the second call.
    {
        SqlConnection a(first);
        a.execute(QStringLiteral("UPDATE products SET name = 'kept' WHERE id = 1"));
    }
    EXPECT_EQ(bench::largeStorePath(kSmall, dir.filePath(QStringLiteral("a"))), first);
    {
        SqlConnection a(first);
        EXPECT_EQ(a.scalar(QStringLiteral("SELECT name FROM products WHERE id = 1")).toString(),
                  QStringLiteral("kept"));
    }

    // The name tells apart the schema and every size.
    EXPECT_TRUE(QFileInfo(first).fileName().contains(
        QStringLiteral("-s%1-").arg(AppDatabase::schemaVersion)));
    const LargeStoreSizes others[] = {
        {201, 3, 2000, 300}, {200, 2, 2000, 300}, {200, 3, 2001, 300}, {200, 3, 2000, 301}};
    for (const LargeStoreSizes& other : others)
        EXPECT_NE(bench::largeStoreFileName(other), bench::largeStoreFileName(kSmall))
            << bench::largeStoreFileName(other).toStdString();

    // A file another build left for the same sizes, with another schema, goes when the new
    // one is made; no half-made file stays behind.
    const QString stale = dir.filePath(
        QStringLiteral("c/large-store-s1-0000000000-g1-p200-w3-l2000-o300.db"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("c"))));
    {
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    bench::largeStorePath(kSmall, dir.filePath(QStringLiteral("c")));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("c"))).entryList(QDir::Files),
              QStringList{QFileInfo(first).fileName()});
}

} // namespace
} // namespace varnek
