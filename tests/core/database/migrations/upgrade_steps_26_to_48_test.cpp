#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

#include "core/database/migrations/upgrade_runner.h"
#include "core/database/table_registry.h"
#include "support/old_store_fixtures.h"

namespace varnek {
namespace {

// Columns of the version-25 sale lines, all of which must come through the rebuild.
const QString kOldLineColumns = QStringLiteral(
    "id, order_id, product_id, product_name, unit_price, unit_cost, quantity, refunded_quantity, "
    "subtotal, "
    "sync_uuid, tenant_id, updated_at_sync, deleted_at, edit_seq, edit_uuid, tax_rate, "
    "legacy_note");

const char* const kHrTables[] = {
    "hr_employees",
    "hr_contracts",
    "hr_employee_documents",
    "hr_attendance",
    "hr_leaves",
    "hr_public_holidays",
    "hr_payrolls",
    "hr_payroll_lines",
    "hr_advances",
    "hr_bonuses",
    "hr_commissions",
    "hr_cnss_declarations",
    "hr_performance_reviews",
    "hr_timesheets",
    "hr_alerts",
};
const char* const kHrIndexes[] = {
    "idx_hr_employees_branch", "idx_hr_employees_status", "idx_hr_contracts_employee",
    "idx_hr_docs_employee",    "idx_hr_docs_expires",     "idx_hr_att_emp_date",
    "idx_hr_alerts_due",
};

// Collects the upgrade's debug lines, where its guards report what they skipped.
class PrintedLines
{
public:
    PrintedLines()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& line) {
                if (s_lines)
                    s_lines->append(line);
            });
    }
    ~PrintedLines()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    bool anyStartsWith(const QString& prefix) const
    {
        for (const QString& line : m_lines) {
            if (line.startsWith(prefix))
                return true;
        }
        return false;
    }
    const QStringList& lines() const { return m_lines; }

private:
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

class UpgradeSteps26To48Test : public ::testing::Test
{
protected:
    UpgradeSteps26To48Test()
    {
        db = std::make_unique<SqlConnection>(dir.filePath(QStringLiteral("store.db")));
        db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        db->executeScript(QString::fromUtf8(testing::storeShapesAtVersion25()));
    }

    // The whole range, steps 26 to 48, in the runner's order.
    void upgrade(int from = 25)
    {
        std::vector<UpgradeStep> steps = upgradeSteps26To47();
        for (UpgradeStep& step : upgradeStep48())
            steps.push_back(std::move(step));
        runUpgrade(*db, from, steps);
    }

    QStringList dump(const QString& sql)
    {
        QStringList out;
        for (const QVariantList& row : db->select(sql).rows) {
            QStringList cells;
            for (const QVariant& cell : row)
                cells.append(cell.isValid() ? QString::fromLatin1(cell.typeName())
                                                  + QLatin1Char(':') + cell.toString()
                                            : QStringLiteral("NULL"));
            out.append(cells.join(QLatin1Char('|')));
        }
        return out;
    }

    QSet<QString> columns(const QString& table)
    {
        UpgradeContext ctx(*db);
        return ctx.existingColumns(table);
    }
    bool tableExists(const QString& table)
    {
        UpgradeContext ctx(*db);
        return ctx.tableExists(table);
    }
    bool indexExists(const QString& index)
    {
        return db
            ->scalar(
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                {index})
            .isValid();
    }
    qint64 count(const QString& sql) { return db->scalar(sql).toLongLong(); }
    // Everything the file holds: each object's SQL and each table's rows.
    QStringList wholeFile()
    {
        QStringList out = dump(
            QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
        for (const QVariantList& row :
             db->select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                       "name NOT LIKE 'sqlite_%'"))
                 .rows) {
            const QString table = row.at(0).toString();
            out += dump(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        }
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<SqlConnection> db;
};

TEST_F(UpgradeSteps26To48Test, SaleLinesRebuildKeepsEveryLineAndValueAndFreesProductId)
{
    const QStringList before = dump(
        QStringLiteral("SELECT %1 FROM order_items ORDER BY id").arg(kOldLineColumns));
    ASSERT_EQ(before.size(), 1000);
    upgrade();

    UpgradeContext ctx(*db);
    EXPECT_TRUE(ctx.productIdIsNullable());
    EXPECT_EQ(dump(QStringLiteral("SELECT %1 FROM order_items ORDER BY id").arg(kOldLineColumns)),
              before);
    // Columns the old lines lacked read as today's defaults: sold, not manual, no weight.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE is_manual = 0 AND sold = 1 "
                             "AND weight_kg IS NULL AND unit_code IS NULL AND batch_id IS NULL")),
        1000);
    EXPECT_FALSE(tableExists(QStringLiteral("order_items_new")));
    EXPECT_TRUE(indexExists(QStringLiteral("idx_order_items_product_id")));
    // A line without a product (a manual sale) can now be written.
    db->execute(QStringLiteral("INSERT INTO order_items (order_id, product_id, product_name, "
                               "unit_price, unit_cost, quantity, "
                               "subtotal) VALUES (1, NULL, 'Manual', 5, 0, 1, 5)"));
}

TEST_F(UpgradeSteps26To48Test, FailedRebuildLeavesTheOldLinesUntouchedAndTheUpgradeGoesOn)
{
    // A line whose product_name is NULL cannot enter today's table (NOT NULL): the copy
    // fails, and the whole rebuild must come undone rather than leave half a table.
    db->executeScript(QStringLiteral("PRAGMA foreign_keys = OFF;"
                                     "CREATE TABLE order_items_old AS SELECT * FROM order_items;"
                                     "DROP TABLE order_items;"
                                     "CREATE TABLE order_items (id INTEGER NOT NULL PRIMARY KEY "
                                     "AUTOINCREMENT, order_id INTEGER NOT NULL, "
                                     "product_id INTEGER NOT NULL, product_name TEXT, unit_price "
                                     "REAL NOT NULL, unit_cost REAL NOT NULL, "
                                     "quantity INTEGER NOT NULL, subtotal REAL NOT NULL);"
                                     "INSERT INTO order_items SELECT id, order_id, product_id, "
                                     "product_name, unit_price, unit_cost, quantity, subtotal "
                                     "FROM order_items_old;"
                                     "DROP TABLE order_items_old;"
                                     "UPDATE order_items SET product_name = NULL WHERE id = 30;"
                                     "PRAGMA foreign_keys = ON;"));
    const QStringList before = dump(QStringLiteral("SELECT * FROM order_items ORDER BY id"));

    PrintedLines printed;
    upgrade();

    EXPECT_TRUE(printed.anyStartsWith(QStringLiteral("v31 migration soft-failed: ")))
        << printed.lines().join('\n').toStdString();
    EXPECT_TRUE(printed.anyStartsWith(QStringLiteral("v27 migration soft-failed: ")));
    EXPECT_FALSE(tableExists(QStringLiteral("order_items_new")));
    UpgradeContext ctx(*db);
    EXPECT_FALSE(ctx.productIdIsNullable());
    // Steps 33 and 34 added their columns before the rebuild was tried; the lines are all there.
    EXPECT_EQ(dump(QStringLiteral("SELECT id, order_id, product_id, product_name, unit_price, "
                                  "unit_cost, quantity, subtotal "
                                  "FROM order_items ORDER BY id")),
              before);
    // The later steps still ran.
    EXPECT_TRUE(tableExists(QStringLiteral("branches")));
    // Once the line is mended the next upgrade rebuilds.
    db->execute(QStringLiteral("UPDATE order_items SET product_name = '' WHERE id = 30"));
    upgrade();
    EXPECT_TRUE(ctx.productIdIsNullable());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM order_items")), 1000);
}

TEST_F(UpgradeSteps26To48Test, RebuildInterruptedByAnOlderVersionIsFinished)
{
    // An older version rebuilt without a transaction and stopped between the drop and the
    // rename: every line sits in order_items_new.
    db->executeScript(QStringLiteral("PRAGMA foreign_keys = OFF;"
                                     "ALTER TABLE order_items RENAME TO order_items_new;"
                                     "PRAGMA foreign_keys = ON;"));
    const QStringList before = dump(
        QStringLiteral("SELECT %1 FROM order_items_new ORDER BY id").arg(kOldLineColumns));
    PrintedLines printed;
    upgrade();
    EXPECT_TRUE(printed.lines().isEmpty()) << printed.lines().join('\n').toStdString();
    EXPECT_TRUE(columns(QStringLiteral("order_items")).contains(QStringLiteral("weight_kg")));
    EXPECT_FALSE(tableExists(QStringLiteral("order_items_new")));
    EXPECT_EQ(dump(QStringLiteral("SELECT %1 FROM order_items ORDER BY id").arg(kOldLineColumns)),
              before);
    UpgradeContext ctx(*db);
    EXPECT_TRUE(ctx.productIdIsNullable());
}

TEST_F(UpgradeSteps26To48Test, OpeningLotsHoldEachLiveProductsStockOnce)
{
    db->executeScript(QStringLiteral(
        "CREATE TABLE product_batches (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, product_id "
        "INTEGER NOT NULL, "
        "batch_number TEXT, quantity INTEGER NOT NULL, initial_quantity INTEGER NOT NULL, "
        "expiration_date INTEGER, "
        "cost_price REAL NOT NULL DEFAULT 0, received_at INTEGER NOT NULL DEFAULT 0, supplier_id "
        "INTEGER, notes TEXT, "
        "sync_uuid TEXT, tenant_id TEXT NOT NULL DEFAULT 'default', created_at INTEGER NOT NULL "
        "DEFAULT 0, "
        "updated_at INTEGER NOT NULL DEFAULT 0, deleted_at INTEGER);"
        "INSERT INTO products (id, name, stock, created_at) VALUES (6, 'Has a lot', 9, 1700000000);"
        "INSERT INTO product_batches (product_id, batch_number, quantity, initial_quantity) VALUES "
        "(6, 'L1', 4, 4);"));
    const double stockBefore =
        db->scalar(QStringLiteral("SELECT SUM(stock) FROM products")).toDouble();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    upgrade(33);
    upgrade(33);

    EXPECT_EQ(db->scalar(QStringLiteral("SELECT SUM(stock) FROM products")).toDouble(),
              stockBefore);
    EXPECT_EQ(
        dump(QStringLiteral(
            "SELECT product_id, batch_number, quantity, initial_quantity, expiration_date, "
            "cost_price, "
            "tenant_id FROM product_batches WHERE batch_number = 'INITIAL' ORDER BY product_id")),
        (QStringList{
            QStringLiteral("qlonglong:1|QString:INITIAL|qlonglong:5|qlonglong:5|NULL|double:1.5|"
                           "QString:shop-a"),
            QStringLiteral("qlonglong:2|QString:INITIAL|double:2.5|double:2.5|qlonglong:1800000000|"
                           "double:20|QString:default")}));
    // Each lot of a product with an opening lot adds up to its stock, a weighed 2.5 included.
    EXPECT_EQ(
        count(QStringLiteral(
            "SELECT COUNT(*) FROM products p WHERE p.id IN (1, 2) AND "
            "p.stock <> (SELECT SUM(quantity) FROM product_batches b WHERE b.product_id = p.id)")),
        0);
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT received_at FROM product_batches WHERE product_id = 1"))
            .toLongLong(),
        1700000000);
    EXPECT_GE(
        db->scalar(QStringLiteral("SELECT received_at FROM product_batches WHERE product_id = 2"))
            .toLongLong(),
        before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM product_batches WHERE product_id = 6")),
              1);
    EXPECT_TRUE(indexExists(QStringLiteral("idx_batches_product")));
    EXPECT_TRUE(indexExists(QStringLiteral("idx_batches_expiration")));
    EXPECT_TRUE(indexExists(QStringLiteral("idx_batch_movements_batch")));
    EXPECT_TRUE(columns(QStringLiteral("order_items")).contains(QStringLiteral("batch_id")));
}

TEST_F(UpgradeSteps26To48Test, OpeningLotsFromAProductsTableWithoutTheLaterColumns)
{
    // The oldest products tables have no tenant or soft delete: their stock still gets its lot.
    db->executeScript(QStringLiteral(
        "PRAGMA foreign_keys = OFF;"
        "DROP TABLE products;"
        "CREATE TABLE products (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
        "stock REAL NOT NULL);"
        "INSERT INTO products (id, name, stock) VALUES (1, 'Bread', 12), (2, 'None', 0);"
        "PRAGMA foreign_keys = ON;"));
    upgrade(33);
    EXPECT_EQ(dump(QStringLiteral(
                  "SELECT product_id, quantity, cost_price, tenant_id FROM product_batches")),
              QStringList{QStringLiteral("qlonglong:1|qlonglong:12|double:0|QString:default")});
}

TEST_F(UpgradeSteps26To48Test, QuickNotesSeedOnlyAnEmptyTable)
{
    struct Case
    {
        const char* name;
        const char* existing; // SQL run after the table is made, or null
        qint64 notes;
    };
    const Case cases[] = {
        {"empty table", nullptr, 11},
        {"one inactive note", "INSERT INTO quick_notes (text_ar, is_active) VALUES ('x', 0)", 1},
    };
    for (const Case& c : cases) {
        QTemporaryDir caseDir;
        SqlConnection file(caseDir.filePath(QStringLiteral("store.db")));
        file.executeScript(QString::fromUtf8(testing::storeShapesAtVersion25()));
        if (c.existing) {
            UpgradeContext ctx(file);
            ctx.createTable(*declaredTable(QStringLiteral("quick_notes")));
            file.execute(QLatin1String(c.existing));
        }
        runUpgrade(file, 34, upgradeSteps26To47());
        runUpgrade(file, 34, upgradeSteps26To47());
        EXPECT_EQ(file.scalar(QStringLiteral("SELECT COUNT(*) FROM quick_notes")).toLongLong(),
                  c.notes)
            << c.name;
    }
    upgrade(34);
    EXPECT_EQ(
        dump(QStringLiteral("SELECT text_fr, category, display_order, is_active FROM quick_notes "
                            "WHERE display_order IN (0, 10) ORDER BY display_order")),
        (QStringList{
            QStringLiteral("QString:Sans oignon|QString:exclude|qlonglong:0|qlonglong:1"),
            QStringLiteral("QString:Allergie noix|QString:general|qlonglong:10|qlonglong:1")}));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT text_ar FROM quick_notes WHERE display_order = 3"))
                  .toString(),
              QStringLiteral("حار جداً"));
}

TEST_F(UpgradeSteps26To48Test, MainBranchOnlyWhenNoLiveBranch)
{
    struct Case
    {
        const char* name;
        const char* branches; // SQL run after branches is made
        qint64 ordersOnMain;
        qint64 mainBranches;
    };
    const Case cases[] = {
        {"no branch", "", 49, 1},
        {"two live branches", "INSERT INTO branches (name) VALUES ('North'), ('South')", 0, 0},
        {"only deleted branches", "INSERT INTO branches (name, deleted_at) VALUES ('Old', 1)", 49,
         1},
    };
    for (const Case& c : cases) {
        QTemporaryDir caseDir;
        SqlConnection file(caseDir.filePath(QStringLiteral("store.db")));
        file.executeScript(QString::fromUtf8(testing::storeShapesAtVersion25()));
        UpgradeContext ctx(file);
        ctx.createTable(*declaredTable(QStringLiteral("branches")));
        file.executeScript(QStringLiteral("ALTER TABLE orders ADD COLUMN branch_id INTEGER;"
                                          "UPDATE orders SET branch_id = 77 WHERE id = 50;")
                           + QLatin1String(c.branches));
        runUpgrade(file, 25, upgradeSteps26To47());
        runUpgrade(file, 25, upgradeSteps26To47());
        const QVariant main = file.scalar(
            QStringLiteral("SELECT id FROM branches WHERE name = 'Main'"));
        EXPECT_EQ(file.scalar(QStringLiteral("SELECT COUNT(*) FROM branches WHERE name = 'Main'"))
                      .toLongLong(),
                  c.mainBranches)
            << c.name;
        EXPECT_EQ(
            file.scalar(QStringLiteral("SELECT COUNT(*) FROM orders WHERE branch_id = ?"), {main})
                .toLongLong(),
            c.ordersOnMain)
            << c.name;
        EXPECT_EQ(
            file.scalar(QStringLiteral("SELECT branch_id FROM orders WHERE id = 50")).toLongLong(),
            77)
            << c.name;
    }
}

TEST_F(UpgradeSteps26To48Test, OnlyTheExactDefaultShopNameIsCleared)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Mon Commerce", ""},
        {"mon commerce", "mon commerce"},
        {"Mon Commerce ", "Mon Commerce "},
        {"Épicerie Atlas", "Épicerie Atlas"},
    };
    for (const auto& [stored, expected] : cases) {
        db->execute(QStringLiteral("UPDATE business_settings SET name = ?"),
                    {QString::fromUtf8(stored)});
        upgrade(27);
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT name FROM business_settings")).toString(),
                  QString::fromUtf8(expected))
            << stored;
    }
}

TEST_F(UpgradeSteps26To48Test, FromVersion25EveryPromisedColumnTableAndIndexExists)
{
    upgrade();
    const std::pair<const char*, QStringList> promised[] = {
        {"business_settings",
         {"warranty_terms_ar", "warranty_terms_fr", "warranty_terms_en", "logo_hash",
          "invoice_language"}},
        {"products",
         {"sell_by_weight", "unit", "original_image_bytes", "image_hash", "image_bytes",
          "prep_time_minutes", "show_in_kitchen", "print_to_kitchen", "kitchen_sort_order",
          "is_spicy", "is_vegan", "is_halal", "visible_in_pos"}},
        {"order_items", {"weight_kg", "unit_code", "batch_id", "is_manual", "sold", "legacy_note"}},
        {"customers", {"email", "id_card_image_hash"}},
        {"users", {"email", "password_salt", "assigned_table_ids", "kitchen_station_id"}},
        {"categories", {"image_hash", "image_bytes"}},
        {"warranties",
         {"product_price", "customer_phone_snapshot", "customer_name_snapshot", "product_name"}},
        {"orders", {"branch_id"}},
    };
    for (const auto& [table, wanted] : promised) {
        const QSet<QString> present = columns(QLatin1String(table));
        for (const QString& column : wanted)
            EXPECT_TRUE(present.contains(column)) << table << "." << column.toStdString();
    }
    for (const char* table : {"scale_settings",
                              "product_batches",
                              "batch_movements",
                              "marketing_campaigns",
                              "marketing_campaign_attributions",
                              "purchase_request_events",
                              "purchase_requests",
                              "purchase_request_items",
                              "ingredients",
                              "recipe_items",
                              "addons",
                              "product_addons",
                              "product_variants",
                              "floor_decorations",
                              "app_settings",
                              "floors",
                              "restaurant_tables",
                              "kitchen_stations",
                              "kitchen_tickets",
                              "kitchen_ticket_items",
                              "product_modifiers",
                              "product86s",
                              "quick_notes",
                              "branches"})
        EXPECT_TRUE(tableExists(QLatin1String(table))) << table;
    for (const char* table : kHrTables)
        EXPECT_TRUE(tableExists(QLatin1String(table))) << table;
    for (const char* index : {"idx_floor_decorations_floor", "idx_kitchen_tickets_station_status",
                              "idx_kitchen_tickets_order", "idx_kitchen_ticket_items_ticket",
                              "idx_product_modifiers_product", "idx_product86s_active",
                              "idx_restaurant_tables_floor", "idx_order_items_product_id"})
        EXPECT_TRUE(indexExists(QLatin1String(index))) << index;
    // Existing products are shown and sent to the kitchen, and count as halal.
    EXPECT_EQ(
        count(QStringLiteral(
            "SELECT COUNT(*) FROM products WHERE visible_in_pos = 1 AND show_in_kitchen = 1 "
            "AND print_to_kitchen = 1 AND is_halal = 1 AND is_spicy = 0 AND sell_by_weight = 0")),
        5);
    // Foreign keys are back on once the rebuild is done.
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
}

TEST_F(UpgradeSteps26To48Test, RunningTheStepsTwiceChangesNothing)
{
    PrintedLines printed;
    upgrade();
    const QStringList once = wholeFile();
    upgrade();
    EXPECT_EQ(wholeFile(), once);
    EXPECT_TRUE(printed.lines().isEmpty()) << printed.lines().join('\n').toStdString();
}

TEST_F(UpgradeSteps26To48Test, AFailingGuardedStepDoesNotStopTheOthers)
{
    // No warranties table: steps 28 and 27 fail at their ALTER, each under its own guard.
    db->execute(QStringLiteral("DROP TABLE warranties"));
    PrintedLines printed;
    upgrade();
    EXPECT_TRUE(printed.anyStartsWith(QStringLiteral("v28 migration soft-failed: ")));
    EXPECT_TRUE(printed.anyStartsWith(QStringLiteral("v27 migration soft-failed: ")));
    // Step 27 got as far as its warranties column, so the rebuild before it is done; step
    // 28's shop-name repair after its ALTER is skipped, as the guard ends the step.
    UpgradeContext ctx(*db);
    EXPECT_TRUE(ctx.productIdIsNullable());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT name FROM business_settings")).toString(),
              QStringLiteral("Mon Commerce"));
    EXPECT_TRUE(tableExists(QStringLiteral("branches")));
    EXPECT_TRUE(columns(QStringLiteral("products")).contains(QStringLiteral("visible_in_pos")));
}

TEST_F(UpgradeSteps26To48Test, OnlyTheStepsAboveTheStoredVersionRun)
{
    struct Case
    {
        int from;
        bool rebuilt;
        bool floors;        // step 35
        bool salt;          // step 43
        bool originalImage; // step 47
    };
    const Case cases[] = {
        {31, false, true, true, true},   {40, false, false, true, true},
        {46, false, false, false, true}, {47, false, false, false, false},
        {30, true, true, true, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir caseDir;
        SqlConnection file(caseDir.filePath(QStringLiteral("store.db")));
        file.executeScript(QString::fromUtf8(testing::storeShapesAtVersion25()));
        runUpgrade(file, c.from, upgradeSteps26To47());
        UpgradeContext ctx(file);
        EXPECT_EQ(ctx.productIdIsNullable(), c.rebuilt) << c.from;
        EXPECT_EQ(ctx.tableExists(QStringLiteral("floors")), c.floors) << c.from;
        EXPECT_EQ(
            ctx.existingColumns(QStringLiteral("users")).contains(QStringLiteral("password_salt")),
            c.salt)
            << c.from;
        EXPECT_EQ(ctx.existingColumns(QStringLiteral("products"))
                      .contains(QStringLiteral("original_image_bytes")),
                  c.originalImage)
            << c.from;
    }
}

class UpgradeSteps26To48HrTest : public ::testing::Test
{
protected:
    UpgradeSteps26To48HrTest()
    {
        db = std::make_unique<SqlConnection>(dir.filePath(QStringLiteral("store.db")));
        db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        db->executeScript(QString::fromUtf8(testing::storeShapesAtVersion25()));
    }
    void upgrade() { runUpgrade(*db, 47, upgradeStep48()); }
    QStringList columnNames(const QString& table)
    {
        QStringList names;
        for (const QVariantList& row :
             db->select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)).rows)
            names.append(row.at(1).toString());
        return names;
    }
    QString schemaSql()
    {
        QStringList all;
        for (const QVariantList& row :
             db->select(QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name")).rows)
            all.append(row.at(0).toString() + QLatin1Char('=') + row.at(1).toString());
        return all.join(QLatin1Char('\n'));
    }

    QTemporaryDir dir;
    std::unique_ptr<SqlConnection> db;
};

TEST_F(UpgradeSteps26To48HrTest, CreatesTheFifteenTablesAsDeclaredWithoutSyncUuid)
{
    upgrade();
    for (const char* table : kHrTables) {
        QStringList declared;
        for (const ColumnSchema& column : declaredTable(QLatin1String(table))->columns) {
            if (QLatin1String(column.sqlName) != QLatin1String("sync_uuid"))
                declared.append(QLatin1String(column.sqlName));
        }
        EXPECT_EQ(columnNames(QLatin1String(table)), declared) << table;
        EXPECT_EQ(
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table)))
                .toLongLong(),
            0)
            << table;
    }
    for (const char* index : kHrIndexes)
        EXPECT_TRUE(db->scalar(QStringLiteral(
                                   "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                               {QLatin1String(index)})
                        .isValid())
            << index;
}

TEST_F(UpgradeSteps26To48HrTest, AnEmployeeWithOnlyANameTakesTheDefaults)
{
    upgrade();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    db->execute(QStringLiteral("INSERT INTO hr_employees (full_name) VALUES ('Amina')"));
    const SqlRows row = db->select(
        QStringLiteral("SELECT status, dependants, base_salary, sync_status, created_at, "
                       "updated_at, typeof(created_at) FROM hr_employees"));
    EXPECT_EQ(row.value(0, QStringLiteral("status")).toString(), QStringLiteral("active"));
    EXPECT_EQ(row.value(0, QStringLiteral("dependants")).toInt(), 0);
    EXPECT_EQ(row.value(0, QStringLiteral("base_salary")).toDouble(), 0.0);
    EXPECT_EQ(row.value(0, QStringLiteral("sync_status")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(row.value(0, QStringLiteral("typeof(created_at)")).toString(),
              QStringLiteral("integer"));
    EXPECT_GE(row.value(0, QStringLiteral("created_at")).toLongLong(), before);
    EXPECT_LE(row.value(0, QStringLiteral("created_at")).toLongLong(),
              QDateTime::currentSecsSinceEpoch());
    EXPECT_EQ(row.value(0, QStringLiteral("updated_at")),
              row.value(0, QStringLiteral("created_at")));
}

TEST_F(UpgradeSteps26To48HrTest, RunningTwiceChangesNothing)
{
    upgrade();
    const QString once = schemaSql();
    upgrade();
    EXPECT_EQ(schemaSql(), once);
}

TEST_F(UpgradeSteps26To48HrTest, AnEarlierEmployeesTableKeepsItsFormAndRowsAndTheUpgradeFinishes)
{
    // Without branch_id and status, two of its indexes cannot be made: they are skipped
    // and printed rather than shutting the file for good.
    db->executeScript(QStringLiteral(
        "CREATE TABLE hr_employees (id INTEGER PRIMARY KEY, full_name TEXT NOT NULL);"
        "INSERT INTO hr_employees (id, full_name) VALUES (7, 'Youssef');"));
    PrintedLines printed;
    upgrade();
    EXPECT_EQ(columnNames(QStringLiteral("hr_employees")),
              (QStringList{QStringLiteral("id"), QStringLiteral("full_name")}));
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT full_name FROM hr_employees WHERE id = 7")).toString(),
        QStringLiteral("Youssef"));
    EXPECT_TRUE(printed.anyStartsWith(QStringLiteral("migration stmtSafe skipped: ")));
    for (const char* table : kHrTables)
        EXPECT_FALSE(columnNames(QLatin1String(table)).isEmpty()) << table;
}

TEST_F(UpgradeSteps26To48HrTest, AFailingTableStatementEndsTheUpgradeAndLeavesNothingHalfMade)
{
    // An index already named like a table the step makes: that CREATE TABLE fails.
    db->execute(QStringLiteral("CREATE INDEX hr_leaves ON orders(created_at)"));
    EXPECT_THROW(upgrade(), SqlError);
    EXPECT_TRUE(columnNames(QStringLiteral("hr_employees")).isEmpty());
    db->execute(QStringLiteral("DROP INDEX hr_leaves"));
    upgrade();
    EXPECT_FALSE(columnNames(QStringLiteral("hr_leaves")).isEmpty());
}

} // namespace
} // namespace varnek
