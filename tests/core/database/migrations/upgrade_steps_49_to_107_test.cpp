#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "core/database/migrations/upgrade_runner.h"
#include "core/database/shared_indexes.h"
#include "core/database/table_registry.h"
#include "support/old_store_fixtures.h"

namespace varnek {
namespace {

const QStringList kHrTables = {QStringLiteral("hr_employees"),
                               QStringLiteral("hr_contracts"),
                               QStringLiteral("hr_attendance"),
                               QStringLiteral("hr_leaves"),
                               QStringLiteral("hr_advances"),
                               QStringLiteral("hr_payrolls"),
                               QStringLiteral("hr_payroll_lines"),
                               QStringLiteral("hr_bonuses"),
                               QStringLiteral("hr_commissions"),
                               QStringLiteral("hr_public_holidays"),
                               QStringLiteral("hr_cnss_declarations"),
                               QStringLiteral("hr_performance_reviews"),
                               QStringLiteral("hr_employee_documents"),
                               QStringLiteral("hr_timesheets"),
                               QStringLiteral("hr_alerts")};

QStringList& printed()
{
    static QStringList lines;
    return lines;
}

void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    printed().append(message);
}

class UpgradeSteps49To107Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<SqlConnection>(dir.path() + QStringLiteral("/pos_tarvel.db"));
        printed().clear();
        previousHandler = qInstallMessageHandler(capture);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    void makeShopAt48()
    {
        db->executeScript(QString::fromUtf8(testing::storeShapesAtVersion48()));
        for (const QString& table : kHrTables)
            db->execute(
                QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT)")
                    .arg(table));
        db->execute(QStringLiteral("INSERT INTO hr_employees (name) VALUES ('Sara')"));
        db->executeScript(QString::fromUtf8(testing::storeRowsAtVersion48()));
    }

    void upgrade(int from) { runUpgrade(*db, from, upgradeSteps49To107()); }

    QVariant one(const QString& sql) { return db->scalar(sql); }
    QSet<QString> columnsOf(const QString& table)
    {
        QSet<QString> names;
        for (const QVariantList& row :
             db->select(QStringLiteral("PRAGMA table_info(%1)").arg(table)).rows)
            names.insert(row.value(1).toString());
        return names;
    }
    bool exists(const QString& type, const QString& name)
    {
        return one(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"),
                   {type, name})
            .isValid();
    }
    QVariant one(const QString& sql, const SqlArgs& args) { return db->scalar(sql, args); }

    // Everything a file holds, schema and rows, as text: two runs must leave the same.
    QString dump()
    {
        QStringList out;
        const SqlRows objects = db->select(
            QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE "
                           "'sqlite_%' ORDER BY type, name"));
        for (const QVariantList& object : objects.rows) {
            out.append(object.value(0).toString() + QLatin1Char(' ') + object.value(2).toString());
            if (object.value(0).toString() != QLatin1String("table"))
                continue;
            for (const QVariantList& row :
                 db->select(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid")
                                .arg(object.value(1).toString()))
                     .rows) {
                QStringList cells;
                for (const QVariant& cell : row)
                    cells.append(cell.isValid() ? cell.toString() : QStringLiteral("NULL"));
                out.append(cells.join(QLatin1Char('|')));
            }
        }
        return out.join(QLatin1Char('\n'));
    }

    QTemporaryDir dir;
    std::unique_ptr<SqlConnection> db;
    QtMessageHandler previousHandler = nullptr;
};

const QRegularExpression kUuidV4(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

struct PromisedColumn
{
    const char* table;
    const char* column;
};

// Every column that the steps add, with the definition of today's declared table.
const PromisedColumn kPromisedColumns[] = {
    {"stock_ledger", "edit_uuid"},
    {"stock_ledger", "order_item_uuid"},
    {"orders", "edit_seq"},
    {"orders", "last_edit_uuid"},
    {"order_items", "edit_seq"},
    {"order_items", "edit_uuid"},
    {"wallet_entries", "related_order_uuid"},
    {"stock_ledger", "batch_uuid"},
    {"stock_ledger", "batch_qty"},
    {"products", "warehouse_id"},
    {"cash_closures", "owner_verified_cash"},
    {"cash_closures", "owner_verified_by"},
    {"cash_closures", "owner_verified_at"},
    {"wallet_entries", "account"},
    {"recurring_expenses", "interval_months"},
    {"recurring_expenses", "end_date"},
    {"expenses", "category"},
    {"expenses", "payment_method"},
    {"expenses", "branch_uuid"},
    {"expenses", "attachment_path"},
    {"expenses", "created_by"},
    {"products", "unit_kind"},
    {"products", "stock_precise"},
    {"users", "default_warehouse_id"},
    {"users", "allowed_warehouse_ids"},
    {"products", "semi_wholesale_price"},
    {"customers", "price_level"},
    {"users", "updated_at_sync"},
    {"business_settings", "updated_at_sync"},
    {"addons", "cost"},
    {"delivery_drivers", "access_token"},
    {"products", "description"},
    {"delivery_orders", "order_number"},
    {"loyalty_settings", "stamp_reward_value"},
    {"customers", "stamp_earned"},
    {"customers", "stamp_count"},
    {"loyalty_settings", "stamp_goal"},
    {"loyalty_settings", "stamp_label"},
    {"categories", "image_url"},
    {"delivery_orders", "discount"},
    {"delivery_orders", "coupon_code"},
    {"kitchen_tickets", "paid_at"},
    {"product86s", "sync_uuid"},
    {"product86s", "updated_at_sync"},
    {"floor_decorations", "sync_uuid"},
    {"floor_decorations", "updated_at_sync"},
    {"product_modifiers", "sync_uuid"},
    {"product_modifiers", "deleted_at"},
    {"kitchen_tickets", "delivery_order_id"},
    {"business_settings", "loyalty_enabled"},
    {"business_settings", "loyalty_target"},
    {"business_settings", "loyalty_reward_type"},
    {"business_settings", "loyalty_reward_value"},
    {"business_settings", "google_review_url"},
    {"floors", "sync_uuid"},
    {"restaurant_tables", "sync_uuid"},
    {"kitchen_stations", "sync_uuid"},
    {"kitchen_tickets", "sync_uuid"},
    {"kitchen_ticket_items", "sync_uuid"},
    {"business_settings", "store_type"},
    {"business_settings", "menu_enabled"},
    {"business_settings", "menu_slug"},
    {"delivery_orders", "order_type"},
    {"delivery_orders", "table_number"},
    {"products", "available"},
    {"products", "track_inventory"},
};

TEST_F(UpgradeSteps49To107Test, FileAt48GainsEveryPromisedColumnAsDeclared)
{
    makeShopAt48();
    upgrade(48);

    for (const PromisedColumn& promised : kPromisedColumns) {
        const QString where = QLatin1String(promised.table) + QLatin1Char('.')
                              + QLatin1String(promised.column);
        const TableSchema* table = declaredTable(QLatin1String(promised.table));
        ASSERT_NE(table, nullptr) << where.toStdString();
        const ColumnSchema& declaredColumn =
            table->columns[std::size_t(table->indexOf(QLatin1String(promised.column)))];
        const SqlRows info = db->select(
            QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(promised.table)));
        bool found = false;
        for (std::size_t i = 0; i < info.size(); ++i) {
            if (info.value(i, QStringLiteral("name")).toString() != QLatin1String(promised.column))
                continue;
            found = true;
            EXPECT_EQ(info.value(i, QStringLiteral("notnull")).toInt() == 1,
                      !declaredColumn.nullable)
                << where.toStdString();
            const QString declaredDefault = declaredColumn.sqlDefault
                                                ? QString::fromUtf8(declaredColumn.sqlDefault)
                                                : QString();
            EXPECT_EQ(info.value(i, QStringLiteral("dflt_value")).toString(), declaredDefault)
                << where.toStdString();
        }
        EXPECT_TRUE(found) << where.toStdString();
    }
    for (const QString& table : kHrTables)
        EXPECT_TRUE(columnsOf(table).contains(QStringLiteral("sync_uuid"))) << table.toStdString();
}

TEST_F(UpgradeSteps49To107Test, FileAt48GainsTheTablesAndIndexesOfTheSteps)
{
    makeShopAt48();
    upgrade(48);

    for (const char* table : {"planner_tasks", "refund_operations", "refund_lines",
                              "customer_prices", "warehouses", "stock_ledger", "warehouse_balances",
                              "ingredient_movements", "stamp_rewards", "loyalty_rewards"})
        EXPECT_TRUE(exists(QStringLiteral("table"), QLatin1String(table))) << table;
    for (const char* index :
         {"idx_planner_tasks_due", "idx_planner_tasks_completed", "idx_planner_tasks_order_id",
          "idx_refund_ops_order", "idx_refund_lines_item", "idx_wallet_entries_related_order_uuid",
          "idx_expenses_date", "idx_expenses_category", "idx_customer_prices_cust_prod",
          "idx_ledger_wh_prod", "idx_ledger_created", "idx_ledger_ref"})
        EXPECT_TRUE(exists(QStringLiteral("index"), QLatin1String(index))) << index;
    // Step 99 runs before step 84 makes the ledger; the open-time pass makes this one.
    EXPECT_FALSE(exists(QStringLiteral("index"), QStringLiteral("idx_sl_batch_uuid")));

    // The raw-SQL tables hold exactly the columns their statements give, in order.
    const auto orderedColumns = [&](const QString& table) {
        QStringList names;
        for (const QVariantList& row :
             db->select(QStringLiteral("PRAGMA table_info(%1)").arg(table)).rows)
            names.append(row.value(1).toString());
        return names.join(QLatin1Char(','));
    };
    EXPECT_EQ(orderedColumns(QStringLiteral("planner_tasks")),
              QStringLiteral(
                  "id,title,notes,due_date,order_id,customer_name,customer_phone,reminder_minutes,"
                  "is_reminded,is_completed,completed_at,created_at"));
    EXPECT_EQ(
        orderedColumns(QStringLiteral("refund_operations")),
        QStringLiteral(
            "refund_uuid,order_uuid,fingerprint,status,reason,created_at,completed_at,tenant_id"));
    EXPECT_EQ(orderedColumns(QStringLiteral("refund_lines")),
              QStringLiteral("refund_uuid,order_item_uuid,quantity,applied_amount"));
    EXPECT_EQ(
        orderedColumns(QStringLiteral("customer_prices")),
        QStringLiteral(
            "uuid,customer_id,product_id,price,tenant_id,updated_at,updated_at_sync,deleted_at"));
    // One price per customer and product.
    db->execute(QStringLiteral("INSERT INTO customer_prices (uuid, customer_id, product_id, price) "
                               "VALUES ('a', 1, 1, 10)"));
    EXPECT_THROW(db->execute(QStringLiteral("INSERT INTO customer_prices (uuid, customer_id, "
                                            "product_id, price) VALUES ('b', 1, 1, 11)")),
                 SqlError);
}

TEST_F(UpgradeSteps49To107Test, FileAt48KeepsEveryRowAndValue)
{
    makeShopAt48();
    upgrade(48);

    EXPECT_EQ(
        one(QStringLiteral("SELECT group_concat(id || ':' || name || ':' || price || ':' || "
                           "tenant_id, ',') FROM products"))
            .toString(),
        QStringLiteral(
            "1:Tea:12.5:default,2:Sugar:8.0:default,3:Olives:40.0:shop2,4:Old soap:5.0:default"));
    EXPECT_EQ(one(QStringLiteral(
                      "SELECT group_concat(name || ':' || ifnull(phone, '-'), ',') FROM customers"))
                  .toString(),
              QStringLiteral("Amina:0600000000,Youssef:-"));
    for (const char* table : {"orders",
                              "order_items",
                              "delivery_orders",
                              "delivery_drivers",
                              "business_settings",
                              "loyalty_settings",
                              "users",
                              "wallet_entries",
                              "expenses",
                              "recurring_expenses",
                              "cash_closures",
                              "product_batches",
                              "addons",
                              "product_modifiers",
                              "product86s",
                              "purchase_requests",
                              "floor_decorations",
                              "floors",
                              "kitchen_tickets",
                              "categories",
                              "hr_employees"})
        EXPECT_GE(one(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(),
                  1)
            << table;
    EXPECT_EQ(one(QStringLiteral("SELECT store_name FROM business_settings")).toString(),
              QStringLiteral("Hanout"));
    // New columns read their defaults on old rows.
    EXPECT_EQ(
        one(QStringLiteral(
                "SELECT available || track_inventory || stock_precise FROM products WHERE id = 1"))
            .toString(),
        QStringLiteral("100"));
    EXPECT_EQ(one(QStringLiteral("SELECT order_type FROM delivery_orders")).toString(),
              QStringLiteral("delivery"));
    EXPECT_EQ(
        one(QStringLiteral("SELECT loyalty_target || loyalty_reward_type FROM business_settings"))
            .toString(),
        QStringLiteral("5free"));
    // Price level and semi-wholesale price are filled.
    EXPECT_EQ(one(QStringLiteral("SELECT group_concat(price_level) FROM customers")).toString(),
              QStringLiteral("normal,normal"));
    EXPECT_EQ(
        one(QStringLiteral("SELECT count(*) FROM products WHERE semi_wholesale_price = price"))
            .toInt(),
        4);
}

TEST_F(UpgradeSteps49To107Test, RunningTheStepsTwiceLeavesWhatOneRunLeft)
{
    makeShopAt48();
    upgrade(48);
    // Step 99 met no ledger on the first run; the open-time pass that follows makes its index.
    shared_indexes::createBatchLedgerIndex(*db);
    // Times written by the steps are the only values allowed to move.
    db->execute(QStringLiteral("UPDATE orders SET updated_at_sync = 1"));
    db->execute(QStringLiteral("UPDATE warehouse_balances SET updated_at = 1"));
    db->execute(QStringLiteral("UPDATE product_batches SET updated_at = 1"));
    const QString once = dump();
    printed().clear();

    upgrade(48);
    db->execute(QStringLiteral("UPDATE orders SET updated_at_sync = 1"));
    db->execute(QStringLiteral("UPDATE warehouse_balances SET updated_at = 1"));
    db->execute(QStringLiteral("UPDATE product_batches SET updated_at = 1"));
    EXPECT_EQ(dump(), once);
    EXPECT_EQ(one(QStringLiteral("SELECT count(*) FROM warehouses WHERE code = 'MAIN'")).toInt(),
              1);
    // The plain ALTERs print their skip on the second run.
    EXPECT_TRUE(printed()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("duplicate column name: user_name")));
}

TEST_F(UpgradeSteps49To107Test, FailingStatementsPrintAndTheUpgradeGoesOn)
{
    makeShopAt48();
    db->execute(QStringLiteral("DROP TABLE delivery_drivers"));
    db->execute(QStringLiteral("DROP TABLE kitchen_tickets"));
    upgrade(48);

    const QString lines = printed().join(QLatin1Char('\n'));
    // No sync inbox at this version: the plain ALTER is skipped.
    EXPECT_TRUE(
        lines.contains(QStringLiteral("migration stmtSafe skipped: no such table: vn_sync_inbox")));
    // The probes of steps 78 and 70 see no columns; the add then fails under the step guard.
    EXPECT_TRUE(lines.contains(QStringLiteral("v78 driver access_token migration soft-failed: ")));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("v70 kitchen_tickets.paid_at migration soft-failed: ")));
    // The steps after them still ran.
    EXPECT_TRUE(columnsOf(QStringLiteral("products")).contains(QStringLiteral("available")));
    EXPECT_TRUE(columnsOf(QStringLiteral("floors")).contains(QStringLiteral("sync_uuid")));
    // A missing table under the column guard passes without a word.
    EXPECT_FALSE(lines.contains(QStringLiteral("addColumnSafe(kitchen_tickets)")));
}

TEST_F(UpgradeSteps49To107Test, SyncUuidsAreStampedOnRowsWithoutOne)
{
    makeShopAt48();
    db->execute(QStringLiteral("INSERT INTO product_variants (product_id, name, price, sync_uuid) "
                               "VALUES (1, 'Big', 15, ''), (1, 'Small', 10, NULL)"));
    db->execute(QStringLiteral("ALTER TABLE floors ADD COLUMN sync_uuid TEXT"));
    db->execute(QStringLiteral("UPDATE floors SET sync_uuid = ''"));
    upgrade(48);

    for (const char* table :
         {"product86s", "purchase_requests", "floor_decorations", "product_modifiers", "addons",
          "floors", "kitchen_tickets", "hr_employees"}) {
        const SqlRows rows = db->select(
            QStringLiteral("SELECT sync_uuid FROM %1").arg(QLatin1String(table)));
        ASSERT_FALSE(rows.isEmpty()) << table;
        for (const QVariantList& row : rows.rows)
            EXPECT_TRUE(kUuidV4.match(row.value(0).toString()).hasMatch())
                << table << " " << row.value(0).toString().toStdString();
    }
    // A batch that had an identity keeps it; the one without gets one.
    EXPECT_EQ(one(QStringLiteral(
                      "SELECT count(*) FROM product_batches WHERE sync_uuid = 'kept-batch-uuid'"))
                  .toInt(),
              1);
    EXPECT_EQ(
        one(QStringLiteral("SELECT count(*) FROM product_batches WHERE sync_uuid IS NULL")).toInt(),
        0);
    // Only the restaurant step replaces empty identities.
    EXPECT_EQ(
        one(QStringLiteral("SELECT sync_uuid FROM product_variants WHERE name = 'Big'")).toString(),
        QString());
    EXPECT_TRUE(kUuidV4
                    .match(one(QStringLiteral(
                                   "SELECT sync_uuid FROM product_variants WHERE name = 'Small'"))
                               .toString())
                    .hasMatch());
    // Each row its own.
    EXPECT_EQ(one(QStringLiteral("SELECT count(DISTINCT sync_uuid) FROM product_batches")).toInt(),
              2);
}

TEST_F(UpgradeSteps49To107Test, WarehousesAndOpeningBalancesStartFromProductStock)
{
    makeShopAt48();
    upgrade(48);

    EXPECT_EQ(one(QStringLiteral("SELECT name || '|' || is_main || is_active || '|' || tenant_id "
                                 "FROM warehouses WHERE code = 'MAIN'"))
                  .toString(),
              QStringLiteral("المستودع الرئيسي|11|default"));
    // Stock after the batch repair, which runs first: Tea 5 from its batches, Olives 3.25 by weight.
    const SqlRows ledger = db->select(
        QStringLiteral("SELECT product_id, quantity_delta, note, sync_uuid, warehouse_id = (SELECT "
                       "id FROM warehouses WHERE code = 'MAIN') "
                       "FROM stock_ledger ORDER BY product_id"));
    ASSERT_EQ(ledger.size(), 2u); // Sugar has no stock, the old soap is deleted
    EXPECT_EQ(ledger.rows[0].value(0).toInt(), 1);
    EXPECT_DOUBLE_EQ(ledger.rows[0].value(1).toDouble(), 5.0);
    EXPECT_EQ(ledger.rows[0].value(2).toString(),
              QStringLiteral("v84 opening balance (from products.stock)"));
    // Openings are named after the product's sync identity, never after its local id alone:
    // product 1 of this till and product 1 of another are not the same product.
    static const QRegularExpression openingOf(QStringLiteral(
        "^opening-(\\w+)-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QRegularExpressionMatch first = openingOf.match(ledger.rows[0].value(3).toString());
    const QRegularExpressionMatch second = openingOf.match(ledger.rows[1].value(3).toString());
    ASSERT_TRUE(first.hasMatch()) << ledger.rows[0].value(3).toString().toStdString();
    ASSERT_TRUE(second.hasMatch()) << ledger.rows[1].value(3).toString().toStdString();
    EXPECT_EQ(first.captured(1), QStringLiteral("default"));
    EXPECT_EQ(second.captured(1), QStringLiteral("shop2"));
    EXPECT_EQ(ledger.rows[0].value(4).toInt(), 1);
    EXPECT_DOUBLE_EQ(ledger.rows[1].value(1).toDouble(), 3.25);
    EXPECT_EQ(one(QStringLiteral(
                      "SELECT group_concat(product_id || ':' || quantity) FROM warehouse_balances"))
                  .toString(),
              QStringLiteral("1:5.0,3:3.25"));
}

TEST_F(UpgradeSteps49To107Test, ExistingMainWarehouseAndOpeningRowsAreNotAddedAgain)
{
    makeShopAt48();
    db->execute(declaredTable(QStringLiteral("warehouses"))->createTableSql());
    db->execute(declaredTable(QStringLiteral("stock_ledger"))->createTableSql());
    db->execute(declaredTable(QStringLiteral("warehouse_balances"))->createTableSql());
    db->execute(QStringLiteral("INSERT INTO warehouses (id, code, name) VALUES (5, 'MAIN', "
                               "'Shop'), (6, 'BACK', 'Back room')"));
    db->executeScript(QStringLiteral("INSERT INTO stock_ledger (warehouse_id, product_id, "
                                     "movement_type, quantity_delta, sync_uuid) VALUES "
                                     "(5, 1, 'opening', 10, ''), (5, 1, 'sale', -3, 'x'), (6, 3, "
                                     "'opening', 2, NULL), (6, 3, 'transfer', 1.5, 'y');"
                                     "INSERT INTO warehouse_balances (warehouse_id, product_id, "
                                     "quantity) VALUES (5, 1, 99), (6, 9, 4);"));
    upgrade(83);

    EXPECT_EQ(one(QStringLiteral("SELECT count(*) FROM warehouses")).toInt(), 2);
    EXPECT_EQ(
        one(QStringLiteral("SELECT count(*) FROM stock_ledger WHERE movement_type = 'opening'"))
            .toInt(),
        2);
    // Existing opening rows without an identity got their fixed one.
    const QStringList openings =
        one(QStringLiteral(
                "SELECT group_concat(sync_uuid) FROM stock_ledger WHERE movement_type = 'opening'"))
            .toString()
            .split(QLatin1Char(','));
    ASSERT_EQ(openings.size(), 2);
    EXPECT_NE(openings[0], openings[1]);
    for (const QString& opening : openings)
        EXPECT_TRUE(opening.startsWith(QStringLiteral("opening-default-")) && opening.size() > 30)
            << opening.toStdString();
    // Balances are the ledger sums; a pair without ledger rows keeps its balance. The lot
    // repair (91, 92) took Tea's card from 7 to its lots' 5: its ledger in the main warehouse
    // follows by an adjusting row, and so does the balance.
    EXPECT_EQ(
        one(QStringLiteral(
                "SELECT group_concat(warehouse_id || '/' || product_id || ':' || quantity) FROM "
                "(SELECT * FROM warehouse_balances ORDER BY warehouse_id, product_id)"))
            .toString(),
        QStringLiteral("5/1:5.0,6/3:3.5,6/9:4.0"));
    EXPECT_EQ(one(QStringLiteral("SELECT group_concat(warehouse_id || '/' || quantity_delta || "
                                 "'/' || sync_uuid) FROM stock_ledger WHERE movement_type = "
                                 "'count_adjust'"))
                  .toString(),
              QStringLiteral("5/-2.0/v92-lotstock-l1-w5"));
}

TEST_F(UpgradeSteps49To107Test, BatchStockRepairSumsLiveBatchesOfUnweighedProducts)
{
    makeShopAt48();
    db->executeScript(
        QStringLiteral("INSERT INTO product_batches (product_id, quantity) VALUES (3, 1), (4, 2);"
                       "INSERT INTO product_batches (product_id, quantity, deleted_at) VALUES (1, "
                       "100, 1700000000), (2, -4, 1700000000);"));
    upgrade(90);

    // Tea: 5 + (-2 made 0); the deleted batch does not count.
    EXPECT_DOUBLE_EQ(one(QStringLiteral("SELECT stock FROM products WHERE id = 1")).toDouble(),
                     5.0);
    EXPECT_DOUBLE_EQ(one(QStringLiteral("SELECT stock FROM products WHERE id = 2")).toDouble(),
                     0.0); // only a deleted batch
    EXPECT_DOUBLE_EQ(one(QStringLiteral("SELECT stock FROM products WHERE id = 3")).toDouble(),
                     3.25); // sold by weight
    EXPECT_DOUBLE_EQ(one(QStringLiteral("SELECT stock FROM products WHERE id = 4")).toDouble(),
                     9.0); // deleted product
    EXPECT_EQ(
        one(QStringLiteral(
                "SELECT count(*) FROM product_batches WHERE deleted_at IS NULL AND quantity < 0"))
            .toInt(),
        0);
    EXPECT_EQ(one(QStringLiteral("SELECT quantity FROM product_batches WHERE deleted_at IS NOT "
                                 "NULL AND product_id = 2"))
                  .toInt(),
              -4);
    EXPECT_GT(
        one(QStringLiteral("SELECT updated_at FROM product_batches WHERE id = 2")).toLongLong(),
        1700000000);
}

TEST_F(UpgradeSteps49To107Test, FilesAt92And93RunTheSameSteps)
{
    for (int from : {92, 93}) {
        SCOPED_TRACE(from);
        db = std::make_unique<SqlConnection>(dir.path() + QStringLiteral("/at%1.db").arg(from));
        makeShopAt48();
        upgrade(from);
        EXPECT_EQ(
            one(QStringLiteral("SELECT count(*) FROM product_batches WHERE quantity < 0")).toInt(),
            1);
        EXPECT_TRUE(exists(QStringLiteral("index"), QStringLiteral("idx_expenses_date")));
        EXPECT_FALSE(columnsOf(QStringLiteral("products")).contains(QStringLiteral("unit_kind")));
    }
}

struct RefundCase
{
    const char* name;
    double subtotal;
    double discount;
    double storedRefund;
    double unitPrice;
    int quantity;
    int refunded;
    QVariant weightKg;
    const char* unitCode;
    double expected;
};

class UpgradeSteps49To107RefundTest : public UpgradeSteps49To107Test,
                                      public ::testing::WithParamInterface<RefundCase>
{};

TEST_P(UpgradeSteps49To107RefundTest, RefundedAmountIsRecomputedFromItsLines)
{
    const RefundCase& c = GetParam();
    makeShopAt48();
    db->execute(QStringLiteral("DELETE FROM order_items"));
    db->execute(QStringLiteral("DELETE FROM orders"));
    db->execute(QStringLiteral("INSERT INTO orders (id, subtotal, discount, total, "
                               "refunded_amount) VALUES (9, ?, ?, ?, ?)"),
                {c.subtotal, c.discount, c.subtotal - c.discount, c.storedRefund});
    db->execute(QStringLiteral("INSERT INTO order_items (order_id, unit_price, quantity, "
                               "refunded_quantity, weight_kg, unit_code) "
                               "VALUES (9, ?, ?, ?, ?, ?)"),
                {c.unitPrice, c.quantity, c.refunded, c.weightKg,
                 c.unitCode ? QVariant(QString::fromUtf8(c.unitCode)) : QVariant()});
    upgrade(89);

    EXPECT_DOUBLE_EQ(
        one(QStringLiteral("SELECT refunded_amount FROM orders WHERE id = 9")).toDouble(),
        c.expected);
    const bool recomputed = c.storedRefund < 0.01 && c.refunded > 0;
    EXPECT_EQ(
        one(QStringLiteral("SELECT updated_at_sync IS NOT NULL FROM orders WHERE id = 9")).toInt(),
        recomputed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeSteps49To107RefundTest,
    ::testing::Values(
        RefundCase{"PlainLine", 50, 0, 0, 12.5, 4, 2, QVariant(), nullptr, 25.0},
        RefundCase{"DiscountShrinksTheRefund", 50, 5, 0, 12.5, 4, 2, QVariant(), nullptr, 22.5},
        RefundCase{"WeighedInGramsHalfReturned", 30, 0, 0, 0.02, 2, 1, 0.75, "g", 7.5},
        RefundCase{"WeighedInKilos", 30, 0, 0, 40, 1, 1, 0.5, "kg", 20.0},
        RefundCase{"WeighedInPounds", 30, 0, 0, 10, 1, 1, 1.0, "lb", 22.05},
        RefundCase{"WeighedPer100g", 30, 0, 0, 3, 1, 1, 0.25, "100g", 7.5},
        RefundCase{"WeighedWithNoQuantity", 30, 0, 0, 3, 0, 1, 0.25, "100g", 0.0},
        RefundCase{"AlreadyRecordedIsKept", 50, 0, 0.01, 12.5, 4, 2, QVariant(), nullptr, 0.01},
        RefundCase{"NothingRefundedIsKept", 50, 0, 0, 12.5, 4, 0, QVariant(), nullptr, 0.0}),
    [](const ::testing::TestParamInfo<RefundCase>& param) {
        return std::string(param.param.name);
    });

TEST_F(UpgradeSteps49To107Test, PreciseStockIsDividedOnceOnAFileAt88)
{
    makeShopAt48();
    db->executeScript(QStringLiteral(
        "ALTER TABLE products ADD COLUMN unit_kind TEXT;"
        "ALTER TABLE products ADD COLUMN stock_precise INTEGER NOT NULL DEFAULT 0 CHECK "
        "(stock_precise IN (0, 1));"
        "UPDATE products SET stock = 2500, min_stock = 1500, stock_precise = 1 WHERE id = 3;"
        "INSERT INTO inventory_count_lines (count_id, product_id, expected_stock, counted_stock) "
        "VALUES (1, 3, 2500, 2000), (1, 1, 7, 6);"
        "INSERT INTO stock_movements (product_id, type, quantity, stock_before, stock_after) "
        "VALUES "
        "(3, 'sale', 500, 3000, 2500), (1, 'sale', 1, 8, 7);"));
    upgrade(88);

    EXPECT_EQ(one(QStringLiteral("SELECT stock || '/' || min_stock FROM products WHERE id = 3"))
                  .toString(),
              QStringLiteral("2.5/1"));
    EXPECT_EQ(one(QStringLiteral("SELECT group_concat(expected_stock || '/' || counted_stock) FROM "
                                 "inventory_count_lines"))
                  .toString(),
              QStringLiteral("2.5/2.0,7.0/6.0"));
    EXPECT_EQ(one(QStringLiteral("SELECT group_concat(quantity || '/' || stock_before || '/' || "
                                 "stock_after) FROM stock_movements"))
                  .toString(),
              QStringLiteral("0.5/3.0/2.5,1.0/8.0/7.0"));
    EXPECT_EQ(one(QStringLiteral("SELECT count(*) FROM products WHERE stock_precise <> 0")).toInt(),
              0);

    upgrade(88);
    EXPECT_EQ(one(QStringLiteral("SELECT stock FROM products WHERE id = 3")).toString(),
              QStringLiteral("2.5"));
    EXPECT_EQ(one(QStringLiteral("SELECT group_concat(quantity) FROM stock_movements")).toString(),
              QStringLiteral("0.5,1.0"));
}

TEST_F(UpgradeSteps49To107Test, OlderFilesMeetNoPreciseFlagAndKeepTheirStock)
{
    makeShopAt48();
    db->execute(QStringLiteral("UPDATE products SET stock = 2500 WHERE id = 3"));
    upgrade(87);
    EXPECT_DOUBLE_EQ(one(QStringLiteral("SELECT stock FROM products WHERE id = 3")).toDouble(),
                     2500.0);
    EXPECT_EQ(one(QStringLiteral("SELECT group_concat(stock_precise) FROM products")).toString(),
              QStringLiteral("0,0,0,0"));
}

TEST_F(UpgradeSteps49To107Test, CurrentFileRunThroughTheStepsKeepsItsRows)
{
    // A file whose tables already hold every declared column: every addition is a no-op or a
    // printed skip, and the steps never stop.
    for (const TableSchema* table : declaredTables())
        db->execute(table->createTableSql());
    db->executeScript(
        QStringLiteral("INSERT INTO products (name, price, stock, semi_wholesale_price) VALUES "
                       "('Milk', 9, 4, 8.5);"
                       "INSERT INTO customers (name, price_level) VALUES ('Hind', 'wholesale');"));
    upgrade(48);
    EXPECT_EQ(one(QStringLiteral("SELECT semi_wholesale_price FROM products")).toDouble(), 8.5);
    EXPECT_EQ(one(QStringLiteral("SELECT price_level FROM customers")).toString(),
              QStringLiteral("wholesale"));
    EXPECT_TRUE(exists(QStringLiteral("index"), QStringLiteral("idx_sl_batch_uuid")));
    EXPECT_FALSE(printed().join(QLatin1Char('\n')).contains(QStringLiteral("soft-failed")));
}

} // namespace
} // namespace varnek
