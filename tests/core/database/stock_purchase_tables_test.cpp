#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

#include "core/database/table_ops.h"
#include "core/database/table_registry.h"
#include "core/database/tables/batch_movements_table.h"
#include "core/database/tables/branches_table.h"
#include "core/database/tables/inventory_count_lines_table.h"
#include "core/database/tables/inventory_counts_table.h"
#include "core/database/tables/product_batches_table.h"
#include "core/database/tables/purchase_items_table.h"
#include "core/database/tables/purchase_request_events_table.h"
#include "core/database/tables/purchase_request_items_table.h"
#include "core/database/tables/purchase_requests_table.h"
#include "core/database/tables/purchases_table.h"
#include "core/database/tables/stock_ledger_table.h"
#include "core/database/tables/stock_movements_table.h"
#include "core/database/tables/suppliers_table.h"
#include "core/database/tables/warehouse_balances_table.h"
#include "core/database/tables/warehouses_table.h"
#include "support/scratch_database.h"

namespace varnek {
namespace {

template <class T>
std::optional<T> some(T value)
{
    return std::optional<T>(std::move(value));
}

QString columnSql(const TableSchema& schema, const char* column)
{
    const int index = schema.indexOf(QString::fromLatin1(column));
    return index < 0 ? QStringLiteral("<no column %1>").arg(QLatin1String(column))
                     : schema.columns[std::size_t(index)].definitionSql();
}

// The products and orders tables belong to other groups of tables; ours only need their keys.
void createStandInParents(SqlConnection& connection)
{
    connection.execute(QStringLiteral("CREATE TABLE products (id INTEGER PRIMARY KEY)"));
    connection.execute(QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY)"));
}

// The stock and purchasing tables in the order schema creation makes them.
const QStringList kOurTables{
    QStringLiteral("warehouses"),
    QStringLiteral("stock_ledger"),
    QStringLiteral("warehouse_balances"),
    QStringLiteral("suppliers"),
    QStringLiteral("branches"),
    QStringLiteral("product_batches"),
    QStringLiteral("stock_movements"),
    QStringLiteral("purchases"),
    QStringLiteral("purchase_items"),
    QStringLiteral("inventory_counts"),
    QStringLiteral("inventory_count_lines"),
    QStringLiteral("batch_movements"),
    QStringLiteral("purchase_requests"),
    QStringLiteral("purchase_request_items"),
    QStringLiteral("purchase_request_events"),
};

// Creates our tables from the registry, in its order, after the stand-in parents.
void createOurTables(SqlConnection& connection)
{
    createStandInParents(connection);
    for (const TableSchema* schema : declaredTables()) {
        if (kOurTables.contains(schema->name()))
            connection.executeScript(schema->createTableSql());
    }
}

// --- declarations ---------------------------------------------------------------------------

struct Definition
{
    const char* column;
    QString sql;
};

struct TableFacts
{
    const char* table;
    const TableSchema& (*schema)();
    // "from>table.to on delete ACTION", sorted.
    QStringList foreignKeys;
    // Columns whose reference or uniqueness is written in their definition.
    std::vector<Definition> definitions;
};

std::vector<TableFacts> tableFacts()
{
    return {
        {"warehouses", &Warehouse::schema, {}, {}},
        {"stock_ledger", &StockLedgerData::schema, {}, {}},
        {"warehouse_balances", &WarehouseBalance::schema, {}, {}},
        {"suppliers", &Supplier::schema, {}, {}},
        {"branches", &Branch::schema, {}, {}},
        {"product_batches",
         &ProductBatch::schema,
         {"product_id>products.id on delete CASCADE",
          "supplier_id>suppliers.id on delete NO ACTION"},
         {{"product_id",
           R"("product_id" INTEGER NOT NULL REFERENCES products (id) ON DELETE CASCADE)"},
          {"supplier_id", R"("supplier_id" INTEGER NULL REFERENCES suppliers (id))"}}},
        {"stock_movements",
         &StockMovement::schema,
         {"product_id>products.id on delete NO ACTION",
          "related_order_id>orders.id on delete NO ACTION"},
         {{"product_id", R"("product_id" INTEGER NOT NULL REFERENCES products (id))"},
          {"related_order_id", R"("related_order_id" INTEGER NULL REFERENCES orders (id))"}}},
        {"purchases",
         &Purchase::schema,
         {"supplier_id>suppliers.id on delete NO ACTION"},
         {{"supplier_id", R"("supplier_id" INTEGER NOT NULL REFERENCES suppliers (id))"}}},
        {"purchase_items",
         &PurchaseItem::schema,
         {"product_id>products.id on delete NO ACTION",
          "purchase_id>purchases.id on delete NO ACTION"},
         {{"purchase_id", R"("purchase_id" INTEGER NOT NULL REFERENCES purchases (id))"}}},
        {"inventory_counts", &InventoryCount::schema, {}, {}},
        {"inventory_count_lines",
         &InventoryCountLine::schema,
         {"count_id>inventory_counts.id on delete NO ACTION",
          "product_id>products.id on delete NO ACTION"},
         {{"count_id", R"("count_id" INTEGER NOT NULL REFERENCES inventory_counts (id))"}}},
        {"batch_movements",
         &BatchMovement::schema,
         {"batch_id>product_batches.id on delete CASCADE"},
         {{"batch_id",
           R"("batch_id" INTEGER NOT NULL REFERENCES product_batches (id) ON DELETE CASCADE)"}}},
        {"purchase_requests", &PurchaseRequest::schema, {}, {}},
        {"purchase_request_items",
         &PurchaseRequestItem::schema,
         {"request_id>purchase_requests.id on delete NO ACTION"},
         {{"request_id", R"("request_id" INTEGER NOT NULL REFERENCES purchase_requests(id))"}}},
        {"purchase_request_events",
         &PurchaseRequestEvent::schema,
         {"request_id>purchase_requests.id on delete NO ACTION"},
         {{"request_id", R"("request_id" INTEGER NOT NULL REFERENCES purchase_requests(id))"}}},
    };
}

TEST(StockTablesSchemaTest, RegistryCreatesParentsFirstWithTheDeclaredReferences)
{
    QStringList registered;
    for (const TableSchema* schema : declaredTables()) {
        if (kOurTables.contains(schema->name()))
            registered.append(schema->name());
    }
    EXPECT_EQ(registered, kOurTables);

    testing::ScratchDatabase db;
    createOurTables(db.connection());
    const std::vector<TableFacts> all = tableFacts();
    ASSERT_EQ(all.size(), std::size_t(kOurTables.size()));
    for (const TableFacts& facts : all) {
        SCOPED_TRACE(facts.table);
        const TableSchema& schema = facts.schema();
        EXPECT_EQ(schema.name(), QString::fromLatin1(facts.table));
        QStringList foreignKeys;
        const SqlRows keys = db.connection().select(
            QStringLiteral("PRAGMA foreign_key_list(\"%1\")").arg(schema.name()));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            foreignKeys.append(QStringLiteral("%1>%2.%3 on delete %4")
                                   .arg(keys.value(i, QStringLiteral("from")).toString(),
                                        keys.value(i, QStringLiteral("table")).toString(),
                                        keys.value(i, QStringLiteral("to")).toString(),
                                        keys.value(i, QStringLiteral("on_delete")).toString()));
        }
        foreignKeys.sort();
        EXPECT_EQ(foreignKeys, facts.foreignKeys);

        for (const Definition& definition : facts.definitions)
            EXPECT_EQ(columnSql(schema, definition.column), definition.sql) << definition.column;
    }
}

TEST(StockTablesSchemaTest, BalancesAreKeyedByTheirPairAndEverythingElseById)
{
    EXPECT_TRUE(WarehouseBalance::schema().createTableSql().endsWith(
        QStringLiteral(R"(, PRIMARY KEY ("warehouse_id", "product_id"));)")));
    EXPECT_TRUE(WarehouseBalance::schema().hasRowId);
    for (const TableFacts& facts : tableFacts()) {
        if (QLatin1String(facts.table) == QLatin1String("warehouse_balances"))
            continue;
        const TableSchema& schema = facts.schema();
        EXPECT_FALSE(schema.createTableSql().contains(QStringLiteral("PRIMARY KEY (")))
            << facts.table;
        ASSERT_EQ(schema.primaryKey.size(), 1u) << facts.table;
        EXPECT_EQ(QLatin1String(schema.columns[std::size_t(schema.primaryKey[0])].sqlName),
                  QLatin1String("id"));
        EXPECT_FALSE(schema.hasRowId) << facts.table;
    }
}

// --- text lengths ---------------------------------------------------------------------------

struct LengthCase
{
    const TableSchema& (*schema)();
    const char* column;
    QString value;
    QString failure; // empty when the value passes
};

TEST(StockTablesLengthTest, LengthsCountUtf16CodeUnits)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xA6"); // outside the BMP: two code units
    const auto fill = [](int n) { return QString(n, QLatin1Char('x')); };
    const QString atMost200 = QStringLiteral("Must at most be 200 characters long.");
    const LengthCase cases[] = {
        // Arabic letters are one unit each.
        {&Warehouse::schema, "name", QString(200, QChar(0x0645)), {}},
        {&Warehouse::schema, "name", fill(199) + emoji, atMost200},
        {&Warehouse::schema, "name", fill(198) + emoji, {}},
    };
    for (const LengthCase& c : cases) {
        const TableSchema& schema = c.schema();
        const ColumnValues values{{schema.indexOf(QString::fromLatin1(c.column)), c.value}};
        const auto failures = verifyIntegrity(schema, values, false);
        SCOPED_TRACE(QStringLiteral("%1.%2 of %3 units")
                         .arg(schema.name(), QLatin1String(c.column))
                         .arg(c.value.size())
                         .toStdString());
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(failures.empty());
        } else {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].message, c.failure);
        }
    }
}

// --- writing and reading ----------------------------------------------------------------------

class StockTablesTest : public ::testing::Test
{
protected:
    void SetUp() override { createOurTables(db.connection()); }

    SqlConnection& sql() { return db.connection(); }
    void addProduct(qint64 id)
    {
        sql().execute(QStringLiteral("INSERT INTO products (id) VALUES (?)"), {id});
    }
    void addOrder(qint64 id)
    {
        sql().execute(QStringLiteral("INSERT INTO orders (id) VALUES (?)"), {id});
    }
    qint64 addSupplier(const QString& name = QStringLiteral("Sans fournisseur"))
    {
        return insertRow(sql(), SuppliersCompanion::insert(name));
    }
    qint64 addBatch(qint64 productId, qint64 quantity = 5)
    {
        return insertRow(sql(), ProductBatchesCompanion::insert(productId, quantity, quantity));
    }
    qint64 addRequest() { return insertRow(sql(), PurchaseRequestsCompanion::insert(7)); }
    int count(const char* table)
    {
        return sql()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QLatin1String(table)))
            .toInt();
    }
    template <class Row>
    Row read(qint64 id)
    {
        const auto row = selectFirst<Row>(
            sql(), QStringLiteral("SELECT * FROM \"%1\" WHERE id = ?").arg(Row::schema().name()),
            {id});
        if (!row)
            throw std::runtime_error("no row");
        return *row;
    }

    testing::ScratchDatabase db;
};

TEST_F(StockTablesTest, ForeignKeysHoldOnlyWhereDeclared)
{
    addProduct(1);
    addOrder(1);
    const qint64 supplier = addSupplier();
    const qint64 batch = addBatch(1);
    const qint64 countId = insertRow(
        sql(), InventoryCountsCompanion::insert(QStringLiteral("INV-20240305-0001")));
    const qint64 purchase = insertRow(
        sql(), PurchasesCompanion::insert(QStringLiteral("PUR-20240305-0001-LOC"), supplier));
    const qint64 request = addRequest();
    const qint64 missing = 999;

    struct Case
    {
        const char* what;
        std::function<void()> insert;
        bool refused;
    };
    const Case cases[] = {
        {"movement of a missing product",
         [&] {
             insertRow(sql(),
                       StockMovementsCompanion::insert(missing, QStringLiteral("sale"), -1, 5, 4));
         },
         true},
        {"movement of a missing order",
         [&] {
             StockMovementsCompanion m = StockMovementsCompanion::insert(1, QStringLiteral("sale"),
                                                                         -1, 5, 4);
             m.relatedOrderId = some<qint64>(missing);
             insertRow(sql(), m);
         },
         true},
        {"movement of a known product and order",
         [&] {
             StockMovementsCompanion m = StockMovementsCompanion::insert(1, QStringLiteral("sale"),
                                                                         -1, 5, 4);
             m.relatedOrderId = some<qint64>(1);
             insertRow(sql(), m);
         },
         false},
        {"batch of a missing product", [&] { addBatch(missing); }, true},
        {"batch of a missing supplier",
         [&] {
             ProductBatchesCompanion b = ProductBatchesCompanion::insert(1, 2, 2);
             b.supplierId = some<qint64>(missing);
             insertRow(sql(), b);
         },
         true},
        {"batch of a known supplier",
         [&] {
             ProductBatchesCompanion b = ProductBatchesCompanion::insert(1, 2, 2);
             b.supplierId = some<qint64>(supplier);
             insertRow(sql(), b);
         },
         false},
        {"batch movement of a missing batch",
         [&] {
             insertRow(sql(),
                       BatchMovementsCompanion::insert(missing, QStringLiteral("sale"), -1, 5, 4));
         },
         true},
        {"batch movement naming a missing order",
         [&] {
             BatchMovementsCompanion m = BatchMovementsCompanion::insert(
                 batch, QStringLiteral("sale"), -1, 5, 4);
             m.relatedOrderId = some<qint64>(missing);
             insertRow(sql(), m);
         },
         false},
        {"count line of a missing session",
         [&] {
             insertRow(sql(), InventoryCountLinesCompanion::insert(missing, 1,
                                                                   QStringLiteral("Lait"), 3, 2));
         },
         true},
        {"count line of a missing product",
         [&] {
             insertRow(sql(), InventoryCountLinesCompanion::insert(countId, missing,
                                                                   QStringLiteral("Lait"), 3, 2));
         },
         true},
        {"purchase of a missing supplier",
         [&] { insertRow(sql(), PurchasesCompanion::insert(QStringLiteral("PUR-X"), missing)); },
         true},
        {"purchase line of a missing purchase",
         [&] {
             insertRow(sql(),
                       PurchaseItemsCompanion::insert(missing, 1, QStringLiteral("Lait"), 2, 4.5));
         },
         true},
        {"purchase line of a missing product",
         [&] {
             insertRow(sql(), PurchaseItemsCompanion::insert(purchase, missing,
                                                             QStringLiteral("Lait"), 2, 4.5));
         },
         true},
        {"request item of a missing request",
         [&] {
             insertRow(sql(), PurchaseRequestItemsCompanion::insert(
                                  missing, QStringLiteral("Tomates"), 3.0));
         },
         true},
        {"request event of a missing request",
         [&] {
             insertRow(sql(), PurchaseRequestEventsCompanion::insert(missing,
                                                                     QStringLiteral("submitted")));
         },
         true},
        {"request event of a known request",
         [&] {
             insertRow(sql(), PurchaseRequestEventsCompanion::insert(request,
                                                                     QStringLiteral("submitted")));
         },
         false},
        // Plain ids: nothing checks them.
        {"ledger row of a missing warehouse and product",
         [&] {
             insertRow(sql(), StockLedgerCompanion::insert(missing, missing,
                                                           QStringLiteral("receive"), 2.0));
         },
         false},
        {"balance of a missing warehouse and product",
         [&] {
             WarehouseBalancesCompanion b = WarehouseBalancesCompanion::insert(missing, missing);
             insertRow(sql(), b);
         },
         false},
        {"request of a missing supplier, station and users",
         [&] {
             PurchaseRequestsCompanion r = PurchaseRequestsCompanion::insert(missing);
             r.supplierId = some<qint64>(missing);
             r.kitchenStationId = some<qint64>(missing);
             r.approvedBy = some<qint64>(missing);
             insertRow(sql(), r);
         },
         false},
    };
    for (const Case& c : cases) {
        if (c.refused)
            EXPECT_THROW(c.insert(), SqlError) << c.what;
        else
            EXPECT_NO_THROW(c.insert()) << c.what;
    }
}

TEST_F(StockTablesTest, DeletionsFollowTheDeclaredActions)
{
    addProduct(1);
    addProduct(2);
    addOrder(5);
    const qint64 supplier = addSupplier();
    const qint64 warehouse = insertRow(
        sql(), WarehousesCompanion::insert(QStringLiteral("SHOP"), QStringLiteral("مستودع المحل")));
    insertRow(sql(), StockLedgerCompanion::insert(warehouse, 2, QStringLiteral("opening"), 4.0));

    // A product takes its batches and their movements with it.
    const qint64 batch = addBatch(1);
    insertRow(sql(), BatchMovementsCompanion::insert(batch, QStringLiteral("initial"), 5, 0, 5));
    BatchMovementsCompanion sale = BatchMovementsCompanion::insert(batch, QStringLiteral("sale"),
                                                                   -2, 5, 3);
    sale.relatedOrderId = some<qint64>(5);
    insertRow(sql(), sale);
    // An order named by a batch movement can go; the movement keeps its id.
    sql().execute(QStringLiteral("DELETE FROM orders WHERE id = 5"));
    EXPECT_EQ(sql()
                  .scalar(QStringLiteral(
                      "SELECT related_order_id FROM batch_movements WHERE type = 'sale'"))
                  .toLongLong(),
              5);
    sql().execute(QStringLiteral("DELETE FROM products WHERE id = 1"));
    EXPECT_EQ(count("product_batches"), 0);
    EXPECT_EQ(count("batch_movements"), 0);

    // The ledger names plain ids: its rows outlive their warehouse and product.
    sql().execute(QStringLiteral("DELETE FROM warehouses WHERE id = ?"), {warehouse});
    EXPECT_EQ(count("stock_ledger"), 1);

    // Purchases, requests and a named supplier only go once nothing refers to them.
    const qint64 purchase = insertRow(
        sql(), PurchasesCompanion::insert(QStringLiteral("PUR-1"), supplier));
    insertRow(sql(), PurchaseItemsCompanion::insert(purchase, 2, QStringLiteral("Sucre"), 3, 9.5));
    EXPECT_THROW(sql().execute(QStringLiteral("DELETE FROM purchases WHERE id = ?"), {purchase}),
                 SqlError);
    EXPECT_THROW(sql().execute(QStringLiteral("DELETE FROM suppliers WHERE id = ?"), {supplier}),
                 SqlError);
    EXPECT_THROW(sql().execute(QStringLiteral("DELETE FROM products WHERE id = 2")), SqlError);
    sql().execute(QStringLiteral("DELETE FROM purchase_items WHERE purchase_id = ?"), {purchase});
    EXPECT_NO_THROW(
        sql().execute(QStringLiteral("DELETE FROM purchases WHERE id = ?"), {purchase}));

    const qint64 withItem = addRequest();
    insertRow(sql(),
              PurchaseRequestItemsCompanion::insert(withItem, QStringLiteral("Tomates"), 3.0));
    const qint64 withEvent = addRequest();
    insertRow(sql(),
              PurchaseRequestEventsCompanion::insert(withEvent, QStringLiteral("submitted")));
    EXPECT_THROW(
        sql().execute(QStringLiteral("DELETE FROM purchase_requests WHERE id = ?"), {withItem}),
        SqlError);
    EXPECT_THROW(
        sql().execute(QStringLiteral("DELETE FROM purchase_requests WHERE id = ?"), {withEvent}),
        SqlError);

    const qint64 countId = insertRow(sql(),
                                     InventoryCountsCompanion::insert(QStringLiteral("INV-1")));
    const qint64 line = insertRow(
        sql(), InventoryCountLinesCompanion::insert(countId, 2, QStringLiteral("Sucre"), 1, 1));
    // A removed line is still a row that holds its session.
    InventoryCountLinesCompanion removal;
    removal.deletedAt = some<qint64>(1709634030);
    updateRows(sql(), removal, QStringLiteral("id = ?"), {line});
    EXPECT_THROW(
        sql().execute(QStringLiteral("DELETE FROM inventory_counts WHERE id = ?"), {countId}),
        SqlError);
}

TEST_F(StockTablesTest, ClientDefaultUuidsAreFreshVersionFourAndOnlyOnInsert)
{
    addProduct(1);
    const qint64 request = addRequest();
    struct Case
    {
        const char* table;
        // Inserts a row, giving the UUID when one is passed.
        std::function<qint64(const std::optional<QString>&)> insert;
        // Updates another column of the row.
        std::function<void(qint64)> touch;
        bool clientDefault;
    };
    const Case cases[] = {
        {"product_batches",
         [&](const std::optional<QString>& uuid) {
             ProductBatchesCompanion e = ProductBatchesCompanion::insert(1, 1, 1);
             if (uuid)
                 e.syncUuid = uuid;
             return insertRow(sql(), e);
         },
         [&](qint64 id) {
             ProductBatchesCompanion e;
             e.quantity = 0;
             updateRows(sql(), e, QStringLiteral("id = ?"), {id});
         },
         true},
        {"purchase_requests",
         [&](const std::optional<QString>& uuid) {
             PurchaseRequestsCompanion e = PurchaseRequestsCompanion::insert(3);
             if (uuid)
                 e.syncUuid = uuid;
             return insertRow(sql(), e);
         },
         [&](qint64 id) {
             PurchaseRequestsCompanion e;
             e.status = QStringLiteral("submitted");
             updateRows(sql(), e, QStringLiteral("id = ?"), {id});
         },
         true},
        {"purchase_request_items",
         [&](const std::optional<QString>& uuid) {
             PurchaseRequestItemsCompanion e = PurchaseRequestItemsCompanion::insert(
                 request, QStringLiteral("Oignons"), 1.0);
             if (uuid)
                 e.syncUuid = uuid;
             return insertRow(sql(), e);
         },
         [&](qint64 id) {
             PurchaseRequestItemsCompanion e;
             e.isApproved = false;
             updateRows(sql(), e, QStringLiteral("id = ?"), {id});
         },
         true},
        {"purchase_request_events",
         [&](const std::optional<QString>& uuid) {
             PurchaseRequestEventsCompanion e = PurchaseRequestEventsCompanion::insert(
                 request, QStringLiteral("approved"));
             if (uuid)
                 e.syncUuid = uuid;
             return insertRow(sql(), e);
         },
         [&](qint64 id) {
             PurchaseRequestEventsCompanion e;
             e.notes = some(QStringLiteral("ok"));
             updateRows(sql(), e, QStringLiteral("id = ?"), {id});
         },
         true},
        // These get their UUID from their writer or an insert trigger, never from the program on insert.
        {"stock_movements",
         [&](const std::optional<QString>& uuid) {
             StockMovementsCompanion e = StockMovementsCompanion::insert(1, QStringLiteral("sale"),
                                                                         -1, 1, 0);
             if (uuid)
                 e.syncUuid = uuid;
             return insertRow(sql(), e);
         },
         [&](qint64 id) {
             StockMovementsCompanion e;
             e.notes = some(QStringLiteral("x"));
             updateRows(sql(), e, QStringLiteral("id = ?"), {id});
         },
         false},
        {"stock_ledger",
         [&](const std::optional<QString>& uuid) {
             StockLedgerCompanion e = StockLedgerCompanion::insert(1, 1, QStringLiteral("receive"),
                                                                   1.0);
             if (uuid)
                 e.syncUuid = uuid;
             return insertRow(sql(), e);
         },
         [&](qint64 id) {
             StockLedgerCompanion e;
             e.quantityDelta = 2.0;
             updateRows(sql(), e, QStringLiteral("id = ?"), {id});
         },
         false},
        {"inventory_counts",
         [&](const std::optional<QString>& uuid) {
             InventoryCountsCompanion e = InventoryCountsCompanion::insert(QStringLiteral("INV-1"));
             if (uuid)
                 e.syncUuid = uuid;
             return insertRow(sql(), e);
         },
         [&](qint64 id) {
             InventoryCountsCompanion e;
             e.status = QStringLiteral("cancelled");
             updateRows(sql(), e, QStringLiteral("id = ?"), {id});
         },
         false},
        {"suppliers",
         [&](const std::optional<QString>& uuid) {
             SuppliersCompanion e = SuppliersCompanion::insert(QStringLiteral("Centrale"));
             if (uuid)
                 e.syncUuid = uuid;
             return insertRow(sql(), e);
         },
         [&](qint64 id) {
             SuppliersCompanion e;
             e.balance = 12.0;
             updateRows(sql(), e, QStringLiteral("id = ?"), {id});
         },
         false},
    };
    const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const auto uuidOf = [&](qint64 id) {
            return sql().scalar(QStringLiteral("SELECT sync_uuid FROM \"%1\" WHERE id = ?")
                                    .arg(QLatin1String(c.table)),
                                {id});
        };
        const qint64 first = c.insert(std::nullopt);
        const qint64 second = c.insert(std::nullopt);
        if (c.clientDefault) {
            const QString a = uuidOf(first).toString();
            const QString b = uuidOf(second).toString();
            EXPECT_EQ(a.size(), 36);
            EXPECT_TRUE(v4.match(a).hasMatch()) << a.toStdString();
            EXPECT_TRUE(v4.match(b).hasMatch()) << b.toStdString();
            EXPECT_NE(a, b);
            c.touch(first);
            EXPECT_EQ(uuidOf(first).toString(), a);
        } else {
            EXPECT_TRUE(uuidOf(first).isNull());
        }
        const QString given = QStringLiteral("wh-main-default");
        const qint64 third = c.insert(given);
        EXPECT_EQ(uuidOf(third).toString(), given);
        // A present null is the caller's choice: no UUID is made up for it.
        const qint64 fourth = c.insert(std::optional<QString>(QString()));
        EXPECT_EQ(uuidOf(fourth).toString(), QString());
    }
}

TEST_F(StockTablesTest, StoredFormsAreReadByKind)
{
    addProduct(1);
    // A quantity written as an integer reads as a real; a balance may go below zero.
    sql().execute(QStringLiteral("INSERT INTO warehouse_balances (warehouse_id, product_id, "
                                 "quantity) VALUES (1, 1, 3), (1, 2, -4.5)"));
    const auto balances = selectRows<WarehouseBalance>(
        sql(), QStringLiteral("SELECT * FROM warehouse_balances ORDER BY product_id"));
    ASSERT_EQ(balances.size(), 2u);
    EXPECT_EQ(balances[0].quantity, 3.0);
    EXPECT_EQ(balances[1].quantity, -4.5);

    // Whole-unit batch quantities written as reals are truncated toward zero.
    const qint64 batch = addBatch(1);
    sql().execute(
        QStringLiteral(
            "UPDATE product_batches SET quantity = 3.9, initial_quantity = -2.7 WHERE id = ?"),
        {batch});
    const ProductBatch stored = read<ProductBatch>(batch);
    EXPECT_EQ(stored.quantity, 3);
    EXPECT_EQ(stored.initialQuantity, -2);

    // The stored batch movements table gains two columns the declaration doesn't know.
    sql().execute(QStringLiteral(
        "ALTER TABLE batch_movements ADD COLUMN observed_count INTEGER NOT NULL DEFAULT 1"));
    sql().execute(
        QStringLiteral("ALTER TABLE batch_movements ADD COLUMN last_observed_at INTEGER"));
    const qint64 movement = insertRow(
        sql(), BatchMovementsCompanion::insert(batch, QStringLiteral("sync_observed"), 0, 3, 3));
    EXPECT_EQ(read<BatchMovement>(movement).quantityAfter, 3);
    EXPECT_EQ(sql().scalar(QStringLiteral("SELECT observed_count FROM batch_movements")).toInt(),
              1);
    EXPECT_TRUE(
        sql().scalar(QStringLiteral("SELECT last_observed_at FROM batch_movements")).isNull());

    // Booleans are 0 or 1 in the file; anything else is refused by the declared CHECK.
    const qint64 request = addRequest();
    const qint64 item = insertRow(
        sql(), PurchaseRequestItemsCompanion::insert(request, QStringLiteral("Sel"), 1.0));
    const qint64 warehouse = insertRow(
        sql(), WarehousesCompanion::insert(QStringLiteral("W2"), QStringLiteral("Annexe")));
    const qint64 purchase = insertRow(
        sql(), PurchasesCompanion::insert(QStringLiteral("PUR-2"), addSupplier()));
    insertRow(sql(), PurchaseItemsCompanion::insert(purchase, 1, QStringLiteral("Sel"), 1, 1.0));
    const QString raw[] = {
        QStringLiteral("UPDATE purchase_request_items SET is_approved = 2 WHERE id = %1").arg(item),
        QStringLiteral("UPDATE warehouses SET is_main = 2 WHERE id = %1").arg(warehouse),
        QStringLiteral("UPDATE warehouses SET is_active = -1 WHERE id = %1").arg(warehouse),
        QStringLiteral("UPDATE purchase_items SET updated_master_cost = 2"),
    };
    for (const QString& statement : raw)
        EXPECT_THROW(sql().execute(statement), SqlError) << statement.toStdString();
    sql().execute(QStringLiteral("UPDATE purchase_request_items SET is_approved = 0 WHERE id = ?"),
                  {item});
    EXPECT_FALSE(read<PurchaseRequestItem>(item).isApproved);
}

TEST_F(StockTablesTest, OneBalancePerWarehouseAndProduct)
{
    WarehouseBalancesCompanion start = WarehouseBalancesCompanion::insert(1, 7);
    start.quantity = 2.0;
    insertRow(sql(), start);
    EXPECT_THROW(insertRow(sql(), start), SqlError);
    // The stock engine's writes meet an existing row through an update on conflict of the pair.
    WarehouseBalancesCompanion change = WarehouseBalancesCompanion::insert(1, 7);
    change.quantity = 5.5;
    insertOrUpdateRow(sql(), change);
    insertRow(sql(), WarehouseBalancesCompanion::insert(2, 7));
    const auto rows = selectRows<WarehouseBalance>(
        sql(), QStringLiteral("SELECT * FROM warehouse_balances ORDER BY warehouse_id"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].quantity, 5.5);
    EXPECT_EQ(rows[1].quantity, 0.0);
}

TEST_F(StockTablesTest, NothingIsUniqueBeyondTheKeys)
{
    addProduct(1);
    // The writers' own look-ups keep these apart; the tables store repeats.
    StockLedgerCompanion change = StockLedgerCompanion::insert(1, 1, QStringLiteral("sale"), -1.0);
    change.syncUuid = some(QStringLiteral("same-change"));
    insertRow(sql(), change);
    insertRow(sql(), change);
    const qint64 first = insertRow(
        sql(), InventoryCountsCompanion::insert(QStringLiteral("INV-20240305-0001")));
    insertRow(sql(), InventoryCountsCompanion::insert(QStringLiteral("INV-20240305-0001")));
    insertRow(sql(), InventoryCountLinesCompanion::insert(first, 1, QStringLiteral("Lait"), 2, 2));
    insertRow(sql(), InventoryCountLinesCompanion::insert(first, 1, QStringLiteral("Lait"), 2, 3));
    addSupplier(QStringLiteral("Centrale"));
    addSupplier(QStringLiteral("Centrale"));
    const qint64 supplier = addSupplier();
    insertRow(sql(), PurchasesCompanion::insert(QStringLiteral("PUR-1"), supplier));
    insertRow(sql(), PurchasesCompanion::insert(QStringLiteral("PUR-1"), supplier));
    EXPECT_EQ(count("stock_ledger"), 2);
    EXPECT_EQ(count("inventory_counts"), 2);
    EXPECT_EQ(count("inventory_count_lines"), 2);
    EXPECT_EQ(count("suppliers"), 3);
    EXPECT_EQ(count("purchases"), 2);
    // Rows of the same second keep their order of insertion through the id.
    const auto rows = selectRows<StockLedgerData>(
        sql(), QStringLiteral("SELECT * FROM stock_ledger ORDER BY created_at, id"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_LT(rows[0].id, rows[1].id);
}

// --- secrets --------------------------------------------------------------------------------

TEST_F(StockTablesTest, AWarehousePasswordDigestNeverShows)
{
    const QString digest = QStringLiteral(
        "5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8");
    Warehouse warehouse;
    warehouse.code = QStringLiteral("SHOP");
    warehouse.name = QStringLiteral("Shop");
    warehouse.passwordHash = digest;
    const QString forms = warehouse.toString() + warehouse.toCompanion().toString()
                          + QString::fromUtf8(jsonText(warehouse.toJson()));
    EXPECT_FALSE(forms.contains(digest));
    EXPECT_TRUE(warehouse.toString().startsWith(QStringLiteral("Warehouse(id: 0, code: SHOP, ")));
    EXPECT_TRUE(warehouse.toString().contains(QStringLiteral("passwordHash: <hidden>")));
    EXPECT_TRUE(warehouse.toString().endsWith(QStringLiteral("deletedAt: null)")));

    WarehousesCompanion broken = warehouse.toCompanion();
    broken.code = Value<QString>::absent();
    try {
        insertRow(sql(), broken);
        FAIL() << "a warehouse without a code must be refused";
    } catch (const InvalidDataError& e) {
        EXPECT_FALSE(e.message().contains(digest));
        EXPECT_TRUE(e.message().endsWith(
            QStringLiteral("• code: This value was required, but isn't present\n")));
    }
    EXPECT_EQ(count("warehouses"), 0);
}

} // namespace
} // namespace varnek
