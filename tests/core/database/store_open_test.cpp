// Store files of every age opened the way the app opens them: whatever version a shop's
// file is at, it ends at the current version with every declared table and column, the
// indexes and triggers, and every row it had.
#include <gtest/gtest.h>

#include <QFile>

#include "core/database/migrations/upgrade_runner.h"
#include "core/database/schema_creation.h"
#include "core/database/table_registry.h"
#include "support/old_store_fixtures.h"
#include "support/qt_printers.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

struct OldFile
{
    const char* name;
    std::function<void(SqlConnection&)> make; // leaves the file at its version
    // Older than the stock ledger, and new enough that the ledger's first step finds the
    // products' bookkeeping columns. A file from before those columns keeps its card stock
    // and gets its opening rows from the start-up stock seeding instead.
    bool switchesToLedger = true;
    // What the steps above the file's version must have done to its rows and schema.
    std::function<void(SqlConnection&)> check = {};
};
void PrintTo(const OldFile& f, std::ostream* os) { *os << f.name; }

void stamp(SqlConnection& c, int version)
{
    c.execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// Today's shape with a sale in it, stamped as the current version.
std::function<void(SqlConnection&)> currentShapeAt(int version)
{
    return [version](SqlConnection& c) {
        c.executeScript(QStringLiteral("BEGIN;"));
        createStoreSchema(c);
        c.executeScript(QStringLiteral(
            "INSERT INTO products (name, price, stock) VALUES ('Thé vert', 12.5, 7), ('زيت "
            "الزيتون', 60, 2.5);"
            "INSERT INTO orders (invoice_number, subtotal, total, paid_amount) VALUES ('INV-1', "
            "75, 75, 75);"
            "INSERT INTO order_items (order_id, product_id, product_name, unit_price, unit_cost, "
            "quantity, subtotal) "
            "VALUES (1, 1, 'Thé vert', 12.5, 8, 2, 25), (1, 2, 'زيت الزيتون', 60, 40, 1, 50);"
            "COMMIT;"));
        stamp(c, version);
    };
}

std::function<void(SqlConnection&)> completeAt(int version)
{
    return [version](SqlConnection& c) { testing::completeStoreAt(c, version); };
}

QString text(SqlConnection& c, const char* sql) { return c.scalar(QLatin1String(sql)).toString(); }

bool hasObject(SqlConnection& c, const char* type, const char* name)
{
    return c
        .scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"),
                {QLatin1String(type), QLatin1String(name)})
        .isValid();
}

// The table of step 107 with its indexes (no declaration makes them).
void checkPlannerTasks(SqlConnection& c)
{
    EXPECT_TRUE(hasObject(c, "table", "planner_tasks"));
    for (const char* index :
         {"idx_planner_tasks_due", "idx_planner_tasks_completed", "idx_planner_tasks_order_id"})
        EXPECT_TRUE(hasObject(c, "index", index)) << index;
}

// Above 83: the ledger starts from the card stock (84) under one identity per product
// (85), the refund kept on its line only is summed (90), the lot below zero is emptied and
// the card stock follows the lots (91, 92), the sales' later columns and tables arrive.
void checkFrom83(SqlConnection& c)
{
    EXPECT_EQ(text(c, "SELECT group_concat(code) FROM warehouses"), QStringLiteral("MAIN"));
    EXPECT_EQ(text(c, "SELECT group_concat(product_id || ':' || quantity_delta || ':' || "
                      "(sync_uuid LIKE 'opening-default-p-uuid-%'), ',') FROM (SELECT * FROM "
                      "stock_ledger ORDER BY product_id)"),
              QStringLiteral("1:48.0:1,3:2.5:1"));
    EXPECT_EQ(text(c, "SELECT refunded_amount FROM orders WHERE id = 3"), QStringLiteral("11.82"));
    EXPECT_EQ(text(c, "SELECT quantity FROM product_batches WHERE id = 2"), QStringLiteral("0"));
    EXPECT_TRUE(hasObject(c, "table", "customer_prices"));
    EXPECT_TRUE(hasObject(c, "table", "refund_operations"));
    EXPECT_TRUE(hasObject(c, "index", "idx_expenses_date"));
    checkPlannerTasks(c);
}

// Files from 84 to 91: the lot received beside the card moves the card (91, 92), and the
// ledger and the main warehouse's balance move with it.
void checkLotsRuleTheCard(SqlConnection& c)
{
    EXPECT_EQ(text(c, "SELECT printf('%g', stock) FROM products WHERE id = 1"),
              QStringLiteral("50"));
    EXPECT_EQ(text(c, "SELECT printf('%g', quantity) FROM warehouse_balances WHERE product_id = 1"),
              QStringLiteral("50"));
}

// Above 88: the precise stock in thousandths is divided once, with its movements, its ledger
// and its balance, and the flag is cleared (89); the ledger's rows are kept as they were.
void checkFrom88(SqlConnection& c)
{
    checkLotsRuleTheCard(c);
    EXPECT_EQ(text(c, "SELECT stock || '/' || min_stock || '/' || stock_precise FROM products "
                      "WHERE id = 4"),
              QStringLiteral("0.75/0/0"));
    EXPECT_EQ(text(c, "SELECT group_concat(quantity_delta, ',') FROM (SELECT quantity_delta FROM "
                      "stock_ledger WHERE product_id = 4 ORDER BY id)"),
              QStringLiteral("1000.0,-250.0,-749.25"));
    EXPECT_EQ(text(c, "SELECT quantity FROM warehouse_balances WHERE product_id = 4"),
              QStringLiteral("0.75"));
    EXPECT_EQ(text(c, "SELECT quantity || '/' || stock_before || '/' || stock_after FROM "
                      "stock_movements WHERE product_id = 4"),
              QStringLiteral("0.25/1.0/0.75"));
    EXPECT_EQ(text(c, "SELECT count(*) FROM stock_ledger WHERE movement_type = 'opening'"),
              QStringLiteral("2"));
    EXPECT_EQ(text(c, "SELECT refunded_amount FROM orders WHERE id = 3"), QStringLiteral("11.82"));
    EXPECT_TRUE(hasObject(c, "table", "refund_operations"));
    checkPlannerTasks(c);
}

void checkFrom106(SqlConnection& c) { checkPlannerTasks(c); }

// The card stock, the ledger and the balances agree: every balance is the sum of its
// warehouse's ledger rows for the product (and every such sum has its balance), and a live
// product the ledger keeps has the sum of its rows as its card stock.
void expectOneStockStory(SqlConnection& c)
{
    EXPECT_EQ(text(c, "SELECT group_concat(warehouse_id || '/' || product_id || ': ledger ' || "
                      "ledger || ', balance ' || balance, '; ') FROM ("
                      "SELECT warehouse_id, product_id, SUM(q) AS ledger, SUM(b) AS balance FROM ("
                      "SELECT warehouse_id, product_id, quantity_delta AS q, 0 AS b FROM "
                      "stock_ledger UNION ALL SELECT warehouse_id, product_id, 0, quantity FROM "
                      "warehouse_balances) GROUP BY warehouse_id, product_id) "
                      "WHERE abs(ledger - balance) > 0.0001"),
              QString());
    EXPECT_EQ(text(c, "SELECT group_concat(p.id || ': card ' || p.stock || ', ledger ' || "
                      "(SELECT SUM(l.quantity_delta) FROM stock_ledger l WHERE l.product_id = "
                      "p.id), '; ') FROM products p WHERE p.deleted_at IS NULL AND EXISTS (SELECT "
                      "1 FROM stock_ledger l WHERE l.product_id = p.id) AND abs(p.stock - (SELECT "
                      "SUM(l.quantity_delta) FROM stock_ledger l WHERE l.product_id = p.id)) > "
                      "0.0001"),
              QString());
}

// The rows the upgrade inserts (the main warehouse, the opening lots, the first branch, the
// ledger's openings and adjustments) each carry an identity of their own.
void expectUpgradeRowsIdentified(SqlConnection& c)
{
    for (const char* table : {"warehouses", "product_batches", "branches", "stock_ledger"}) {
        if (!c.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?"),
                      {QLatin1String(table)})
                 .isValid())
            continue;
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE sync_uuid IS NULL OR "
                                          "sync_uuid = ''")
                               .arg(QLatin1String(table)))
                      .toInt(),
                  0)
            << table;
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT sync_uuid) FROM %1")
                               .arg(QLatin1String(table)))
                      .toInt(),
                  0)
            << table;
    }
}

class StoreOpenTest : public ::testing::TestWithParam<OldFile>
{
protected:
    QString path() const { return AppFolders::support() + QStringLiteral("/pos_tarvel.db"); }

    testing::TempFolders folders;
};

TEST_P(StoreOpenTest, EndsCurrentAndCompleteWithEveryRow)
{
    std::map<QString, qint64> before;
    {
        SqlConnection old(path());
        GetParam().make(old);
        before = testing::rowCounts(old);
    }

    AppDatabase db(QString(), storeSchemaHooks());
    const QString error = testing::errorOf(db.select(QStringLiteral("SELECT 1")));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QCoro::waitFor(db.close());

    SqlConnection after(path());
    EXPECT_EQ(after.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 107);
    for (const TableSchema* table : declaredTables()) {
        QSet<QString> columns;
        for (const QVariantList& row :
             after.select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table->name())).rows)
            columns.insert(row.at(1).toString());
        ASSERT_FALSE(columns.isEmpty()) << table->sqlName << " is missing";
        for (const ColumnSchema& column : table->columns)
            EXPECT_TRUE(columns.contains(QLatin1String(column.sqlName)))
                << table->sqlName << "." << column.sqlName;
    }
    for (const char* index :
         {"idx_orders_created_at", "idx_order_items_order_id", "idx_products_deleted_at",
          "idx_sl_batch_uuid", "idx_wallet_entries_related_order_uuid", "idx_products_sync_uuid",
          "idx_customers_sync_uuid"}) {
        EXPECT_TRUE(
            after
                .scalar(
                    QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                    {QString::fromLatin1(index)})
                .isValid())
            << index;
    }
    for (const char* trigger :
         {"trg_products_stamp_uuid", "trg_orders_stamp_uuid", "trg_products_touch_uas"}) {
        EXPECT_TRUE(
            after
                .scalar(QStringLiteral(
                            "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                        {QString::fromLatin1(trigger)})
                .isValid())
            << trigger;
    }
    // Nothing the shop had is gone.
    const std::map<QString, qint64> now = testing::rowCounts(after);
    for (const auto& [table, count] : before) {
        const auto found = now.find(table);
        if (found == now.end())
            continue; // tables an old version kept and a later one folded elsewhere
        EXPECT_GE(found->second, count) << table.toStdString();
    }
    EXPECT_EQ(after
                  .scalar(QStringLiteral(
                      "SELECT config FROM app_settings WHERE app_id = '__schema_ensured_v'"))
                  .toString(),
              QStringLiteral("107"));
    if (GetParam().check)
        GetParam().check(after);
    // The switch to the stock ledger, for files that make it in this opening: every live
    // product's card stock is what its ledger rows add up to, so no stock appeared or
    // vanished on the way.
    expectOneStockStory(after);
    expectUpgradeRowsIdentified(after);
    if (GetParam().switchesToLedger) {
        EXPECT_EQ(after
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM products p WHERE p.deleted_at "
                                             "IS NULL AND abs(p.stock - COALESCE("
                                             "(SELECT SUM(l.quantity_delta) FROM stock_ledger l "
                                             "WHERE l.product_id = p.id), 0)) > 0.0001"))
                      .toInt(),
                  0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, StoreOpenTest,
    ::testing::Values(
        OldFile{"emptyFile", [](SqlConnection&) {}, false},
        OldFile{"halfCreated",
                [](SqlConnection& c) {
                    // A creation that stopped part-way in an older version: some tables, version 0.
                    for (const char* table : {"warehouses", "stock_ledger", "categories"})
                        c.executeScript(
                            declaredTable(QString::fromLatin1(table))->createTableSql());
                }},
        OldFile{"version83", completeAt(83), true, checkFrom83},
        OldFile{"version88", completeAt(88), true, checkFrom88},
        OldFile{"version106", completeAt(106), false, checkFrom106},
        OldFile{"version107WithoutMarker", currentShapeAt(107), false},
        OldFile{"version1Complete", testing::completeStoreAtVersion1, false},
        // Files from before version 27 rebuild their sale lines, which drops every index of
        // the table: the opening must make them again.
        OldFile{"version25Complete", testing::completeStoreAtVersion25},
        OldFile{"version48Complete", testing::completeStoreAtVersion48}),
    [](const auto& p) { return std::string(p.param.name); });

// Whole files of the other versions shops still run, each through the whole opening.
std::vector<OldFile> filesOfVersions()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int v : {20, 23, 26, 27, 28, 29, 30, 33, 47, 49, 50, 51, 52,
                      53, 54, 55, 56, 57, 58, 59, 60, 61, 84, 85, 90, 91})
            n.push_back("version" + std::to_string(v));
        return n;
    }();
    std::vector<OldFile> files;
    for (const std::string& name : names) {
        const int version = std::stoi(name.substr(7));
        files.push_back(OldFile{
            name.c_str(), [version](SqlConnection& c) { testing::completeStoreAt(c, version); },
            true, version >= 84 ? checkLotsRuleTheCard : std::function<void(SqlConnection&)>()});
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(Versions, StoreOpenTest, ::testing::ValuesIn(filesOfVersions()),
                         [](const auto& p) { return std::string(p.param.name); });

// Faults of old files, each found by opening such a file the app's way: the file is made by
// `make`, opened once (or `openings` times) and then looked at.
class OldFileRepairTest : public ::testing::Test
{
protected:
    QString path() const { return AppFolders::support() + QStringLiteral("/pos_tarvel.db"); }

    void make(const std::function<void(SqlConnection&)>& build)
    {
        SqlConnection old(path());
        build(old);
    }

    // The opening the app does; returns its error text (empty when it opened).
    QString open()
    {
        AppDatabase db(QString(), storeSchemaHooks());
        const QString error = testing::errorOf(db.select(QStringLiteral("SELECT 1")));
        QCoro::waitFor(db.close());
        return error;
    }

    testing::TempFolders folders;
};

// A rebuild of the sale lines that an older version left between its DROP and its RENAME:
// the lines live in order_items_new only. The steps that touch the lines, from the first,
// must find them under their name: the file opens, keeps every line, gets the refunded
// amount of its refunded line (90) and the whole of the document step (24).
class InterruptedLineRebuildTest : public OldFileRepairTest,
                                   public ::testing::WithParamInterface<int>
{};

TEST_P(InterruptedLineRebuildTest, OpensWithEveryLineUnderItsName)
{
    const int version = GetParam();
    QString linesBefore;
    make([&](SqlConnection& c) {
        testing::completeStoreAt(c, version);
        TableSchema fresh = *declaredTable(QStringLiteral("order_items"));
        fresh.sqlName = "order_items_new";
        c.execute(fresh.createTableSql());
        c.execute(QStringLiteral("INSERT INTO order_items_new (id, order_id, product_id, "
                                 "product_name, unit_price, unit_cost, quantity, subtotal) "
                                 "SELECT id, order_id, product_id, product_name, unit_price, "
                                 "unit_cost, quantity, subtotal FROM order_items"));
        // Thé vert of order 3 (12 of 132, 2 off) given back: 11.82 refunded.
        c.execute(QStringLiteral("UPDATE order_items_new SET refunded_quantity = 1 WHERE id = 5"));
        c.execute(QStringLiteral("DROP TABLE order_items"));
        linesBefore = text(c, "SELECT group_concat(id || ':' || order_id || ':' || product_id "
                              "|| ':' || quantity || ':' || unit_price, ',') FROM order_items_new");
    });

    const QString error = open();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    SqlConnection after(path());
    EXPECT_EQ(after.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 107);
    EXPECT_FALSE(hasObject(after, "table", "order_items_new"));
    EXPECT_EQ(text(after, "SELECT group_concat(id || ':' || order_id || ':' || product_id || ':' "
                          "|| quantity || ':' || unit_price, ',') FROM order_items"),
              linesBefore);
    EXPECT_EQ(text(after, "SELECT refunded_amount FROM orders WHERE id = 3"),
              QStringLiteral("11.82"));
    for (const char* index :
         {"idx_orders_converted_from", "idx_warranties_deleted_at", "idx_order_items_order_id"})
        EXPECT_TRUE(hasObject(after, "index", index)) << index;
    expectOneStockStory(after);
    expectUpgradeRowsIdentified(after);
}

INSTANTIATE_TEST_SUITE_P(StoredVersions, InterruptedLineRebuildTest, ::testing::Values(1, 6, 23),
                         [](const auto& p) { return "version" + std::to_string(p.param); });

// Files older than 33 meet step 90 before their lines have the weighed columns it reads:
// the opening sums their refunded lines once those columns are there.
class RefundBeforeWeighedColumnsTest : public OldFileRepairTest,
                                       public ::testing::WithParamInterface<int>
{};

TEST_P(RefundBeforeWeighedColumnsTest, RefundedLinesAreSummedIntoTheOrder)
{
    make([](SqlConnection& c) {
        testing::completeStoreAt(c, GetParam());
        c.execute(QStringLiteral("UPDATE order_items SET refunded_quantity = 1 WHERE id = 5"));
    });
    ASSERT_TRUE(open().isEmpty());

    SqlConnection after(path());
    EXPECT_EQ(text(after, "SELECT group_concat(id || ':' || refunded_amount, ',') FROM orders "
                          "WHERE id IN (1, 3)"),
              QStringLiteral("1:0.0,3:11.82"));
    EXPECT_GT(
        after.scalar(QStringLiteral("SELECT updated_at_sync FROM orders WHERE id = 3")).toLongLong(),
        0);
}

INSTANTIATE_TEST_SUITE_P(StoredVersions, RefundBeforeWeighedColumnsTest,
                         ::testing::Values(20, 26, 32),
                         [](const auto& p) { return "version" + std::to_string(p.param); });

// More than fifty retired users, one of them still the account of an employee (the HR
// table as step 48 made it names users by a foreign key). The purge leaves that one; the
// pass leaves nothing to retry, so the next opening runs no pass at all.
TEST_F(OldFileRepairTest, ReferencedRetiredUserStaysAndThePassRunsOnce)
{
    make([](SqlConnection& c) {
        testing::completeStoreAt(c, 47);
        runUpgrade(c, 47, upgradeStep48());
        c.execute(QStringLiteral(
            "INSERT INTO users (username, password_hash, role, created_at) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 51) "
            "SELECT '__deleted_' || i, 'h', 'cashier', 1600000000 FROM n"));
        c.execute(QStringLiteral("INSERT INTO hr_employees (user_id, full_name) SELECT id, "
                                 "'Samir' FROM users WHERE username = '__deleted_7'"));
        c.execute(QStringLiteral("PRAGMA user_version = 48"));
    });
    ASSERT_TRUE(open().isEmpty());

    SqlConnection after(path());
    EXPECT_EQ(text(after, "SELECT group_concat(username, ',') FROM users WHERE username LIKE "
                          "'\\_\\_deleted\\_%' ESCAPE '\\'"),
              QStringLiteral("__deleted_7"));
    EXPECT_EQ(text(after, "SELECT u.username FROM hr_employees e JOIN users u ON u.id = e.user_id"),
              QStringLiteral("__deleted_7"));
    EXPECT_EQ(text(after, "SELECT config FROM app_settings WHERE app_id = '__schema_ensured_v'"),
              QStringLiteral("107"));
    EXPECT_FALSE(after
                     .scalar(QStringLiteral("SELECT 1 FROM app_settings WHERE app_id = "
                                            "'__schema_heal_retry'"))
                     .isValid());

    // A text date planted now would be made a number by a pass.
    after.execute(QStringLiteral("UPDATE products SET created_at = '2024-05-01T10:20:30Z' "
                                 "WHERE id = 1"));
    ASSERT_TRUE(open().isEmpty());
    EXPECT_EQ(text(after, "SELECT typeof(created_at) FROM products WHERE id = 1"),
              QStringLiteral("text"));
}

// The single sync-state row under another id than 1: the pass adds row 1 (which every
// reader looks for) beside it, once, and keeps the old one.
TEST_F(OldFileRepairTest, SyncStateRowOneIsAddedBesideAStrayOne)
{
    make([](SqlConnection& c) {
        testing::completeStoreAt(c, 106);
        c.execute(QStringLiteral("UPDATE sync_state SET id = 7"));
    });
    ASSERT_TRUE(open().isEmpty());
    {
        SqlConnection after(path());
        after.execute(
            QStringLiteral("DELETE FROM app_settings WHERE app_id = '__schema_ensured_v'"));
    }
    ASSERT_TRUE(open().isEmpty());

    SqlConnection after(path());
    EXPECT_EQ(text(after, "SELECT group_concat(id, ',') FROM (SELECT id FROM sync_state ORDER BY "
                          "id)"),
              QStringLiteral("1,7"));
}

// The currency labels the owner typed before the currency catalogue stay with their text.
TEST_F(OldFileRepairTest, TypedCurrencyLabelsAreKept)
{
    make([](SqlConnection& c) {
        testing::completeStoreAt(c, 17);
        c.execute(QStringLiteral(
            "ALTER TABLE business_settings ADD COLUMN custom_currency_label_en TEXT"));
        c.execute(QStringLiteral(
            "ALTER TABLE business_settings ADD COLUMN custom_currency_label_ar TEXT"));
        c.execute(QStringLiteral("INSERT INTO business_settings (id, name, "
                                 "custom_currency_label_en, custom_currency_label_ar) "
                                 "VALUES (1, 'Hanout', 'Dhs', 'درهم')"));
    });
    ASSERT_TRUE(open().isEmpty());

    SqlConnection after(path());
    EXPECT_EQ(text(after, "SELECT custom_currency_label_en || '|' || custom_currency_label_ar "
                          "FROM business_settings WHERE id = 1"),
              QStringLiteral("Dhs|درهم"));
}

// Two tills of one shop upgrade copies of the same file: the rows the upgrade inserts get the
// same identity on both, so the cloud holds one main warehouse, one opening lot per product
// and one first branch, not one per till.
TEST_F(OldFileRepairTest, TwoTillsGiveTheUpgradesRowsOneIdentity)
{
    const char* const identities =
        "SELECT (SELECT group_concat(sync_uuid, ',') FROM warehouses) || ' | ' || "
        "(SELECT group_concat(product_id || '=' || sync_uuid, ',') FROM (SELECT * FROM "
        "product_batches WHERE batch_number = 'INITIAL' ORDER BY product_id)) || ' | ' || "
        "(SELECT group_concat(sync_uuid, ',') FROM branches)";
    QStringList seen;
    for (int till = 0; till < 2; ++till) {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(path() + QLatin1String(suffix));
        make([](SqlConnection& c) { testing::completeStoreAt(c, 25); });
        ASSERT_TRUE(open().isEmpty());
        SqlConnection after(path());
        seen.append(text(after, identities));
    }
    EXPECT_EQ(seen.at(0),
              QStringLiteral("wh-v84-main-default | 1=lot-initial-p-uuid-1,3=lot-initial-p-uuid-3 "
                             "| branch-main-default"));
    EXPECT_EQ(seen.at(1), seen.at(0));
}

} // namespace
} // namespace varnek
