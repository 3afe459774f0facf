#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

#include "core/database/open_time/open_time_sequence.h"
#include "core/database/schema_creation.h"
#include "core/database/table_registry.h"
#include "support/file_bytes.h"
#include "support/qt_printers.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

namespace vt = varnek::testing;

// A store file as version 25 left it, with rows of every kind the pass repairs: text
// dates (readable, unreadable, already numeric), a deleted product whose deletion time is
// garbage, duplicate lots.
const char* const kVersion25 = R"SQL(
CREATE TABLE products (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  price REAL NOT NULL DEFAULT 0,
  cost_price REAL NOT NULL DEFAULT 0,
  stock REAL NOT NULL DEFAULT 0,
  expiration_date INTEGER,
  created_at INTEGER,
  deleted_at INTEGER,
  updated_at INTEGER,
  tenant_id TEXT NOT NULL DEFAULT 'default');
CREATE TABLE categories (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, created_at INTEGER);
CREATE TABLE customers (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, created_at INTEGER);
CREATE TABLE users (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL, password_hash TEXT NOT NULL DEFAULT '', created_at INTEGER);
CREATE TABLE suppliers (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, created_at INTEGER);
CREATE TABLE business_settings (id INTEGER NOT NULL PRIMARY KEY, name TEXT NOT NULL DEFAULT 'Mon Commerce');
CREATE TABLE orders (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, invoice_number TEXT, subtotal REAL NOT NULL DEFAULT 0, total REAL NOT NULL, created_at INTEGER);
CREATE TABLE order_items (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL REFERENCES orders (id),
  product_id INTEGER NOT NULL REFERENCES products (id),
  product_name TEXT NOT NULL,
  unit_price REAL NOT NULL,
  unit_cost REAL NOT NULL,
  quantity INTEGER NOT NULL,
  refunded_quantity INTEGER NOT NULL DEFAULT 0,
  subtotal REAL NOT NULL);
CREATE TABLE warranties (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, order_id INTEGER, product_id INTEGER,
  warranty_number TEXT, warranty_type TEXT, start_date INTEGER, created_at INTEGER);

INSERT INTO business_settings (id, name) VALUES (1, 'Epicerie Amal');
INSERT INTO users (id, username) VALUES (1, 'admin'), (2, 'cashier');
INSERT INTO customers (id, name) VALUES (1, 'Fatima'), (2, 'Youssef');
INSERT INTO categories (id, name) VALUES (1, 'Bakery');
INSERT INTO suppliers (id, name) VALUES (1, 'Moulin');
INSERT INTO products (id, name, price, cost_price, stock, created_at, deleted_at) VALUES
  (1, 'Bread', 2, 1.5, 5, '2024-05-01T10:20:30.000Z', NULL),
  (2, 'Olives', 30, 20, 2.5, '1700000000', NULL),
  (3, 'Milk', 8, 6, 10, 'abc', NULL),
  (4, 'Gone', 3, 2, 0, 1700000000, 'not a date'),
  (5, 'Gone too', 3, 2, 0, 1700000000, '2023-02-03 04:05:06');
INSERT INTO orders (id, total, created_at) VALUES (1, 34, 1710000000), (2, 8, 1710000100);
INSERT INTO order_items (id, order_id, product_id, product_name, unit_price, unit_cost, quantity, subtotal) VALUES
  (1, 1, 1, 'Bread', 2, 1.5, 2, 4),
  (2, 1, 2, 'Olives', 30, 20, 1, 30),
  (3, 2, 3, 'Milk', 8, 6, 1, 8);
INSERT INTO warranties (id, order_id, product_id) VALUES (1, 1, 2);
PRAGMA user_version = 25;
)SQL";

QString supportPath(const QString& name) { return AppFolders::support() + QLatin1Char('/') + name; }

void writeScript(const QString& name, const QString& script)
{
    QDir().mkpath(AppFolders::support());
    SqlConnection connection(supportPath(name));
    connection.executeScript(script);
}

// Every declared column missing from the file, as "table.column".
QStringList missingDeclaredColumns(SqlConnection& connection)
{
    QStringList missing;
    for (const TableSchema* table : declaredTables()) {
        QSet<QString> present;
        for (const QVariantList& row :
             connection.select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table->name())).rows)
            present.insert(row.value(1).toString());
        for (const ColumnSchema& column : table->columns) {
            if (!present.contains(QLatin1String(column.sqlName)))
                missing.append(table->name() + QLatin1Char('.') + QLatin1String(column.sqlName));
        }
    }
    return missing;
}

QString markerOf(SqlConnection& connection)
{
    return connection
        .scalar(
            QStringLiteral("SELECT config FROM app_settings WHERE app_id = '__schema_ensured_v'"))
        .toString();
}

// The whole file as text: its schema and every row of every table, in a fixed order. The
// marker's time is left out: it is the moment of the latest pass.
QString dump(SqlConnection& connection)
{
    QString out;
    const SqlRows objects = connection.select(
        QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                       "ORDER BY type, name"));
    for (const QVariantList& row : objects.rows) {
        out += row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString()
               + QLatin1Char(' ') + row.value(2).toString() + QLatin1Char('\n');
        if (row.value(0).toString() != QLatin1String("table"))
            continue;
        const QString table = row.value(1).toString();
        const SqlRows rows = connection.select(
            QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        for (const QVariantList& values : rows.rows) {
            QStringList cells;
            for (const QVariant& value : values)
                cells.append(value.isValid() ? value.toString() : QStringLiteral("<null>"));
            if (table == QLatin1String("app_settings")
                && cells.contains(QStringLiteral("__schema_ensured_v")))
                cells.removeLast();
            out += table + QStringLiteral(": ") + cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}

void openThroughTheWholePath(const QString& name)
{
    AppDatabase db(name, storeSchemaHooks());
    QCoro::waitFor(db.select(QStringLiteral("SELECT 1")));
    QCoro::waitFor(db.close());
}

class OpenTimeSequenceTest : public ::testing::Test
{
protected:
    vt::TempFolders folders;
};

TEST_F(OpenTimeSequenceTest, ANewFileEndsCompleteWithTheMarker)
{
    openThroughTheWholePath(QStringLiteral("new.db"));
    SqlConnection connection(supportPath(QStringLiteral("new.db")));
    EXPECT_EQ(connection.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 107);
    EXPECT_EQ(markerOf(connection), QStringLiteral("107"));
    EXPECT_EQ(missingDeclaredColumns(connection), QStringList());
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT COUNT(*) FROM quick_notes")).toInt(), 11);
    EXPECT_EQ(
        connection.scalar(QStringLiteral("SELECT COUNT(*) FROM delivery_provider_configs")).toInt(),
        6);
}

TEST_F(OpenTimeSequenceTest, AFileOfANewerVersionIsRefusedAndLeftByteForByteUnchanged)
{
    const QString name = QStringLiteral("newer.db");
    writeScript(name, QStringLiteral("CREATE TABLE products (id INTEGER PRIMARY KEY, created_at);"
                                     "INSERT INTO products VALUES (1, '2024-03-05T10:20:30.000');"
                                     "PRAGMA user_version = 108;"));
    const QByteArray before = vt::readBytes(supportPath(name));

    AppDatabase db(name, storeSchemaHooks());
    try {
        vt::rethrowFailure(db.select(QStringLiteral("SELECT 1")));
        ADD_FAILURE() << "a newer file opened";
    } catch (const SchemaDowngradeRefused& refused) {
        EXPECT_EQ(refused.stored(), 108);
        EXPECT_EQ(refused.code(), 107);
        EXPECT_EQ(refused.userMessage(QStringLiteral("en")),
                  QStringLiteral("This database was created by a newer version of Varnek POS "
                                 "(format 108); this version "
                                 "only knows format 107.\n\nYour data is intact and has NOT been "
                                 "modified. Install the "
                                 "latest Varnek POS to continue, or restore an earlier backup."));
    }
    QCoro::waitFor(db.close());
    EXPECT_EQ(vt::readBytes(supportPath(name)), before);

    // The hook on its own refuses before its first statement too.
    {
        SqlConnection connection(supportPath(name));
        EXPECT_THROW(open_time::runOpenTimeSequence(connection, 108, 107), SchemaDowngradeRefused);
    }
    EXPECT_EQ(vt::readBytes(supportPath(name)), before);
}

// The marker decides between the whole pass and the per-open settings alone; the text
// date planted in products shows whether the whole pass ran.
TEST_F(OpenTimeSequenceTest, AFailedStepIsRetriedAloneUntilItSucceeds)
{
    const QString name = QStringLiteral("marker.db");
    openThroughTheWholePath(name);
    SqlConnection connection(supportPath(name));
    const QString plant = QStringLiteral(
        "INSERT INTO products (name, price, cost_price, created_at) VALUES ('Probe', 1, 1, "
        "'2024-05-01T10:20:30Z')");
    const QString probe = QStringLiteral(
        "SELECT typeof(created_at) FROM products WHERE name = 'Probe'");
    const QString replant = QStringLiteral(
        "UPDATE products SET created_at = '2024-05-01T10:20:30Z' WHERE name = 'Probe'");
    const QString retryRow = QStringLiteral(
        "SELECT config FROM app_settings WHERE app_id = '__schema_heal_retry'");

    // With the marker of this version, only the settings run.
    connection.execute(plant);
    open_time::runOpenTimeSequence(connection, 107, 107);
    EXPECT_EQ(connection.scalar(probe).toString(), QStringLiteral("text"));
    EXPECT_EQ(connection.scalar(QStringLiteral("PRAGMA cache_size")).toInt(), -20000);

    // A repair that keeps failing: the pass runs whole once and writes its marker; the
    // later openings run that repair alone, and nothing else of the pass.
    connection.execute(
        QStringLiteral("DELETE FROM app_settings WHERE app_id = '__schema_ensured_v'"));
    int runs = 0;
    int others = 0;
    open_time::OpenTimeOptions failing;
    failing.dedupeProductsByBarcode = [&runs](SqlConnection&) {
        ++runs;
        throw std::runtime_error("locked");
    };
    failing.dedupeCustomersByPhone = [&others](SqlConnection&) { ++others; };
    open_time::runOpenTimeSequence(connection, 107, 107, failing);
    EXPECT_EQ(connection.scalar(probe).toString(), QStringLiteral("integer"));
    EXPECT_EQ(markerOf(connection), QStringLiteral("107"));
    EXPECT_EQ(connection.scalar(retryRow).toString(),
              QStringLiteral("107\nbeforeOpen barcode-dedupe failed: "));
    connection.execute(replant);
    open_time::runOpenTimeSequence(connection, 107, 107, failing);
    open_time::runOpenTimeSequence(connection, 107, 107, failing);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(connection.scalar(probe).toString(), QStringLiteral("text"));

    // Once it succeeds nothing is left to retry and later opens run the settings only.
    open_time::OpenTimeOptions working;
    working.dedupeProductsByBarcode = [&runs](SqlConnection&) { ++runs; };
    open_time::runOpenTimeSequence(connection, 107, 107, working);
    EXPECT_EQ(runs, 4);
    EXPECT_FALSE(connection.scalar(retryRow).isValid());
    open_time::runOpenTimeSequence(connection, 107, 107, working);
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(connection.scalar(probe).toString(), QStringLiteral("text"));

    // A marker of another version, or an upgraded file, runs the pass again.
    connection.execute(QStringLiteral(
        "UPDATE app_settings SET config = '106' WHERE app_id = '__schema_ensured_v'"));
    open_time::runOpenTimeSequence(connection, 107, 107, working);
    EXPECT_EQ(runs, 5);
    open_time::runOpenTimeSequence(connection, 106, 107, working);
    EXPECT_EQ(runs, 6);
    EXPECT_EQ(connection.scalar(probe).toString(), QStringLiteral("integer"));
}

// A file whose pass already ran at this version still gets the lookup indexes the
// heals and scans rely on, at its next opening.
TEST_F(OpenTimeSequenceTest, EveryOpeningMakesTheLookupIndexes)
{
    const QString name = QStringLiteral("indexes.db");
    openThroughTheWholePath(name);
    const QStringList lookups = {
        QStringLiteral("idx_ledger_product_warehouse"), QStringLiteral("idx_customers_phone"),
        QStringLiteral("idx_product_barcodes_product"), QStringLiteral("idx_stamp_rewards_code"),
        QStringLiteral("idx_task_completions_completed_at")};
    SqlConnection connection(supportPath(name));
    auto present = [&connection](const QString& index) {
        return connection
            .scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                    {index})
            .isValid();
    };
    for (const QString& index : lookups) {
        EXPECT_TRUE(present(index)) << index.toStdString();
        connection.execute(QStringLiteral("DROP INDEX %1").arg(index));
    }
    // A table the file does not have yet holds the opening up for nothing.
    connection.execute(QStringLiteral("DROP TABLE employee_task_completions"));

    open_time::runOpenTimeSequence(connection, 107, 107);
    EXPECT_EQ(markerOf(connection), QStringLiteral("107"));
    for (const QString& index : lookups) {
        const bool onMissingTable = index == QLatin1String("idx_task_completions_completed_at");
        EXPECT_EQ(present(index), !onMissingTable) << index.toStdString();
    }
}

class OpenTimeSequenceOldFileTest : public OpenTimeSequenceTest
{
protected:
    void SetUp() override
    {
        writeScript(name, QString::fromUtf8(kVersion25));
        openThroughTheWholePath(name);
    }

    const QString name = QStringLiteral("v25.db");
};

TEST_F(OpenTimeSequenceOldFileTest, EndsAtTheCurrentVersionWithEveryDeclaredColumn)
{
    SqlConnection connection(supportPath(name));
    EXPECT_EQ(connection.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 107);
    EXPECT_EQ(markerOf(connection), QStringLiteral("107"));
    EXPECT_EQ(missingDeclaredColumns(connection), QStringList());
    for (const char* table : {"hr_employees", "hr_payrolls", "hr_alerts"}) {
        const SqlRows info = connection.select(
            QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)));
        bool found = false;
        for (const QVariantList& row : info.rows)
            found = found || row.value(1).toString() == QLatin1String("sync_uuid");
        EXPECT_TRUE(found) << table;
    }
}

TEST_F(OpenTimeSequenceOldFileTest, KeepsEveryRowAndRepairsTextDates)
{
    SqlConnection connection(supportPath(name));
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT name FROM business_settings WHERE id = 1"))
                  .toString(),
              QStringLiteral("Epicerie Amal"));
    EXPECT_EQ(
        connection
            .scalar(QStringLiteral(
                "SELECT group_concat(username, ',') FROM (SELECT username FROM users ORDER BY id)"))
            .toString(),
        QStringLiteral("admin,cashier"));
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 2);
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT SUM(subtotal) FROM order_items")).toDouble(),
              42.0);
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT SUM(total) FROM orders")).toDouble(), 42.0);
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT COUNT(*) FROM warranties")).toInt(), 1);

    struct Case
    {
        int id;
        const char* createdAt; // expected, "<null>" for NULL
        bool deleted;
    };
    const Case cases[] = {
        {1, "1714558830", false}, // 2024-05-01 10:20:30 UTC, fraction and zone cut off
        {2, "1700000000", false}, {3, "<null>", false}, // unreadable
        {4, "1700000000", true},                        // unreadable deletion time: still deleted
        {5, "1700000000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const SqlRows row = connection.select(
            QStringLiteral("SELECT created_at, deleted_at, typeof(deleted_at), name FROM products "
                           "WHERE id = ?"),
            {c.id});
        ASSERT_EQ(row.size(), 1u);
        const QVariant created = row.rows[0].at(0);
        EXPECT_EQ(created.isValid() ? created.toString() : QStringLiteral("<null>"),
                  QLatin1String(c.createdAt));
        EXPECT_EQ(row.rows[0].at(1).isValid(), c.deleted);
        if (c.deleted) {
            EXPECT_EQ(row.rows[0].at(2).toString(), QStringLiteral("integer"));
        }
    }
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT deleted_at FROM products WHERE id = 5"))
                  .toLongLong(),
              1675397106);
}

TEST_F(OpenTimeSequenceOldFileTest, RunningThePassAgainChangesNothing)
{
    SqlConnection connection(supportPath(name));
    // Rows the repairs act on, so that a second pass has something it could double.
    connection.executeScript(QStringLiteral(
        "INSERT INTO product_batches (product_id, quantity, initial_quantity, sync_uuid) VALUES "
        "(1, 3, 3, 'lot-a'), (1, 4, 4, 'lot-a'), (2, 1, 1, NULL), (2, 1, 1, '');"
        "INSERT INTO users (username) VALUES ('__deleted_1');"));
    ASSERT_TRUE(open_time::runEnsureAndHealPass(connection, 107));
    const QString once = dump(connection);
    // The twin lot is folded into the older one and kept, soft-deleted, with its quantity.
    EXPECT_EQ(
        connection
            .scalar(QStringLiteral(
                "SELECT group_concat(quantity) FROM product_batches WHERE sync_uuid = 'lot-a'"))
            .toString(),
        QStringLiteral("3"));
    EXPECT_EQ(connection
                  .scalar(QStringLiteral(
                      "SELECT quantity FROM product_batches WHERE sync_uuid LIKE 'lot-a-dup-%' "
                      "AND deleted_at IS NOT NULL"))
                  .toInt(),
              4);
    ASSERT_TRUE(open_time::runEnsureAndHealPass(connection, 107));
    EXPECT_EQ(dump(connection), once);
}

} // namespace
} // namespace varnek
