#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

#include "core/database/open_time/default_warehouse_heal.h"
#include "core/database/open_time/raw_sql_tables.h"
#include "core/database/open_time/tombstone_queue.h"
#include "core/database/table_registry.h"
#include "support/printed_lines.h"
#include "support/scratch_database.h"

namespace varnek {
namespace {

using namespace varnek::open_time;

// ---- helpers -----------------------------------------------------------------------

using testing::PrintedLines;

QStringList columnsOf(SqlConnection& connection, const QString& table)
{
    QStringList names;
    const SqlRows info = connection.select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    for (std::size_t i = 0; i < info.size(); ++i)
        names.append(info.value(i, QStringLiteral("name")).toString());
    return names;
}

bool hasObject(SqlConnection& connection, const QString& type, const QString& name)
{
    return connection
        .scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"),
                {type, name})
        .isValid();
}

// Everything that defines the file's shape, in a fixed order.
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

// Every row of a table as text, in rowid order. The column count is read on each row:
// a cached "SELECT *" prepared before a column was added learns of it only when stepped.
QStringList rowsOf(SqlConnection& connection, const QString& table,
                   const QString& order = QStringLiteral("rowid"))
{
    QStringList out;
    connection.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(table, order), {},
                     [&](const SqlCursor& cursor) {
                         QStringList cells;
                         for (int i = 0; i < cursor.columnCount(); ++i)
                             cells.append(cursor.isNull(i) ? QStringLiteral("NULL")
                                                           : cursor.value(i).toString());
                         out.append(cells.join(QLatin1Char('|')));
                     });
    return out;
}

void createDeclared(SqlConnection& connection, const char* table)
{
    // Products name categories and suppliers; foreign keys are on, as in the app.
    if (qstrcmp(table, "products") == 0) {
        createDeclared(connection, "categories");
        createDeclared(connection, "suppliers");
    }
    connection.executeScript(declaredTable(QLatin1String(table))->createTableSql());
}

void runRawTableSteps(SqlConnection& connection)
{
    ensureRefundTables(connection);
    ensureCustomerPrices(connection);
    ensureShipments(connection);
    ensureDeliveryCallLogs(connection);
    ensureMeshAndPrintTables(connection);
    ensureRestaurantCatalogueTables(connection);
    ensurePurchaseRequestTables(connection);
    ensurePurchaseRequestEvents(connection);
}

// ---- raw-SQL tables ----------------------------------------------------------------

struct TableShape
{
    const char* table;
    QStringList columns;
};

// The columns each table ends with, in order, on a file that had none of them.
const std::vector<TableShape>& rawTableShapes()
{
    static const std::vector<TableShape> shapes = {
        {"refund_operations",
         {"refund_uuid", "order_uuid", "fingerprint", "status", "reason", "created_at",
          "completed_at", "tenant_id"}},
        {"refund_lines", {"refund_uuid", "order_item_uuid", "quantity", "applied_amount"}},
        {"customer_prices",
         {"uuid", "customer_id", "product_id", "price", "tenant_id", "updated_at",
          "updated_at_sync", "deleted_at", "push_pending"}},
        {"shipments",
         {"id",
          "carrier",
          "tracking_number",
          "delivery_order_id",
          "receiver",
          "phone",
          "city_id",
          "city_name",
          "address",
          "price",
          "status",
          "error",
          "raw_response",
          "created_at",
          "last_status",
          "last_status_at",
          "status_raw",
          "delivery_note_ref",
          "handled_state",
          "cod_state",
          "sync_uuid",
          "updated_at_sync",
          "push_pending"}},
        {"delivery_call_logs",
         {"id", "delivery_order_id", "result", "notes", "user_name", "created_at", "sync_uuid",
          "updated_at_sync", "push_pending"}},
        {"event_log",
         {"event_uuid", "type", "device_id", "seq", "hlc", "table_name", "payload", "created_at",
          "acked"}},
        {"print_jobs",
         {"job_uuid", "trigger_key", "origin_device", "target_device", "printer_id", "kind",
          "copies", "order_uuid", "payload", "payload_sha256", "state", "reason", "attempts",
          "reprint_of", "created_at", "updated_at"}},
        {"printer_owner", {"profile_id", "device_id", "device_name", "claimed_at", "last_seen"}},
        {"printer_host_answer",
         {"device_id", "device_name", "printer_count", "answered_at", "may_print"}},
        {"device_registry",
         {"device_id", "name", "last_ip", "current_user", "app_version", "role", "status",
          "last_seen"}},
        {"lan_relay_acks", {"event_uuid", "recipient", "acked_at"}},
        // The fallbacks of the declared tables hold exactly these, whatever the declarations add.
        {"ingredients",
         {"id", "name", "unit", "cost_per_unit", "stock_qty", "min_stock", "created_at",
          "sync_uuid", "tenant_id", "updated_at_sync", "deleted_at"}},
        {"recipe_items",
         {"id", "product_id", "ingredient_id", "quantity", "variant_id", "created_at", "sync_uuid",
          "tenant_id", "updated_at_sync", "deleted_at"}},
        {"addons",
         {"id", "name", "price", "group_name", "created_at", "sync_uuid", "tenant_id",
          "updated_at_sync", "deleted_at"}},
        {"product_addons",
         {"id", "product_id", "addon_id", "price_override", "is_required", "sort_order",
          "created_at", "sync_uuid", "tenant_id", "updated_at_sync", "deleted_at"}},
        {"product_variants",
         {"id", "product_id", "name", "price", "computed_cost", "prep_time_minutes", "sort_order",
          "is_default", "created_at", "sync_uuid", "tenant_id", "updated_at_sync", "deleted_at"}},
        {"purchase_requests",
         {"id",           "kitchen_station_id", "requested_by", "approved_by",     "supplier_id",
          "status",       "priority",           "notes",        "total_estimated", "total_actual",
          "needed_by",    "created_at",         "submitted_at", "approved_at",     "sent_at",
          "completed_at", "sync_uuid",          "tenant_id",    "updated_at_sync", "deleted_at"}},
        {"purchase_request_items",
         {"id", "request_id", "item_type", "ref_id", "name", "quantity", "unit",
          "estimated_cost_per_unit", "actual_cost_per_unit", "is_approved", "stock_at_request",
          "notes", "sort_order", "created_at", "sync_uuid", "tenant_id", "updated_at_sync",
          "deleted_at"}},
        {"purchase_request_events",
         {"id", "request_id", "event_type", "user_id", "notes", "metadata", "created_at",
          "sync_uuid", "tenant_id"}},
    };
    return shapes;
}

const QStringList kRawIndexes = {
    "idx_refund_ops_order",     "idx_refund_lines_item",        "idx_customer_prices_cust_prod",
    "idx_shipments_sync_uuid",  "idx_call_logs_order",          "idx_call_logs_sync_uuid",
    "idx_event_log_device_seq", "ux_print_jobs_trigger",        "idx_print_jobs_state",
    "idx_printer_owner_device", "idx_lan_relay_acks_recipient",
};

class OpenTimeRawTablesTest : public ::testing::Test
{
protected:
    SqlConnection& db() { return scratch.connection(); }

    testing::ScratchDatabase scratch;
};

TEST_F(OpenTimeRawTablesTest, AFileWithoutThemGetsEveryTableAndIndexQuietly)
{
    PrintedLines printed;
    runRawTableSteps(db());
    for (const TableShape& shape : rawTableShapes())
        EXPECT_EQ(columnsOf(db(), QLatin1String(shape.table)), shape.columns) << shape.table;
    for (const QString& index : kRawIndexes)
        EXPECT_TRUE(hasObject(db(), QStringLiteral("index"), index)) << index.toStdString();
    EXPECT_EQ(printed.lines, QStringList());
}

TEST_F(OpenTimeRawTablesTest, DefaultsAndKeysAreTheOnesTheirReadersRelyOn)
{
    runRawTableSteps(db());
    db().execute(QStringLiteral(
        "INSERT INTO refund_operations (refund_uuid, order_uuid, fingerprint, created_at) "
        "VALUES ('r1', 'o1', 'f', '2024-05-01T10:00:00')"));
    EXPECT_EQ(rowsOf(db(), QStringLiteral("refund_operations")),
              QStringList{"r1|o1|f|applied|NULL|2024-05-01T10:00:00|NULL|default"});
    db().execute(QStringLiteral("INSERT INTO shipments (carrier) VALUES ('ameex')"));
    EXPECT_EQ(rowsOf(db(), QStringLiteral("shipments")),
              QStringList{"1|ameex|NULL|NULL||||||0|failed|NULL|NULL|0|NULL|NULL|NULL|NULL|NULL|"
                          "NULL|NULL|NULL|1"});
    db().execute(QStringLiteral("INSERT INTO customer_prices (uuid, customer_id, product_id, "
                                "price) VALUES ('u1', 1, 2, 9.5)"));
    EXPECT_THROW(db().execute(QStringLiteral("INSERT INTO customer_prices (uuid, customer_id, "
                                             "product_id, price) VALUES ('u2', 1, 2, 8)")),
                 SqlError);
    // Two jobs without a trigger never collide; two with the same one do.
    const QString job = QStringLiteral(
        "INSERT INTO print_jobs (job_uuid, trigger_key, origin_device, payload_sha256, state, "
        "created_at, updated_at) VALUES (?, ?, 'd', 'h', 'queued', 't', 't')");
    db().execute(job, {QStringLiteral("j1"), QVariant()});
    db().execute(job, {QStringLiteral("j2"), QVariant()});
    db().execute(job, {QStringLiteral("j3"), QStringLiteral("sale-7")});
    EXPECT_THROW(db().execute(job, {QStringLiteral("j4"), QStringLiteral("sale-7")}), SqlError);
    EXPECT_EQ(db()
                  .scalar(QStringLiteral(
                      "SELECT copies || reason || attempts FROM print_jobs WHERE job_uuid = 'j1'"))
                  .toString(),
              QStringLiteral("1none0"));
    db().execute(QStringLiteral("INSERT INTO ingredients (name) VALUES ('flour')"));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    EXPECT_NEAR(db().scalar(QStringLiteral("SELECT created_at FROM ingredients")).toLongLong(), now,
                5);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT unit || tenant_id FROM ingredients")).toString(),
              QStringLiteral("gdefault"));
}

TEST_F(OpenTimeRawTablesTest, RunningTheStepsAgainChangesNothingAndPrintsNothing)
{
    runRawTableSteps(db());
    db().execute(QStringLiteral("INSERT INTO shipments (carrier) VALUES ('ameex')"));
    db().execute(
        QStringLiteral("INSERT INTO delivery_call_logs (delivery_order_id) VALUES ('d1')"));
    runRawTableSteps(db());
    const QStringList schema = schemaOf(db());
    const QStringList shipments = rowsOf(db(), QStringLiteral("shipments"));
    const QStringList calls = rowsOf(db(), QStringLiteral("delivery_call_logs"));

    PrintedLines printed;
    runRawTableSteps(db());
    EXPECT_EQ(schemaOf(db()), schema);
    EXPECT_EQ(rowsOf(db(), QStringLiteral("shipments")), shipments);
    EXPECT_EQ(rowsOf(db(), QStringLiteral("delivery_call_logs")), calls);
    EXPECT_EQ(printed.lines, QStringList());
}

// Old shapes of the tables, as earlier versions made them, with the rows a shop had.
const char* const kOlderRawTables = R"sql(
CREATE TABLE customer_prices (uuid TEXT PRIMARY KEY, customer_id INTEGER NOT NULL, product_id INTEGER NOT NULL,
  price REAL NOT NULL, tenant_id TEXT NOT NULL DEFAULT 'default', updated_at TEXT, updated_at_sync TEXT, deleted_at TEXT);
INSERT INTO customer_prices VALUES ('cp-1', 3, 4, 12.5, 'default', '2023-01-01', NULL, NULL);
CREATE TABLE shipments (id INTEGER PRIMARY KEY AUTOINCREMENT, carrier TEXT NOT NULL, tracking_number TEXT,
  delivery_order_id TEXT, receiver TEXT NOT NULL DEFAULT '', phone TEXT NOT NULL DEFAULT '', city_id TEXT NOT NULL DEFAULT '',
  city_name TEXT NOT NULL DEFAULT '', address TEXT NOT NULL DEFAULT '', price REAL NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'failed', error TEXT, raw_response TEXT, created_at INTEGER NOT NULL DEFAULT 0);
INSERT INTO shipments (carrier, tracking_number, receiver, price, status, created_at)
  VALUES ('ameex', 'T-1', 'Salma', 35, 'sent', 1700000000), ('olivraison', 'T-2', 'Omar', 20, 'failed', 1700000100);
CREATE TABLE delivery_call_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, delivery_order_id TEXT NOT NULL DEFAULT '',
  result TEXT NOT NULL DEFAULT 'other', notes TEXT, user_name TEXT, created_at INTEGER NOT NULL DEFAULT 0,
  sync_uuid TEXT, updated_at_sync TEXT);
INSERT INTO delivery_call_logs (delivery_order_id, result, notes, sync_uuid, created_at)
  VALUES ('d-1', 'answered', 'call back', NULL, 1700000200), ('d-1', 'no_answer', NULL, '', 1700000300),
         ('d-2', 'other', NULL, 'kept-uuid', 1700000400);
CREATE TABLE event_log (event_uuid TEXT PRIMARY KEY, type TEXT NOT NULL, device_id TEXT NOT NULL,
  seq INTEGER NOT NULL DEFAULT 0, hlc TEXT, table_name TEXT, payload TEXT, created_at TEXT NOT NULL);
INSERT INTO event_log VALUES ('e-1', 'order', 'dev-a', 7, NULL, 'orders', '{}', '2024-01-01T00:00:00Z');
CREATE TABLE printer_host_answer (device_id TEXT PRIMARY KEY, device_name TEXT, printer_count INTEGER NOT NULL,
  answered_at TEXT NOT NULL);
INSERT INTO printer_host_answer VALUES ('dev-a', 'Till 1', 2, '2024-01-01T00:00:00Z');
)sql";

TEST_F(OpenTimeRawTablesTest, OlderTablesKeepTheirRowsAndGainTheLateColumns)
{
    db().executeScript(QString::fromUtf8(kOlderRawTables));
    PrintedLines printed;
    runRawTableSteps(db());
    EXPECT_EQ(printed.lines, QStringList());

    for (const char* table : {"customer_prices", "shipments", "delivery_call_logs", "event_log",
                              "printer_host_answer"}) {
        for (const TableShape& shape : rawTableShapes()) {
            if (qstrcmp(shape.table, table) == 0) {
                EXPECT_EQ(columnsOf(db(), QLatin1String(table)), shape.columns) << table;
            }
        }
    }
    EXPECT_EQ(rowsOf(db(), QStringLiteral("customer_prices")),
              QStringList{"cp-1|3|4|12.5|default|2023-01-01|NULL|NULL|1"});
    EXPECT_EQ(rowsOf(db(), QStringLiteral("event_log")),
              QStringList{"e-1|order|dev-a|7|NULL|orders|{}|2024-01-01T00:00:00Z|0"});
    EXPECT_EQ(rowsOf(db(), QStringLiteral("printer_host_answer")),
              QStringList{"dev-a|Till 1|2|2024-01-01T00:00:00Z|NULL"});

    const SqlRows shipments = db().select(
        QStringLiteral("SELECT carrier, tracking_number, receiver, price, status, created_at, "
                       "sync_uuid, push_pending FROM shipments ORDER BY id"));
    ASSERT_EQ(shipments.size(), 2u);
    EXPECT_EQ(shipments.rows[0].mid(0, 6),
              (QVariantList{"ameex", "T-1", "Salma", 35.0, "sent", 1700000000}));
    EXPECT_EQ(shipments.rows[1].mid(0, 6),
              (QVariantList{"olivraison", "T-2", "Omar", 20.0, "failed", 1700000100}));
    const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{32}$"));
    for (const QVariantList& row : shipments.rows) {
        EXPECT_TRUE(uuid.match(row.at(6).toString()).hasMatch())
            << row.at(6).toString().toStdString();
        EXPECT_EQ(row.at(7).toInt(), 1);
    }
    EXPECT_NE(shipments.rows[0].at(6), shipments.rows[1].at(6));

    const SqlRows calls = db().select(
        QStringLiteral("SELECT delivery_order_id, result, notes, created_at, sync_uuid, "
                       "push_pending FROM delivery_call_logs ORDER BY id"));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls.rows[0].mid(0, 4), (QVariantList{"d-1", "answered", "call back", 1700000200}));
    EXPECT_EQ(calls.rows[1].mid(0, 4), (QVariantList{"d-1", "no_answer", QVariant(), 1700000300}));
    EXPECT_TRUE(uuid.match(calls.rows[0].at(4).toString()).hasMatch());
    EXPECT_TRUE(uuid.match(calls.rows[1].at(4).toString()).hasMatch());
    EXPECT_EQ(calls.rows[2].at(4).toString(), QStringLiteral("kept-uuid"));
    for (const QVariantList& row : calls.rows)
        EXPECT_EQ(row.at(5).toInt(), 1);
    EXPECT_TRUE(
        hasObject(db(), QStringLiteral("index"), QStringLiteral("idx_call_logs_sync_uuid")));
}

// A failing statement prints its step's message; the steps and inner parts after it still run.
struct BrokenStart
{
    const char* name;
    const char* script;                 // what the file holds before the steps
    const char* printedPrefix;          // the one line the steps print
    std::vector<const char*> stillMade; // tables made all the same
    std::vector<const char*> notMade;   // objects the failed step did not reach
};

class OpenTimeRawTablesFailureTest : public ::testing::TestWithParam<BrokenStart>
{
protected:
    SqlConnection& db() { return scratch.connection(); }
    // "table.column" names a column, "idx_..." or "ux_..." an index, anything else a table.
    bool has(const QString& name)
    {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            return columnsOf(db(), name.left(dot)).contains(name.mid(dot + 1));
        const bool index = name.startsWith(QLatin1String("idx_"))
                           || name.startsWith(QLatin1String("ux_"));
        return hasObject(db(), index ? QStringLiteral("index") : QStringLiteral("table"), name);
    }
    testing::ScratchDatabase scratch;
};

TEST_P(OpenTimeRawTablesFailureTest, PrintsItsMessageAndTheRestStillRuns)
{
    const BrokenStart& start = GetParam();
    db().executeScript(QString::fromUtf8(start.script));
    const QStringList before = rowsOf(db(), QStringLiteral("kept"), QStringLiteral("1"));
    PrintedLines printed;
    runRawTableSteps(db());
    ASSERT_EQ(printed.lines.size(), 1) << printed.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(printed.lines.front().startsWith(QLatin1String(start.printedPrefix)))
        << printed.lines.front().toStdString();
    for (const char* table : start.stillMade)
        EXPECT_TRUE(hasObject(db(), QStringLiteral("table"), QLatin1String(table))) << table;
    for (const char* name : start.notMade)
        EXPECT_FALSE(has(QLatin1String(name))) << name;
    EXPECT_EQ(rowsOf(db(), QStringLiteral("kept"), QStringLiteral("1")), before);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OpenTimeRawTablesFailureTest,
    ::testing::Values(
        // Two shipments share a sync UUID: the unique index cannot be made; nothing is lost.
        BrokenStart{
            "ShipmentsWithASharedUuid",
            "CREATE TABLE shipments (id INTEGER PRIMARY KEY AUTOINCREMENT, carrier TEXT NOT NULL, "
            "sync_uuid TEXT);"
            "INSERT INTO shipments (carrier, sync_uuid) VALUES ('a', 'same'), ('b', 'same');"
            "CREATE VIEW kept AS SELECT id, carrier, sync_uuid FROM shipments;",
            "beforeOpen shipments-ensure failed: ",
            {"delivery_call_logs", "event_log", "lan_relay_acks", "ingredients"},
            {"idx_shipments_sync_uuid"}},
        // Two prices of one customer for one product: the unique index fails before the late column.
        BrokenStart{
            "CustomerPricesWithTwins",
            "CREATE TABLE customer_prices (uuid TEXT PRIMARY KEY, customer_id INTEGER NOT NULL, "
            "product_id INTEGER NOT NULL, price REAL NOT NULL);"
            "INSERT INTO customer_prices VALUES ('a', 1, 2, 10), ('b', 1, 2, 11);"
            "CREATE VIEW kept AS SELECT uuid, customer_id, product_id, price FROM customer_prices;",
            "beforeOpen customer_prices-ensure failed: ",
            {"shipments", "delivery_call_logs", "print_jobs"},
            {"idx_customer_prices_cust_prod", "customer_prices.push_pending"}},
        // A call log from before sync UUIDs: the stamping fails and the late column is not added.
        BrokenStart{
            "CallLogsWithoutSyncUuid",
            "CREATE TABLE delivery_call_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "delivery_order_id TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL DEFAULT 0);"
            "INSERT INTO delivery_call_logs (delivery_order_id) VALUES ('d-9');"
            "CREATE VIEW kept AS SELECT id, delivery_order_id, created_at FROM delivery_call_logs;",
            "beforeOpen call_logs-ensure failed: ",
            {"event_log", "print_jobs", "device_registry"},
            {"delivery_call_logs.push_pending"}},
        // The print jobs' index cannot be made: the later mesh tables still are.
        BrokenStart{"PrintJobsWithoutState",
                    "CREATE TABLE print_jobs (job_uuid TEXT PRIMARY KEY, trigger_key TEXT);"
                    "INSERT INTO print_jobs VALUES ('j', 'k');"
                    "CREATE VIEW kept AS SELECT job_uuid, trigger_key FROM print_jobs;",
                    "beforeOpen print_jobs-ensure failed: ",
                    {"printer_owner", "printer_host_answer", "device_registry", "lan_relay_acks"},
                    {"idx_print_jobs_state"}},
        BrokenStart{"PrinterOwnerWithoutDevice",
                    "CREATE TABLE printer_owner (profile_id TEXT PRIMARY KEY);"
                    "INSERT INTO printer_owner VALUES ('p');"
                    "CREATE VIEW kept AS SELECT profile_id FROM printer_owner;",
                    "beforeOpen printer_owner-ensure failed: ",
                    {"printer_host_answer", "device_registry", "lan_relay_acks"},
                    {"idx_printer_owner_device"}},
        // The event log's index fails: the outer guard ends the whole mesh step.
        BrokenStart{"EventLogWithoutDevice",
                    "CREATE TABLE event_log (event_uuid TEXT PRIMARY KEY, type TEXT NOT NULL);"
                    "INSERT INTO event_log VALUES ('e', 'order');"
                    "CREATE VIEW kept AS SELECT event_uuid, type FROM event_log;",
                    "beforeOpen mesh-tables-ensure failed: ",
                    {"delivery_call_logs", "ingredients", "purchase_request_events"},
                    {"print_jobs", "device_registry", "lan_relay_acks"}},
        // Something else holds a fallback table's name: that table alone is skipped.
        BrokenStart{
            "AddonsNameTaken",
            "CREATE TABLE kept (x); INSERT INTO kept VALUES (1); CREATE INDEX addons ON kept (x);",
            "beforeOpen v38-table addons ensure failed: ",
            {"ingredients", "recipe_items", "product_addons", "product_variants",
             "purchase_requests"},
            {"addons"}},
        BrokenStart{"PurchaseRequestsNameTaken",
                    "CREATE TABLE kept (x); INSERT INTO kept VALUES (1); CREATE INDEX "
                    "purchase_requests ON kept (x);",
                    "beforeOpen v39-table purchase_requests ensure failed: ",
                    {"purchase_request_items", "purchase_request_events"},
                    {"purchase_requests"}},
        BrokenStart{"PurchaseRequestEventsNameTaken",
                    "CREATE TABLE kept (x); INSERT INTO kept VALUES (1); CREATE INDEX "
                    "purchase_request_events ON kept (x);",
                    "beforeOpen v40-table purchase_request_events ensure failed: ",
                    {"purchase_requests", "purchase_request_items"},
                    {"purchase_request_events"}}),
    [](const ::testing::TestParamInfo<BrokenStart>& param) {
        return std::string(param.param.name);
    });

TEST_F(OpenTimeRawTablesTest, ADeclaredTableThatExistsIsNeverReplacedByItsFallback)
{
    for (const char* table :
         {"ingredients", "addons", "purchase_requests", "purchase_request_events"})
        createDeclared(db(), table);
    db().execute(
        QStringLiteral("INSERT INTO addons (name, price, cost) VALUES ('Extra cheese', 5, 2)"));
    const QStringList addons = columnsOf(db(), QStringLiteral("addons"));
    ASSERT_TRUE(addons.contains(QStringLiteral("cost")));

    runRawTableSteps(db());
    EXPECT_EQ(columnsOf(db(), QStringLiteral("addons")), addons);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT name || '|' || price || '|' || cost FROM addons"))
                  .toString(),
              QStringLiteral("Extra cheese|5.0|2.0"));
    QStringList declaredIngredients;
    for (const ColumnSchema& column : declaredTable(QStringLiteral("ingredients"))->columns)
        declaredIngredients.append(QLatin1String(column.sqlName));
    EXPECT_EQ(columnsOf(db(), QStringLiteral("ingredients")), declaredIngredients);
}

// ---- tombstone queue and sync bookkeeping ------------------------------------------

const std::vector<TableShape>& bookkeepingShapes()
{
    static const std::vector<TableShape> shapes = {
        {"vn_pending_tombstones", {"table_name", "sync_uuid", "queued_at"}},
        {"vn_volatile_drops",
         {"id", "label", "attempts", "reason", "last_error", "backed_elsewhere", "dropped_at"}},
        {"vn_sync_exceptions", {"table_name", "row_uuid", "reason", "decided_at"}},
        {"vn_pending_pushes", {"table_name", "row_id", "queued_at"}},
        {"vn_pull_journal", {"wm_key", "prev_value", "started_at"}},
        {"vn_sync_inbox",
         {"table_name", "row_uuid", "payload", "remote_ts", "reason", "dep_table", "dep_uuid",
          "attempts", "state", "first_seen", "next_retry", "last_error", "reason_updated_at"}},
        {"vn_validation_metrics",
         {"day", "entered", "applied", "retries", "dead_new", "restores", "human_fixes",
          "residency_sum_s", "residency_n", "residency_max_s", "pull_ms_sum", "pull_n",
          "pull_ms_max", "startup_ms", "wal_frames", "db_pages", "parked_eod", "dead_eod"}},
    };
    return shapes;
}

class OpenTimeTombstoneQueueTest : public ::testing::Test
{
protected:
    SqlConnection& db() { return scratch.connection(); }
    void ensure()
    {
        ensureTombstoneQueue(db(), [this] { ++auditEnsured; });
    }

    testing::ScratchDatabase scratch;
    int auditEnsured = 0;
};

TEST_F(OpenTimeTombstoneQueueTest, MakesTheQueueAndBookkeepingTablesAndKeepsLotMovements)
{
    for (const char* table : {"products", "product_batches", "batch_movements"})
        createDeclared(db(), table);
    db().executeScript(
        QStringLiteral("INSERT INTO products (id, name, price) VALUES (7, 'Milk', 9);"
                       "INSERT INTO product_batches (id, product_id, batch_number, quantity, "
                       "initial_quantity) VALUES (1, 7, 'L-1', 10, 10);"
                       "INSERT INTO batch_movements (batch_id, type, quantity, quantity_before, "
                       "quantity_after, notes) "
                       "VALUES (1, 'sale', -2, 10, 8, 'till 1');"));
    const QStringList movements = rowsOf(db(), QStringLiteral("batch_movements"));

    PrintedLines printed;
    ensure();
    EXPECT_EQ(auditEnsured, 1);
    for (const TableShape& shape : bookkeepingShapes())
        EXPECT_EQ(columnsOf(db(), QLatin1String(shape.table)), shape.columns) << shape.table;
    EXPECT_TRUE(hasObject(db(), QStringLiteral("index"), QStringLiteral("idx_inbox_dep")));
    EXPECT_TRUE(hasObject(db(), QStringLiteral("index"), QStringLiteral("idx_inbox_state")));
    // The fresh drops table already has the column its late addition brings.
    EXPECT_EQ(printed.startingWith(QStringLiteral("migration stmtSafe skipped: ")).size(), 1);
    EXPECT_EQ(printed.lines.size(), 1);

    const QStringList after = rowsOf(db(), QStringLiteral("batch_movements"));
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.front(), movements.front() + QStringLiteral("|1|NULL"));

    db().execute(QStringLiteral(
        "INSERT INTO vn_sync_inbox (table_name, row_uuid, payload, reason, first_seen, next_retry) "
        "VALUES ('orders', 'u', '{}', 'missing parent', 1, 2)"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT state || attempts FROM vn_sync_inbox")).toString(),
              QStringLiteral("parked0"));
    db().execute(QStringLiteral("INSERT INTO vn_validation_metrics (day) VALUES ('2024-05-01')"));
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT entered + dead_eod FROM vn_validation_metrics")).toInt(),
        0);
}

TEST_F(OpenTimeTombstoneQueueTest, RunningAgainChangesNothingAndPrintsTheThreeExistingColumns)
{
    createDeclared(db(), "batch_movements");
    ensure();
    db().execute(
        QStringLiteral("INSERT INTO vn_pending_tombstones VALUES ('products', 'p-1', 100)"));
    const QStringList schema = schemaOf(db());

    PrintedLines printed;
    ensure();
    EXPECT_EQ(schemaOf(db()), schema);
    EXPECT_EQ(rowsOf(db(), QStringLiteral("vn_pending_tombstones")),
              QStringList{"products|p-1|100"});
    EXPECT_EQ(printed.lines.size(), 3) << printed.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(printed.startingWith(QStringLiteral("migration stmtSafe skipped: ")).size(), 3);
}

TEST_F(OpenTimeTombstoneQueueTest, AFailingStatementOrAuditIsPrintedAndTheRestIsMade)
{
    // An older drops table without the late column, and no lot movements at all.
    db().executeScript(
        QStringLiteral("CREATE TABLE vn_volatile_drops (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "label TEXT NOT NULL, "
                       "attempts INTEGER NOT NULL DEFAULT 0, reason TEXT NOT NULL, last_error "
                       "TEXT, dropped_at INTEGER NOT NULL);"
                       "INSERT INTO vn_volatile_drops (label, attempts, reason, dropped_at) VALUES "
                       "('orders/42', 3, 'too old', 1700000000);"));

    PrintedLines printed;
    ensureTombstoneQueue(db(), [] { throw SqlError(QStringLiteral("disk I/O error")); });
    EXPECT_EQ(
        printed.startingWith(QStringLiteral("migration autoWrites skipped: disk I/O error")).size(),
        1);
    EXPECT_EQ(printed.startingWith(QStringLiteral("migration stmtSafe skipped: ")).size(),
              2); // batch_movements twice
    EXPECT_EQ(printed.lines.size(), 3);

    for (const TableShape& shape : bookkeepingShapes()) {
        if (qstrcmp(shape.table, "vn_volatile_drops") != 0) {
            EXPECT_EQ(columnsOf(db(), QLatin1String(shape.table)), shape.columns) << shape.table;
        }
    }
    // The older drops table gains its late column at the end, its row kept.
    EXPECT_EQ(columnsOf(db(), QStringLiteral("vn_volatile_drops")),
              (QStringList{"id", "label", "attempts", "reason", "last_error", "dropped_at",
                           "backed_elsewhere"}));
    EXPECT_EQ(rowsOf(db(), QStringLiteral("vn_volatile_drops")),
              QStringList{"1|orders/42|3|too old|NULL|1700000000|0"});
}

// What the queue holds after one call, for the rows a delete or merge may hand it.
struct QueueCase
{
    const char* name;
    const char* table;
    qint64 id;
    QStringList entries;
};

class OpenTimeTombstoneQueueingTest : public ::testing::TestWithParam<QueueCase>
{
protected:
    void SetUp() override
    {
        createDeclared(db(), "products");
        createDeclared(db(), "customers");
        db().executeScript(QStringLiteral(
            "INSERT INTO products (id, name, price, sync_uuid) VALUES (1, 'Tea', 10, 'p-uuid-1'), "
            "(2, 'Mint', 5, NULL), "
            "(3, 'Sugar', 7, '');"
            "INSERT INTO customers (id, name, sync_uuid) VALUES (9, 'Salma', 'c-uuid-9');"));
        ensureTombstoneQueue(db(), {});
    }
    SqlConnection& db() { return scratch.connection(); }

    testing::ScratchDatabase scratch;
};

TEST_P(OpenTimeTombstoneQueueingTest, QueuesOnlyRowsWithASyncUuid)
{
    const QueueCase& c = GetParam();
    EXPECT_NO_THROW(queueTombstone(db(), QLatin1String(c.table), c.id));
    EXPECT_EQ(rowsOf(db(), QStringLiteral("vn_pending_tombstones"), QStringLiteral("1, 2"))
                  .replaceInStrings(QRegularExpression(QStringLiteral("\\|\\d+$")), QString()),
              c.entries);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OpenTimeTombstoneQueueingTest,
    ::testing::Values(QueueCase{"ProductWithUuid", "products", 1, {"products|p-uuid-1"}},
                      QueueCase{"CustomerWithUuid", "customers", 9, {"customers|c-uuid-9"}},
                      QueueCase{"NullUuid", "products", 2, {}},
                      QueueCase{"EmptyUuid", "products", 3, {}},
                      QueueCase{"MissingRow", "products", 404, {}},
                      QueueCase{"MissingTable", "no_such_table", 1, {}}),
    [](const ::testing::TestParamInfo<QueueCase>& param) { return std::string(param.param.name); });

TEST_F(OpenTimeTombstoneQueueTest, QueueingTwiceKeepsTheFirstEntryAndItsTime)
{
    createDeclared(db(), "products");
    db().execute(QStringLiteral(
        "INSERT INTO products (id, name, price, sync_uuid) VALUES (1, 'Tea', 10, 'p-uuid-1')"));
    ensure();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    queueTombstone(db(), QStringLiteral("products"), 1);
    const qint64 queuedAt =
        db().scalar(QStringLiteral("SELECT queued_at FROM vn_pending_tombstones")).toLongLong();
    EXPECT_GE(queuedAt, before - 1);
    EXPECT_LE(queuedAt, QDateTime::currentSecsSinceEpoch() + 1);

    db().execute(QStringLiteral("UPDATE vn_pending_tombstones SET queued_at = 1000"));
    queueTombstone(db(), QStringLiteral("products"), 1);
    EXPECT_EQ(rowsOf(db(), QStringLiteral("vn_pending_tombstones")),
              QStringList{"products|p-uuid-1|1000"});
}

TEST_F(OpenTimeTombstoneQueueTest, QueueingBeforeTheQueueExistsRaisesNothing)
{
    createDeclared(db(), "products");
    db().execute(QStringLiteral(
        "INSERT INTO products (id, name, price, sync_uuid) VALUES (1, 'Tea', 10, 'p-uuid-1')"));
    EXPECT_NO_THROW(queueTombstone(db(), QStringLiteral("products"), 1));
    EXPECT_FALSE(hasObject(db(), QStringLiteral("table"), QStringLiteral("vn_pending_tombstones")));
}

// ---- spurious default warehouse ----------------------------------------------------

struct HealCase
{
    const char* name;
    const char* script; // added to a file holding the default warehouse (id 1)
    bool retired;
};

class OpenTimeDefaultWarehouseHealTest : public ::testing::TestWithParam<HealCase>
{
protected:
    void SetUp() override
    {
        for (const char* table : {"warehouses", "stock_ledger", "warehouse_balances", "products"})
            createDeclared(db(), table);
        db().execute(QStringLiteral(
            "INSERT INTO warehouses (id, code, name, is_main, sync_uuid, created_at) "
            "VALUES (1, 'SHOP', 'Shop', 1, 'wh-main-default', 1700000000)"));
    }
    SqlConnection& db() { return scratch.connection(); }
    int heal()
    {
        return healSpuriousDefaultWarehouse(
            db(), [this](const AutoWrite& write) { recorded.push_back(write); });
    }

    testing::ScratchDatabase scratch;
    std::vector<AutoWrite> recorded;
};

const char* const kRealMain =
    "INSERT INTO warehouses (id, code, name, is_main, sync_uuid, created_at) "
    "VALUES (2, 'MAIN', 'Real main', 1, 'wh-real', 1700000000);";

TEST_P(OpenTimeDefaultWarehouseHealTest, RetiresOnlyAnEmptyDefaultBesideARealMain)
{
    const HealCase& c = GetParam();
    db().executeScript(QString::fromUtf8(c.script));
    const QStringList before = rowsOf(db(), QStringLiteral("warehouses"));
    const qint64 start = QDateTime::currentSecsSinceEpoch();

    EXPECT_EQ(heal(), c.retired ? 1 : 0);
    if (!c.retired) {
        EXPECT_EQ(rowsOf(db(), QStringLiteral("warehouses")), before);
        EXPECT_TRUE(recorded.empty());
        return;
    }
    const SqlRows row = db().select(
        QStringLiteral("SELECT deleted_at, updated_at_sync FROM warehouses WHERE id = 1"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(row.rows[0].at(i).toLongLong(), start - 1);
        EXPECT_LE(row.rows[0].at(i).toLongLong(), QDateTime::currentSecsSinceEpoch() + 1);
    }
    // The real main warehouse is untouched.
    EXPECT_EQ(rowsOf(db(), QStringLiteral("warehouses")).at(1), before.at(1));
    ASSERT_EQ(recorded.size(), 1u);
    const AutoWrite& write = recorded.front();
    EXPECT_EQ(write.writer, QStringLiteral("spuriousDefaultWarehouse"));
    EXPECT_EQ(write.kind, QStringLiteral("stock"));
    EXPECT_EQ(write.tableName, QStringLiteral("warehouses"));
    EXPECT_EQ(write.rowRef, QStringLiteral("wh-main-default"));
    EXPECT_EQ(write.field, QStringLiteral("deleted_at"));
    EXPECT_EQ(write.before, std::nullopt);
    EXPECT_EQ(write.after, QStringLiteral("قبر"));
    EXPECT_EQ(write.amount, std::nullopt);
    EXPECT_EQ(write.reason, QStringLiteral("مستودعٌ افتراضيٌّ فارغٌ بجانب رئيسيٍّ قائم ⇒ قُبر"));

    // A second run finds nothing left to retire and records nothing more.
    const QStringList healed = rowsOf(db(), QStringLiteral("warehouses"));
    EXPECT_EQ(heal(), 0);
    EXPECT_EQ(rowsOf(db(), QStringLiteral("warehouses")), healed);
    EXPECT_EQ(recorded.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenTimeDefaultWarehouseHealTest,
    ::testing::Values(
        HealCase{"OnlyTheDefault", "", false},
        HealCase{"EmptyDefaultBesideRealMain", kRealMain, true},
        HealCase{"AProductNamesTheDefault",
                 "INSERT INTO warehouses (id, code, name, is_main, sync_uuid, created_at) "
                 "VALUES (2, 'MAIN', 'Real main', 1, 'wh-real', 1700000000);"
                 "INSERT INTO products (name, price, warehouse_id) VALUES ('Tea', 10, 1);",
                 false},
        HealCase{"ALedgerRowNamesTheDefault",
                 "INSERT INTO warehouses (id, code, name, is_main, sync_uuid, created_at) "
                 "VALUES (2, 'MAIN', 'Real main', 1, 'wh-real', 1700000000);"
                 "INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, "
                 "quantity_delta) VALUES (1, 5, 'sale', -1);",
                 false},
        HealCase{
            "ABalanceNamesTheDefault",
            "INSERT INTO warehouses (id, code, name, is_main, sync_uuid, created_at) "
            "VALUES (2, 'MAIN', 'Real main', 1, 'wh-real', 1700000000);"
            "INSERT INTO warehouse_balances (warehouse_id, product_id, quantity) VALUES (1, 5, 0);",
            false},
        HealCase{
            "TheOtherMainIsSoftDeleted",
            "INSERT INTO warehouses (id, code, name, is_main, sync_uuid, created_at, deleted_at) "
            "VALUES (2, 'MAIN', 'Real main', 1, 'wh-real', 1700000000, 1700000500);",
            false},
        HealCase{"TheOtherIsNotMain",
                 "INSERT INTO warehouses (id, code, name, is_main, sync_uuid, created_at) "
                 "VALUES (2, 'DEP', 'Depot', 0, 'wh-depot', 1700000000);",
                 false},
        HealCase{"TheOtherMainHasNoSyncUuid",
                 "INSERT INTO warehouses (id, code, name, is_main, sync_uuid, created_at) "
                 "VALUES (2, 'MAIN', 'Real main', 1, NULL, 1700000000);",
                 false}),
    [](const ::testing::TestParamInfo<HealCase>& param) { return std::string(param.param.name); });

TEST(OpenTimeDefaultWarehouseHealFailureTest, AFailureGoesToTheCaller)
{
    testing::ScratchDatabase scratch;
    createDeclared(scratch.connection(), "warehouses");
    scratch.connection().execute(
        QStringLiteral("INSERT INTO warehouses (id, code, name, is_main, sync_uuid, created_at) "
                       "VALUES (1, 'SHOP', 'Shop', 1, 'wh-main-default', 1700000000)"));
    int recorded = 0;
    EXPECT_THROW(
        healSpuriousDefaultWarehouse(scratch.connection(), [&](const AutoWrite&) { ++recorded; }),
        SqlError);
    EXPECT_EQ(recorded, 0);
    EXPECT_EQ(scratch.connection().scalar(QStringLiteral("SELECT deleted_at FROM warehouses")),
              QVariant());
}

} // namespace
} // namespace varnek
