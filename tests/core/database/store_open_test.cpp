// Store files of every age opened the way the app opens them: whatever version a shop's
// file is at, it ends at the current version with every declared table and column, the
// indexes and triggers, and every row it had.
#include <gtest/gtest.h>

#include <QFile>

#include "core/database/schema_creation.h"
#include "core/database/table_registry.h"
#include "support/old_store_fixtures.h"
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

// Above 88: the precise stock in thousandths is divided once, with its movements, and the
// flag is cleared (89); the ledger the file already had is kept as it was.
void checkFrom88(SqlConnection& c)
{
    EXPECT_EQ(text(c, "SELECT stock || '/' || min_stock || '/' || stock_precise FROM products "
                      "WHERE id = 4"),
              QStringLiteral("0.75/0/0"));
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

class StoreOpenTest : public ::testing::TestWithParam<OldFile>
{
protected:
    QString path() const { return AppFolders::support() + QStringLiteral("/pos_tarvel.db"); }

    testing::TempFolders folders;
};

// Row counts of every table the old file had, to compare after the opening.
std::map<QString, qint64> rowCounts(SqlConnection& c)
{
    std::map<QString, qint64> counts;
    for (const QVariantList& row :
         c.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                 "LIKE 'sqlite_%'"))
             .rows) {
        const QString table = row.at(0).toString();
        counts[table] =
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toLongLong();
    }
    return counts;
}

TEST_P(StoreOpenTest, EndsCurrentAndCompleteWithEveryRow)
{
    std::map<QString, qint64> before;
    {
        SqlConnection old(path());
        GetParam().make(old);
        before = rowCounts(old);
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
    const std::map<QString, qint64> now = rowCounts(after);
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
        OldFile{"version88", completeAt(88), false, checkFrom88},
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
        for (int v : {20, 23, 26, 27, 28, 29, 30, 33, 47, 49, 50,
                      51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61})
            n.push_back("version" + std::to_string(v));
        return n;
    }();
    std::vector<OldFile> files;
    for (const std::string& name : names) {
        const int version = std::stoi(name.substr(7));
        files.push_back(OldFile{
            name.c_str(), [version](SqlConnection& c) { testing::completeStoreAt(c, version); }});
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(Versions, StoreOpenTest, ::testing::ValuesIn(filesOfVersions()),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace varnek
