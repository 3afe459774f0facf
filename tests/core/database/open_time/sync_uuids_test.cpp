#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

#include "core/database/open_time/raw_sql_tables.h"
#include "core/database/open_time/sync_uuids.h"
#include "core/database/open_time/tombstone_queue.h"
#include "core/database/table_registry.h"
#include "support/printed_lines.h"
#include "support/scratch_database.h"

namespace varnek {
namespace {

using namespace varnek::open_time;

// ---- helpers -----------------------------------------------------------------------

using testing::PrintedLines;

// Every row of a table as text, in rowid order.
QStringList rowsOf(SqlConnection& connection, const QString& table)
{
    QStringList out;
    connection.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table), {},
                     [&](const SqlCursor& cursor) {
                         QStringList cells;
                         for (int i = 0; i < cursor.columnCount(); ++i)
                             cells.append(cursor.isNull(i) ? QStringLiteral("NULL")
                                                           : cursor.text(i));
                         out.append(cells.join(QLatin1Char('|')));
                     });
    return out;
}

QStringList schemaOf(SqlConnection& connection)
{
    QStringList lines;
    for (const QVariantList& row :
         connection
             .select(QStringLiteral(
                 "SELECT type, name, IFNULL(sql, '') FROM sqlite_master ORDER BY type, name"))
             .rows)
        lines.append(row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString()
                     + QLatin1Char(' ') + row.value(2).toString());
    return lines;
}

bool hasObject(SqlConnection& connection, const QString& type, const QString& name)
{
    return connection
        .scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"),
                {type, name})
        .isValid();
}

const QStringList kMasterTables = {"products", "categories", "warehouses", "customers",
                                   "suppliers"};

const QStringList kWatchedTables = {
    "products",
    "categories",
    "warehouses",
    "customers",
    "suppliers",
    "orders",
    "order_items",
    "stock_movements",
    "stock_ledger",
    "product_batches",
    "batch_movements",
    "warehouse_balances",
    "product_barcodes",
    "purchases",
    "purchase_items",
    "customer_prices",
    "vn_pending_tombstones",
};

const QRegularExpression kUuidV4(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// A file with every declared table, the raw-SQL tables the merge touches, the tombstone
// queue and the triggers; the audit records are collected.
class SyncUuidsFixture : public ::testing::Test
{
protected:
    SyncUuidsFixture()
    {
        for (const TableSchema* table : declaredTables())
            db().executeScript(table->createTableSql());
        ensureCustomerPrices(db());
        ensureTombstoneQueue(db(), [] {});
        ensureSyncUuidAutostampTriggers(db());
        record = [this](const AutoWrite& write) { records.push_back(write); };
    }

    SqlConnection& db() { return scratch.connection(); }

    qint64 insert(const QString& sql, const SqlArgs& args = {})
    {
        db().execute(sql, args);
        return db().lastInsertRowId();
    }
    qint64 product(const QString& name, const QVariant& uuid, const QVariant& barcode = {},
                   double stock = 0)
    {
        return insert(QStringLiteral("INSERT INTO products (name, price, stock, sync_uuid, "
                                     "barcode) VALUES (?, 2.5, ?, ?, ?)"),
                      {name, stock, uuid, barcode});
    }
    qint64 productWithId(qint64 id, const QVariant& uuid)
    {
        return insert(
            QStringLiteral(
                "INSERT INTO products (id, name, price, sync_uuid) VALUES (?, 'Soap', 2.5, ?)"),
            {id, uuid});
    }
    qint64 warehouse(const QString& code, const QVariant& uuid)
    {
        return insert(
            QStringLiteral("INSERT INTO warehouses (code, name, sync_uuid) VALUES (?, ?, ?)"),
            {code, code, uuid});
    }
    void balance(qint64 warehouseId, qint64 productId, double quantity, qint64 at = 1000)
    {
        db().execute(QStringLiteral("INSERT INTO warehouse_balances (warehouse_id, product_id, "
                                    "quantity, updated_at) VALUES (?, ?, ?, ?)"),
                     {warehouseId, productId, quantity, at});
    }
    double scalarReal(const QString& sql, const SqlArgs& args = {})
    {
        return db().scalar(sql, args).toDouble();
    }
    qint64 scalarInt(const QString& sql, const SqlArgs& args = {})
    {
        return db().scalar(sql, args).toLongLong();
    }

    QStringList snapshot()
    {
        QStringList all = schemaOf(db());
        for (const QString& table : kWatchedTables)
            all += rowsOf(db(), table);
        return all;
    }

    testing::ScratchDatabase scratch;
    std::vector<AutoWrite> records;
    RecordAutoWrite record;
};

// ---- triggers ----------------------------------------------------------------------

using SyncUuidsTriggersTest = SyncUuidsFixture;

TEST_F(SyncUuidsTriggersTest, InsertsWithoutAUuidAreStampedAndGivenOrEmptyOnesKept)
{
    struct Case
    {
        const char* insertSql; // one "?" for the sync_uuid
    };
    const std::vector<Case> cases = {
        {"INSERT INTO orders (invoice_number, subtotal, total, sync_uuid) VALUES "
         "(lower(hex(randomblob(6))), 1, 1, ?)"},
        {"INSERT INTO products (name, price, sync_uuid) VALUES ('Tea', 1, ?)"},
        {"INSERT INTO customers (name, sync_uuid) VALUES ('Amal', ?)"},
        {"INSERT INTO product_batches (product_id, quantity, initial_quantity, sync_uuid) VALUES "
         "((SELECT MIN(id) FROM products), 1, 1, ?)"},
    };
    for (const Case& c : cases) {
        const QString sql = QString::fromLatin1(c.insertSql);
        const QString table = sql.section(QLatin1Char(' '), 2, 2);
        const qint64 stamped = insert(sql, {QVariant()});
        const qint64 given = insert(sql, {QStringLiteral("given-uuid-") + table});
        const qint64 empty = insert(sql, {QString(QLatin1String(""))});
        const auto uuidOf = [&](qint64 id) {
            return db().scalar(QStringLiteral("SELECT sync_uuid FROM %1 WHERE id = ?").arg(table),
                               {id});
        };
        EXPECT_TRUE(kUuidV4.match(uuidOf(stamped).toString()).hasMatch()) << sql.toStdString();
        EXPECT_EQ(uuidOf(given).toString(), QStringLiteral("given-uuid-") + table);
        EXPECT_FALSE(uuidOf(empty).isNull());
        EXPECT_EQ(uuidOf(empty).toString(), QString());
    }
    // Two stamps are never the same.
    EXPECT_EQ(
        scalarInt("SELECT COUNT(DISTINCT sync_uuid) FROM orders WHERE length(sync_uuid) = 36"), 1);
    insert("INSERT INTO orders (invoice_number, subtotal, total) VALUES ('x2', 1, 1)");
    EXPECT_EQ(
        scalarInt("SELECT COUNT(DISTINCT sync_uuid) FROM orders WHERE length(sync_uuid) = 36"), 2);
}

TEST_F(SyncUuidsTriggersTest, TouchAdvancesUpdatedAtSyncOnlyWhenTheUpdateLeftItAsItWas)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 kept = product("Tea", "p-1");
    db().execute("UPDATE products SET updated_at_sync = 100 WHERE id = ?", {kept});
    EXPECT_EQ(scalarInt("SELECT updated_at_sync FROM products WHERE id = ?", {kept}), 100);
    db().execute("UPDATE products SET price = 3 WHERE id = ?", {kept});
    EXPECT_NEAR(scalarInt("SELECT updated_at_sync FROM products WHERE id = ?", {kept}), now, 5);
    db().execute("UPDATE products SET price = 4, updated_at_sync = 555 WHERE id = ?", {kept});
    EXPECT_EQ(scalarInt("SELECT updated_at_sync FROM products WHERE id = ?", {kept}), 555);

    // Two nulls count as unchanged.
    const qint64 customer = insert("INSERT INTO customers (name) VALUES ('Amal')");
    db().execute("UPDATE customers SET updated_at_sync = NULL WHERE id = ?", {customer});
    db().execute("UPDATE customers SET phone = '06' WHERE id = ?", {customer});
    EXPECT_NEAR(scalarInt("SELECT updated_at_sync FROM customers WHERE id = ?", {customer}), now,
                5);

    // A stamp-only table has no touch trigger.
    const qint64 order = insert("INSERT INTO orders (invoice_number, subtotal, total, "
                                "updated_at_sync) VALUES ('a', 1, 1, 7)");
    db().execute("UPDATE orders SET total = 2 WHERE id = ?", {order});
    EXPECT_EQ(scalarInt("SELECT updated_at_sync FROM orders WHERE id = ?", {order}), 7);
}

TEST_F(SyncUuidsTriggersTest,
       AStaleStampTriggerOnATableWithoutTheColumnIsDroppedAndRerunsChangeNothing)
{
    db().executeScript("DROP TABLE printer_profiles; CREATE TABLE printer_profiles (id INTEGER "
                       "PRIMARY KEY, name TEXT);"
                       "CREATE TRIGGER trg_printer_profiles_stamp_uuid AFTER INSERT ON "
                       "printer_profiles FOR EACH ROW "
                       "BEGIN SELECT 1; END");
    PrintedLines printed;
    ensureSyncUuidAutostampTriggers(db());
    EXPECT_FALSE(hasObject(db(), "trigger", "trg_printer_profiles_stamp_uuid"));
    EXPECT_TRUE(hasObject(db(), "trigger", "trg_orders_stamp_uuid"));
    for (const QString& table : kMasterTables) {
        EXPECT_TRUE(hasObject(db(), "trigger", "trg_" + table + "_stamp_uuid"))
            << table.toStdString();
        EXPECT_TRUE(hasObject(db(), "trigger", "trg_" + table + "_touch_uas"))
            << table.toStdString();
    }
    const QStringList schema = schemaOf(db());
    ensureSyncUuidAutostampTriggers(db());
    EXPECT_EQ(schemaOf(db()), schema);
    EXPECT_EQ(printed.lines, QStringList());
}

TEST_F(SyncUuidsTriggersTest, AMasterTableThatCannotTakeItsTriggerIsPrintedAndTheOthersGoOn)
{
    db().executeScript(
        "DROP TRIGGER trg_categories_stamp_uuid; DROP TRIGGER trg_categories_touch_uas;"
        "DROP TRIGGER trg_suppliers_stamp_uuid; DROP TRIGGER trg_suppliers_touch_uas; DROP TABLE "
        "categories");
    PrintedLines printed;
    ensureSyncUuidAutostampTriggers(db());
    EXPECT_EQ(
        printed.lines,
        QStringList{"🔴 [AutoStamp] trigger on categories failed: no such table: main.categories"});
    EXPECT_TRUE(hasObject(db(), "trigger", "trg_suppliers_touch_uas"));
}

// ---- de-duplication ----------------------------------------------------------------

using SyncUuidsDedupeTest = SyncUuidsFixture;

// Three copies of one product (ids 4, 9, 12) with sales, journals, balances and lots on
// each; the shop's real stock is one copy's worth.
TEST_F(SyncUuidsDedupeTest, TwinProductsMergeIntoTheOldestWithoutDoublingStock)
{
    const qint64 w1 = warehouse("W1", "w-1");
    const qint64 w2 = warehouse("W2", "w-2");
    const qint64 w3 = warehouse("W3", "w-3");
    productWithId(4, "p-shared");
    productWithId(9, "p-shared");
    productWithId(12, "p-shared");
    const qint64 other = product("Other", "p-other");
    const qint64 customer = insert(
        "INSERT INTO customers (name, sync_uuid) VALUES ('Amal', 'c-1')");
    const qint64 order = insert("INSERT INTO orders (invoice_number, customer_id, subtotal, total) "
                                "VALUES ('F1', ?, 45, 45)",
                                {customer});
    for (const qint64 id : {4, 9, 12, int(other)})
        insert("INSERT INTO order_items (order_id, product_id, product_name, unit_price, "
               "unit_cost, quantity, subtotal) "
               "VALUES (?, ?, 'x', 2.5, 1, 2, 5)",
               {order, id});
    for (const qint64 id : {4, 9, 12})
        insert("INSERT INTO stock_movements (product_id, type, quantity, stock_before, "
               "stock_after) VALUES (?, 'sale', -2, 12, 10)",
               {id});
    insert("INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, quantity_delta) "
           "VALUES (?, 4, 'in', 10)",
           {w1});
    insert("INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, quantity_delta) "
           "VALUES (?, 9, 'in', 3)",
           {w2});
    insert("INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, quantity_delta) "
           "VALUES (?, 12, 'in', 7)",
           {w3});
    insert("INSERT INTO product_barcodes (product_id, barcode) VALUES (9, '611')");
    db().execute("INSERT INTO customer_prices (uuid, customer_id, product_id, price) VALUES "
                 "('cp-4', ?, 4, 2), ('cp-9', ?, 9, 1.5), "
                 "('cp-12', 99, 12, 1)",
                 {customer, customer});
    // Balances: equal copies in W1 and W2; W3 only on the newest copy.
    balance(w1, 4, 10);
    balance(w1, 9, 10);
    balance(w2, 4, 3);
    balance(w2, 12, 3);
    balance(w3, 12, 7);
    balance(w1, other, 4);
    // Lots: the same lot (uuid l-1) on 4 and 9, a lot of its own on 12.
    const qint64 lot4 = insert("INSERT INTO product_batches (product_id, batch_number, quantity, "
                               "initial_quantity, sync_uuid, updated_at) "
                               "VALUES (4, 'B1', 5, 5, 'l-1', 1000)");
    const qint64 lot9 = insert("INSERT INTO product_batches (product_id, batch_number, quantity, "
                               "initial_quantity, sync_uuid, updated_at) "
                               "VALUES (9, 'B1', 5, 5, 'l-1', 1000)");
    const qint64 lot12 = insert("INSERT INTO product_batches (product_id, batch_number, quantity, "
                                "initial_quantity, sync_uuid) "
                                "VALUES (12, 'B2', 2, 2, 'l-2')");
    insert("INSERT INTO batch_movements (batch_id, type, quantity, quantity_before, "
           "quantity_after) VALUES (?, 'in', 5, 0, 5)",
           {lot9});
    const double ledgerBefore = scalarReal("SELECT SUM(quantity_delta) FROM stock_ledger");
    const double salesBefore = scalarReal("SELECT SUM(subtotal) FROM order_items");

    PrintedLines printed;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    dedupeAndIndexSyncUuids(db(), record);

    // Every reference is on the survivor.
    for (const char* child :
         {"order_items", "stock_movements", "stock_ledger", "product_barcodes", "product_batches"})
        EXPECT_EQ(
            scalarInt(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE product_id IN (9, 12)").arg(child)),
            0)
            << child;
    EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM order_items WHERE product_id = 4"), 3);
    EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM stock_ledger WHERE product_id = 4"), 3);
    // The customer's own price for the survivor stays; the other customer's moves.
    QStringList prices;
    for (const QVariantList& row :
         db().select(
                 "SELECT uuid, customer_id, product_id, price FROM customer_prices ORDER BY uuid")
             .rows)
        prices.append(row.value(0).toString() + "|" + row.value(1).toString() + "|"
                      + row.value(2).toString() + "|" + row.value(3).toString());
    EXPECT_EQ(prices, (QStringList{"cp-12|99|4|1", QStringLiteral("cp-4|%1|4|2").arg(customer),
                                   QStringLiteral("cp-9|%1|9|1.5").arg(customer)}));
    // One quantity per warehouse, never the sum of two copies.
    EXPECT_EQ(
        rowsOf(db(), "warehouse_balances").replaceInStrings(QRegularExpression("\\|[0-9]+$"), ""),
        (QStringList{"1|4|10.0", "2|4|3.0", "1|" + QString::number(other) + "|4.0", "3|4|7.0"}));
    EXPECT_EQ(scalarReal("SELECT SUM(quantity) FROM warehouse_balances"), 24.0);
    // The twin lot is folded into the survivor's: one live lot l-1 with one quantity; the
    // copy keeps its row and quantity, soft-deleted, and hands over its movements.
    EXPECT_EQ(scalarReal("SELECT SUM(quantity) FROM product_batches WHERE deleted_at IS NULL"),
              7.0);
    EXPECT_EQ(
        scalarInt(
            "SELECT COUNT(*) FROM product_batches WHERE deleted_at IS NULL AND product_id = 4"),
        2);
    EXPECT_EQ(scalarInt("SELECT quantity FROM product_batches WHERE id = ?", {lot9}), 5);
    EXPECT_NEAR(scalarInt("SELECT deleted_at FROM product_batches WHERE id = ?", {lot9}), now, 5);
    EXPECT_NE(db().scalar("SELECT sync_uuid FROM product_batches WHERE id = ?", {lot9}).toString(),
              "l-1");
    EXPECT_EQ(scalarInt("SELECT batch_id FROM batch_movements"), lot4);
    EXPECT_EQ(db().scalar("SELECT deleted_at FROM product_batches WHERE id = ?", {lot12}),
              QVariant());
    // Journals and sales add up as before.
    EXPECT_EQ(scalarReal("SELECT SUM(quantity_delta) FROM stock_ledger"), ledgerBefore);
    EXPECT_EQ(scalarReal("SELECT SUM(subtotal) FROM order_items"), salesBefore);
    // The copies are soft-deleted with their UUID set apart; the survivor keeps it.
    EXPECT_EQ(db().scalar("SELECT sync_uuid FROM products WHERE id = 4").toString(), "p-shared");
    for (const qint64 id : {9, 12}) {
        EXPECT_NEAR(scalarInt("SELECT deleted_at FROM products WHERE id = ?", {id}), now, 5);
        EXPECT_NEAR(scalarInt("SELECT updated_at_sync FROM products WHERE id = ?", {id}), now, 5);
        EXPECT_NE(db().scalar("SELECT sync_uuid FROM products WHERE id = ?", {id}).toString(),
                  "p-shared");
    }
    EXPECT_EQ(db().scalar("SELECT deleted_at FROM products WHERE id = 4"), QVariant());
    EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM vn_pending_tombstones"), 0);
    for (const QString& table : kMasterTables)
        EXPECT_TRUE(hasObject(db(), "index", "idx_" + table + "_sync_uuid")) << table.toStdString();
    EXPECT_THROW(productWithId(20, "p-shared"), SqlError);

    QStringList products;
    for (const AutoWrite& write : records)
        if (write.tableName == QLatin1String("products"))
            products.append(write.writer + "|" + write.kind + "|" + write.rowRef.value_or("") + "|"
                            + write.after.value_or("") + "|" + write.field.value_or(""));
    EXPECT_EQ(products, (QStringList{"syncUuidDedupe|stock|#9|قبر · دُمج في #4|deleted_at",
                                     "syncUuidDedupe|stock|#12|قبر · دُمج في #4|deleted_at"}));
    EXPECT_FALSE(records.front().before.has_value());
    EXPECT_FALSE(records.front().amount.has_value());
    EXPECT_EQ(
        printed.lines.filter("🩹"),
        QStringList{"🩹 [Dedupe] products: 1 uuid group(s) → tombstoned 2 duplicate row(s)"});
    EXPECT_EQ(printed.lines.filter("🔴"), QStringList());

    // A second run changes nothing and records nothing.
    const QStringList after = snapshot();
    const std::size_t recorded = records.size();
    dedupeAndIndexSyncUuids(db(), record);
    EXPECT_EQ(snapshot(), after);
    EXPECT_EQ(records.size(), recorded);
}

TEST_F(SyncUuidsDedupeTest, TwinBalancesKeepOneQuantityTheMoreRecentlyWritten)
{
    struct Case
    {
        const char* name;
        double keeperQuantity;
        qint64 keeperAt;
        double loserQuantity;
        qint64 loserAt;
        double expected;
    };
    const std::vector<Case> cases = {
        {"equal copies", 6, 1000, 6, 1000, 6},
        {"equal copies written apart", 6, 1000, 6, 2000, 6},
        {"the copy sold since", 6, 1000, 4, 2000, 4},
        {"the survivor sold since", 4, 2000, 6, 1000, 4},
        {"same time, different figures", 4, 1000, 6, 1000, 4},
    };
    const qint64 w = warehouse("W", "w-1");
    qint64 next = 100;
    for (const Case& c : cases) {
        const QString uuid = QStringLiteral("p-") + QString::number(next);
        const qint64 keeper = productWithId(next++, uuid);
        const qint64 loser = productWithId(next++, uuid);
        balance(w, keeper, c.keeperQuantity, c.keeperAt);
        balance(w, loser, c.loserQuantity, c.loserAt);
    }
    dedupeAndIndexSyncUuids(db(), record);
    next = 100;
    for (const Case& c : cases) {
        EXPECT_EQ(
            scalarReal("SELECT quantity FROM warehouse_balances WHERE product_id = ?", {next}),
            c.expected)
            << c.name;
        EXPECT_EQ(
            scalarInt("SELECT COUNT(*) FROM warehouse_balances WHERE product_id = ?", {next + 1}),
            0)
            << c.name;
        next += 2;
    }
}

TEST_F(SyncUuidsDedupeTest, TwinWarehousesKeepOneQuantityPerProductAndTwinCustomersKeepTheirMoney)
{
    const qint64 p1 = product("Tea", "p-1");
    const qint64 p2 = product("Rice", "p-2");
    const qint64 keeper = warehouse("MAIN", "w-shared");
    const qint64 loser = warehouse("MAIN2", "w-shared");
    balance(keeper, p1, 8);
    balance(loser, p1, 8);
    balance(loser, p2, 5);
    insert("INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, quantity_delta) "
           "VALUES (?, ?, 'in', 5)",
           {loser, p2});
    db().execute("UPDATE products SET warehouse_id = ? WHERE id = ?", {loser, p2});

    const qint64 amal = insert(
        "INSERT INTO customers (name, sync_uuid, total_purchases) VALUES ('Amal', 'c-shared', 70)");
    const qint64 amal2 = insert(
        "INSERT INTO customers (name, sync_uuid, total_purchases) VALUES ('Amal', 'c-shared', 70)");
    insert("INSERT INTO orders (invoice_number, customer_id, subtotal, total) VALUES ('F1', ?, 30, "
           "30)",
           {amal});
    insert("INSERT INTO orders (invoice_number, customer_id, subtotal, total) VALUES ('F2', ?, 40, "
           "40)",
           {amal2});

    dedupeAndIndexSyncUuids(db(), record);

    EXPECT_EQ(
        rowsOf(db(), "warehouse_balances").replaceInStrings(QRegularExpression("\\|[0-9]+$"), ""),
        (QStringList{QStringLiteral("%1|%2|8.0").arg(keeper).arg(p1),
                     QStringLiteral("%1|%2|5.0").arg(keeper).arg(p2)}));
    EXPECT_EQ(scalarInt("SELECT warehouse_id FROM stock_ledger"), keeper);
    EXPECT_EQ(scalarInt("SELECT warehouse_id FROM products WHERE id = ?", {p2}), keeper);
    EXPECT_EQ(scalarReal("SELECT SUM(total) FROM orders WHERE customer_id = ?", {amal}), 70.0);
    EXPECT_EQ(scalarReal("SELECT total_purchases FROM customers WHERE deleted_at IS NULL"), 70.0);
    QStringList kinds;
    for (const AutoWrite& write : records)
        kinds.append(write.tableName + ":" + write.kind);
    EXPECT_EQ(kinds, (QStringList{"warehouses:other", "customers:money"}));
}

TEST_F(SyncUuidsDedupeTest, RowsThatAreNotOneEntityAreNeverMergedAndNoLongerBlockTheIndex)
{
    // A live row beside a soft-deleted one of the same UUID (merged away by an older
    // version), two rows with an empty UUID, and rows without any.
    const qint64 live = product("Tea", "p-1");
    const qint64 gone = product("Tea", "p-1");
    db().execute("UPDATE products SET deleted_at = 5 WHERE id = ?", {gone});
    const qint64 emptyA = product("Milk", QString(""));
    const qint64 emptyB = product("Bread", QString(""));
    const qint64 catA = insert("INSERT INTO categories (name, sync_uuid) VALUES ('A', 'k-1')");
    const qint64 catB = insert("INSERT INTO categories (name, sync_uuid) VALUES ('B', 'k-1')");
    db().execute("UPDATE categories SET deleted_at = 5");
    insert("INSERT INTO suppliers (name) VALUES ('S1'), ('S2')");
    db().execute("UPDATE suppliers SET sync_uuid = NULL");

    PrintedLines printed;
    dedupeAndIndexSyncUuids(db(), record);

    EXPECT_TRUE(records.empty());
    EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM products WHERE deleted_at IS NULL"), 3);
    EXPECT_EQ(db().scalar("SELECT sync_uuid FROM products WHERE id = ?", {live}).toString(), "p-1");
    EXPECT_EQ(scalarInt("SELECT deleted_at FROM products WHERE id = ?", {gone}), 5);
    EXPECT_NE(db().scalar("SELECT sync_uuid FROM products WHERE id = ?", {gone}).toString(), "p-1");
    EXPECT_NE(db().scalar("SELECT sync_uuid FROM products WHERE id = ?", {emptyA}),
              db().scalar("SELECT sync_uuid FROM products WHERE id = ?", {emptyB}));
    // Of two soft-deleted rows the older keeps the UUID.
    EXPECT_EQ(db().scalar("SELECT sync_uuid FROM categories WHERE id = ?", {catA}).toString(),
              "k-1");
    EXPECT_NE(db().scalar("SELECT sync_uuid FROM categories WHERE id = ?", {catB}).toString(),
              "k-1");
    EXPECT_EQ(
        scalarInt("SELECT COUNT(*) FROM suppliers WHERE sync_uuid IS NULL AND deleted_at IS NULL"),
        2);
    for (const QString& table : kMasterTables)
        EXPECT_TRUE(hasObject(db(), "index", "idx_" + table + "_sync_uuid")) << table.toStdString();
    EXPECT_EQ(printed.lines.filter("🔴"), QStringList());
    EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM vn_pending_tombstones"), 0);
}

TEST_F(SyncUuidsDedupeTest, AMergeThatFailsIsPrintedAndTheNextTableStillGoesOn)
{
    productWithId(1, "p-1");
    productWithId(2, "p-1");
    insert("INSERT INTO customers (name, sync_uuid) VALUES ('Amal', 'c-1')");
    insert("INSERT INTO customers (name, sync_uuid) VALUES ('Amal', 'c-1')");
    db().execute(
        "CREATE TRIGGER refuse_product_delete BEFORE UPDATE OF deleted_at ON products BEGIN "
        "SELECT RAISE(ABORT, 'refused'); END");
    PrintedLines printed;
    dedupeAndIndexSyncUuids(db(), record);
    EXPECT_EQ(printed.lines.filter("🔴"),
              (QStringList{"🔴 [Dedupe] products (by uuid) failed: refused",
                           "🔴 [Dedupe] unique index on products failed (stray dup?): "
                           "UNIQUE constraint failed: products.sync_uuid"}));
    EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM customers WHERE deleted_at IS NULL"), 1);
    EXPECT_TRUE(hasObject(db(), "index", "idx_customers_sync_uuid"));
    EXPECT_FALSE(hasObject(db(), "index", "idx_products_sync_uuid"));
}

TEST_F(SyncUuidsDedupeTest, OnlyMasterTablesCanBeMergedAndALoserOfAnotherUuidIsTombstoned)
{
    const qint64 keeper = product("Tea", "p-1");
    const qint64 loser = product("Tea", "p-2");
    EXPECT_THROW(repointAndTombstone(db(), "orders", 1, 2, record), SqlError);
    repointAndTombstone(db(), "products", keeper, loser, record);
    EXPECT_EQ(
        rowsOf(db(), "vn_pending_tombstones").replaceInStrings(QRegularExpression("\\|[0-9]+$"), ""),
        QStringList{"products|p-2"});
    EXPECT_EQ(db().scalar("SELECT sync_uuid FROM products WHERE id = ?", {loser}).toString(),
              "p-2");
}

// ---- adoption of products without a UUID ------------------------------------------

using SyncUuidsAdoptionTest = SyncUuidsFixture;

TEST_F(SyncUuidsAdoptionTest, ALeftoverJoinsOnlyItsSingleTwinByNameAndBarcode)
{
    struct Case
    {
        const char* name;
        QVariant leftoverName;
        QVariant leftoverBarcode;
        std::vector<std::pair<QString, QVariant>> twins; // name, barcode, each with a UUID
        bool adopted;
    };
    const std::vector<Case> cases = {
        {"one twin, no barcode", "Tea", QVariant(), {{"Tea", QVariant()}}, true},
        {"one twin, same barcode", "Tea", "611", {{"Tea", "611"}, {"Tea", QVariant()}}, true},
        {"two twins", "Tea", QVariant(), {{"Tea", QVariant()}, {"Tea", QVariant()}}, false},
        {"no twin: other barcode", "Tea", "611", {{"Tea", "612"}}, false},
        {"no twin: barcode on one side", "Tea", QVariant(), {{"Tea", "611"}}, false},
        {"empty name", "", QVariant(), {{"", QVariant()}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().executeScript("DROP INDEX IF EXISTS idx_products_sync_uuid; DELETE FROM order_items; "
                           "DELETE FROM orders; "
                           "DELETE FROM products");
        records.clear();
        std::vector<qint64> twins;
        int n = 0;
        for (const auto& [name, barcode] : c.twins)
            twins.push_back(product(name, QStringLiteral("t-%1").arg(++n), barcode, 10));
        const qint64 leftover = insert(
            "INSERT INTO products (name, price, barcode) VALUES (?, 1, ?)",
            {c.leftoverName, c.leftoverBarcode});
        db().execute("UPDATE products SET sync_uuid = NULL WHERE id = ?", {leftover});
        const qint64 order = insert(
            "INSERT INTO orders (invoice_number, subtotal, total) VALUES ('F1', 1, 1)");
        insert("INSERT INTO order_items (order_id, product_id, product_name, unit_price, "
               "unit_cost, quantity, subtotal) "
               "VALUES (?, ?, 'x', 1, 1, 1, 1)",
               {order, leftover});

        PrintedLines printed;
        dedupeAndIndexSyncUuids(db(), record);
        const bool gone =
            db().scalar("SELECT deleted_at FROM products WHERE id = ?", {leftover}).isValid()
            && !db().scalar("SELECT deleted_at FROM products WHERE id = ?", {leftover}).isNull();
        EXPECT_EQ(gone, c.adopted);
        EXPECT_EQ(scalarInt("SELECT COUNT(*) FROM vn_pending_tombstones"), 0);
        if (c.adopted) {
            EXPECT_EQ(scalarInt("SELECT product_id FROM order_items"), twins.front());
            EXPECT_EQ(scalarReal("SELECT stock FROM products WHERE deleted_at IS NULL AND name = "
                                 "'Tea' AND id = ?",
                                 {twins.front()}),
                      10.0);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records.front().writer, "nullUuidProductAdoption");
            EXPECT_EQ(records.front().kind, "stock");
            EXPECT_EQ(records.front().rowRef.value_or(""),
                      QStringLiteral("Tea (#%1)").arg(leftover));
            EXPECT_EQ(records.front().after.value_or(""),
                      QStringLiteral("قبر · دُمج في #%1").arg(twins.front()));
            EXPECT_EQ(printed.lines.filter("🩹"),
                      QStringList{"🩹 [Dedupe] products: adopted 1 null-uuid leftover(s) into "
                                  "their uuid twin"});
        } else {
            EXPECT_EQ(scalarInt("SELECT product_id FROM order_items"), leftover);
            EXPECT_TRUE(records.empty());
        }
        const QStringList after = snapshot();
        dedupeAndIndexSyncUuids(db(), record);
        EXPECT_EQ(snapshot(), after);
    }
}

} // namespace
} // namespace varnek
