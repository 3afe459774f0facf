#include "core/database/open_time/raw_sql_tables.h"

#include <QSet>

#include "core/database/open_time/open_time_print.h"
#include "core/database/sql_connection.h"

namespace varnek::open_time {
namespace {

using detail::printFailure;

// ---- refund operations -------------------------------------------------------------

const QString kCreateRefundOperations = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS refund_operations ("
    "refund_uuid TEXT PRIMARY KEY, "
    "order_uuid TEXT NOT NULL, "
    "fingerprint TEXT NOT NULL, "
    "status TEXT NOT NULL DEFAULT 'applied', "
    "reason TEXT, "
    "created_at TEXT NOT NULL, "
    "completed_at TEXT, "
    "tenant_id TEXT NOT NULL DEFAULT 'default')");
const QString kIndexRefundOperations = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_refund_ops_order ON refund_operations (order_uuid)");
const QString kCreateRefundLines = QStringLiteral("CREATE TABLE IF NOT EXISTS refund_lines ("
                                                  "refund_uuid TEXT NOT NULL, "
                                                  "order_item_uuid TEXT NOT NULL, "
                                                  "quantity REAL NOT NULL, "
                                                  "applied_amount REAL NOT NULL, "
                                                  "PRIMARY KEY (refund_uuid, order_item_uuid))");
const QString kIndexRefundLines = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_refund_lines_item ON refund_lines (order_item_uuid)");

// ---- customer prices ---------------------------------------------------------------

const QString kCreateCustomerPrices = QStringLiteral("CREATE TABLE IF NOT EXISTS customer_prices ("
                                                     "uuid TEXT PRIMARY KEY, "
                                                     "customer_id INTEGER NOT NULL, "
                                                     "product_id INTEGER NOT NULL, "
                                                     "price REAL NOT NULL, "
                                                     "tenant_id TEXT NOT NULL DEFAULT 'default', "
                                                     "updated_at TEXT, "
                                                     "updated_at_sync TEXT, "
                                                     "deleted_at TEXT)");
const QString kIndexCustomerPrices = QStringLiteral(
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_customer_prices_cust_prod ON customer_prices "
    "(customer_id, product_id)");

// ---- shipments ---------------------------------------------------------------------

// The add-list columns up to updated_at_sync are in the statement too, so a new table
// already has them; push_pending arrives through the add-list only.
const QString kCreateShipments = QStringLiteral("CREATE TABLE IF NOT EXISTS shipments ("
                                                "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                "carrier TEXT NOT NULL, "
                                                "tracking_number TEXT, "
                                                "delivery_order_id TEXT, "
                                                "receiver TEXT NOT NULL DEFAULT '', "
                                                "phone TEXT NOT NULL DEFAULT '', "
                                                "city_id TEXT NOT NULL DEFAULT '', "
                                                "city_name TEXT NOT NULL DEFAULT '', "
                                                "address TEXT NOT NULL DEFAULT '', "
                                                "price REAL NOT NULL DEFAULT 0, "
                                                "status TEXT NOT NULL DEFAULT 'failed', "
                                                "error TEXT, "
                                                "raw_response TEXT, "
                                                "created_at INTEGER NOT NULL DEFAULT 0, "
                                                "last_status TEXT, "
                                                "last_status_at INTEGER, "
                                                "status_raw TEXT, "
                                                "delivery_note_ref TEXT, "
                                                "handled_state TEXT, "
                                                "cod_state TEXT, "
                                                "sync_uuid TEXT, "
                                                "updated_at_sync TEXT)");

// ---- delivery call logs ------------------------------------------------------------

const QString kCreateDeliveryCallLogs = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS delivery_call_logs ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "delivery_order_id TEXT NOT NULL DEFAULT '', "
    "result TEXT NOT NULL DEFAULT 'other', "
    "notes TEXT, "
    "user_name TEXT, "
    "created_at INTEGER NOT NULL DEFAULT 0, "
    "sync_uuid TEXT, "
    "updated_at_sync TEXT)");

// ---- local network and printing ---------------------------------------------------

const QString kCreateEventLog = QStringLiteral("CREATE TABLE IF NOT EXISTS event_log ("
                                               "event_uuid TEXT PRIMARY KEY, "
                                               "type TEXT NOT NULL, "
                                               "device_id TEXT NOT NULL, "
                                               "seq INTEGER NOT NULL DEFAULT 0, "
                                               "hlc TEXT, "
                                               "table_name TEXT, "
                                               "payload TEXT, "
                                               "created_at TEXT NOT NULL)");
const QString kIndexEventLog = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_event_log_device_seq ON event_log (device_id, seq)");

const QString kCreatePrintJobs = QStringLiteral("CREATE TABLE IF NOT EXISTS print_jobs ("
                                                "job_uuid TEXT PRIMARY KEY, "
                                                "trigger_key TEXT, "
                                                "origin_device TEXT NOT NULL, "
                                                "target_device TEXT, "
                                                "printer_id TEXT, "
                                                "kind TEXT, "
                                                "copies INTEGER NOT NULL DEFAULT 1, "
                                                "order_uuid TEXT, "
                                                "payload BLOB, "
                                                "payload_sha256 TEXT NOT NULL, "
                                                "state TEXT NOT NULL, "
                                                "reason TEXT NOT NULL DEFAULT 'none', "
                                                "attempts INTEGER NOT NULL DEFAULT 0, "
                                                "reprint_of TEXT, "
                                                "created_at TEXT NOT NULL, "
                                                "updated_at TEXT NOT NULL)");
const QString kIndexPrintJobsTrigger = QStringLiteral(
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_print_jobs_trigger ON print_jobs (trigger_key) WHERE "
    "trigger_key IS NOT NULL");
const QString kIndexPrintJobsState = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_print_jobs_state ON print_jobs (state, created_at)");

const QString kCreatePrinterOwner = QStringLiteral("CREATE TABLE IF NOT EXISTS printer_owner ("
                                                   "profile_id TEXT PRIMARY KEY, "
                                                   "device_id TEXT NOT NULL, "
                                                   "device_name TEXT, "
                                                   "claimed_at TEXT NOT NULL, "
                                                   "last_seen TEXT)");
const QString kIndexPrinterOwner = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_printer_owner_device ON printer_owner (device_id)");

const QString kCreatePrinterHostAnswer = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS printer_host_answer ("
    "device_id TEXT PRIMARY KEY, "
    "device_name TEXT, "
    "printer_count INTEGER NOT NULL, "
    "answered_at TEXT NOT NULL, "
    "may_print INTEGER)");

const QString kCreateDeviceRegistry = QStringLiteral("CREATE TABLE IF NOT EXISTS device_registry ("
                                                     "device_id TEXT PRIMARY KEY, "
                                                     "name TEXT, "
                                                     "last_ip TEXT, "
                                                     "current_user TEXT, "
                                                     "app_version TEXT, "
                                                     "role TEXT, "
                                                     "status TEXT, "
                                                     "last_seen TEXT)");

const QString kCreateLanRelayAcks = QStringLiteral("CREATE TABLE IF NOT EXISTS lan_relay_acks ("
                                                   "event_uuid TEXT NOT NULL, "
                                                   "recipient TEXT NOT NULL, "
                                                   "acked_at TEXT NOT NULL, "
                                                   "PRIMARY KEY (event_uuid, recipient))");
const QString kIndexLanRelayAcks = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_lan_relay_acks_recipient ON lan_relay_acks (recipient)");

// ---- fallbacks for declared tables -------------------------------------------------

#define VN_NOW "(strftime('%s','now'))"
#define VN_SYNC_TAIL                                                                               \
    "created_at INTEGER NOT NULL DEFAULT " VN_NOW                                                  \
    ", sync_uuid TEXT, tenant_id TEXT NOT NULL DEFAULT 'default', "                                \
    "updated_at_sync INTEGER, deleted_at INTEGER"

struct Fallback
{
    const char* table;
    const char* sql;
};

const Fallback kFallbacks[] = {
    {"ingredients",
     "CREATE TABLE ingredients (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
     "unit TEXT NOT NULL DEFAULT 'g', cost_per_unit REAL NOT NULL DEFAULT 0, stock_qty REAL NOT "
     "NULL DEFAULT 0, "
     "min_stock REAL NOT NULL DEFAULT 0, " VN_SYNC_TAIL ")"},
    {"recipe_items", "CREATE TABLE recipe_items (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                     "product_id INTEGER NOT NULL REFERENCES products(id), ingredient_id INTEGER "
                     "NOT NULL REFERENCES ingredients(id), "
                     "quantity REAL NOT NULL, variant_id INTEGER, " VN_SYNC_TAIL ")"},
    {"addons",
     "CREATE TABLE addons (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
     "price REAL NOT NULL DEFAULT 0, group_name TEXT, " VN_SYNC_TAIL ")"},
    {"product_addons",
     "CREATE TABLE product_addons (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
     "product_id INTEGER NOT NULL REFERENCES products(id), addon_id INTEGER NOT NULL REFERENCES "
     "addons(id), "
     "price_override REAL, is_required INTEGER NOT NULL DEFAULT 0, sort_order INTEGER NOT NULL "
     "DEFAULT 0, " VN_SYNC_TAIL ")"},
    {"product_variants",
     "CREATE TABLE product_variants (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
     "product_id INTEGER NOT NULL REFERENCES products(id), name TEXT NOT NULL, price REAL NOT "
     "NULL, "
     "computed_cost REAL NOT NULL DEFAULT 0, prep_time_minutes INTEGER, sort_order INTEGER NOT "
     "NULL DEFAULT 0, "
     "is_default INTEGER NOT NULL DEFAULT 0, " VN_SYNC_TAIL ")"},
    {"purchase_requests", "CREATE TABLE purchase_requests (id INTEGER NOT NULL PRIMARY KEY "
                          "AUTOINCREMENT, kitchen_station_id INTEGER, "
                          "requested_by INTEGER NOT NULL, approved_by INTEGER, supplier_id "
                          "INTEGER, status TEXT NOT NULL DEFAULT 'draft', "
                          "priority TEXT NOT NULL DEFAULT 'normal', notes TEXT, total_estimated "
                          "REAL NOT NULL DEFAULT 0, total_actual REAL, "
                          "needed_by INTEGER, created_at INTEGER NOT NULL DEFAULT " VN_NOW
                          ", submitted_at INTEGER, approved_at INTEGER, "
                          "sent_at INTEGER, completed_at INTEGER, sync_uuid TEXT, tenant_id TEXT "
                          "NOT NULL DEFAULT 'default', "
                          "updated_at_sync INTEGER, deleted_at INTEGER)"},
    {"purchase_request_items",
     "CREATE TABLE purchase_request_items (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
     "request_id INTEGER NOT NULL REFERENCES purchase_requests(id), item_type TEXT NOT NULL "
     "DEFAULT 'ingredient', "
     "ref_id INTEGER, name TEXT NOT NULL, quantity REAL NOT NULL, unit TEXT NOT NULL DEFAULT "
     "'piece', "
     "estimated_cost_per_unit REAL NOT NULL DEFAULT 0, actual_cost_per_unit REAL, is_approved "
     "INTEGER NOT NULL DEFAULT 1, "
     "stock_at_request REAL, notes TEXT, sort_order INTEGER NOT NULL DEFAULT 0, " VN_SYNC_TAIL ")"},
    {"purchase_request_events",
     "CREATE TABLE purchase_request_events (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
     "request_id INTEGER NOT NULL REFERENCES purchase_requests(id), event_type TEXT NOT NULL, "
     "user_id INTEGER, "
     "notes TEXT, metadata TEXT, created_at INTEGER NOT NULL DEFAULT " VN_NOW ", sync_uuid TEXT, "
     "tenant_id TEXT NOT NULL DEFAULT 'default')"},
};

#undef VN_SYNC_TAIL
#undef VN_NOW

// ---- probes ------------------------------------------------------------------------

bool tableExists(SqlConnection& connection, const QString& table)
{
    return connection
        .scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name = '%1'")
                    .arg(table))
        .isValid();
}

QSet<QString> columnNames(SqlConnection& connection, const QString& table)
{
    QSet<QString> names;
    const SqlRows info = connection.select(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    for (std::size_t i = 0; i < info.size(); ++i)
        names.insert(info.value(i, QStringLiteral("name")).toString());
    return names;
}

void swallowed(SqlConnection& connection, const QString& sql)
{
    try {
        connection.execute(sql);
    } catch (const std::exception&) {
        // Expected whenever the column is already there.
    }
}

// Creates each missing table of the list by its fallback, one guard per table.
void ensureFallbacks(SqlConnection& connection, const QStringList& tables,
                     const QString& messagePrefix)
{
    for (const QString& table : tables) {
        try {
            if (!tableExists(connection, table))
                connection.execute(fallbackCreateSql(table));
        } catch (const std::exception& e) {
            printFailure(messagePrefix + table + QStringLiteral(" ensure failed: "), e);
        }
    }
}

} // namespace

void ensureRefundTables(SqlConnection& connection)
{
    try {
        for (const QString* sql : {&kCreateRefundOperations, &kIndexRefundOperations,
                                   &kCreateRefundLines, &kIndexRefundLines})
            connection.execute(*sql);
    } catch (const std::exception&) {
        // A quiet step by design: the open goes on without these tables.
    }
}

void ensureCustomerPrices(SqlConnection& connection)
{
    try {
        connection.execute(kCreateCustomerPrices);
        connection.execute(kIndexCustomerPrices);
    } catch (const std::exception& e) {
        printFailure(QStringLiteral("beforeOpen customer_prices-ensure failed: "), e);
        return;
    }
    swallowed(
        connection,
        QStringLiteral(
            "ALTER TABLE customer_prices ADD COLUMN push_pending INTEGER NOT NULL DEFAULT 1"));
}

const std::vector<AddedColumn>& shipmentsAddList()
{
    static const std::vector<AddedColumn> list = {
        {"last_status", "TEXT"},
        {"last_status_at", "INTEGER"},
        {"status_raw", "TEXT"},
        {"delivery_note_ref", "TEXT"},
        {"handled_state", "TEXT"},
        {"cod_state", "TEXT"},
        {"sync_uuid", "TEXT"},
        {"updated_at_sync", "TEXT"},
        {"push_pending", "INTEGER NOT NULL DEFAULT 1"},
    };
    return list;
}

void ensureShipments(SqlConnection& connection)
{
    try {
        connection.execute(kCreateShipments);
        const QSet<QString> present = columnNames(connection, QStringLiteral("shipments"));
        for (const AddedColumn& column : shipmentsAddList()) {
            if (!present.contains(QLatin1String(column.name)))
                connection.execute(
                    QStringLiteral("ALTER TABLE shipments ADD COLUMN %1 %2")
                        .arg(QLatin1String(column.name), QLatin1String(column.definition)));
        }
        connection.execute(
            QStringLiteral("UPDATE shipments SET sync_uuid = lower(hex(randomblob(16))) WHERE "
                           "sync_uuid IS NULL OR sync_uuid = ''"));
        connection.execute(QStringLiteral(
            "CREATE UNIQUE INDEX IF NOT EXISTS idx_shipments_sync_uuid ON shipments (sync_uuid)"));
    } catch (const std::exception& e) {
        printFailure(QStringLiteral("beforeOpen shipments-ensure failed: "), e);
    }
}

void ensureDeliveryCallLogs(SqlConnection& connection)
{
    try {
        connection.execute(kCreateDeliveryCallLogs);
        connection.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_call_logs_order ON "
                                          "delivery_call_logs (delivery_order_id)"));
        connection.execute(
            QStringLiteral("UPDATE delivery_call_logs SET sync_uuid = lower(hex(randomblob(16))) "
                           "WHERE sync_uuid IS NULL OR sync_uuid = ''"));
        connection.execute(
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_call_logs_sync_uuid ON "
                           "delivery_call_logs (sync_uuid)"));
    } catch (const std::exception& e) {
        printFailure(QStringLiteral("beforeOpen call_logs-ensure failed: "), e);
        return;
    }
    swallowed(
        connection,
        QStringLiteral(
            "ALTER TABLE delivery_call_logs ADD COLUMN push_pending INTEGER NOT NULL DEFAULT 1"));
}

void ensureMeshAndPrintTables(SqlConnection& connection)
{
    try {
        connection.execute(kCreateEventLog);
        connection.execute(kIndexEventLog);
        swallowed(
            connection,
            QStringLiteral("ALTER TABLE event_log ADD COLUMN acked INTEGER NOT NULL DEFAULT 0"));

        try {
            connection.execute(kCreatePrintJobs);
            connection.execute(kIndexPrintJobsTrigger);
            connection.execute(kIndexPrintJobsState);
        } catch (const std::exception& e) {
            printFailure(QStringLiteral("beforeOpen print_jobs-ensure failed: "), e);
        }

        try {
            connection.execute(kCreatePrinterOwner);
            connection.execute(kIndexPrinterOwner);
        } catch (const std::exception& e) {
            printFailure(QStringLiteral("beforeOpen printer_owner-ensure failed: "), e);
        }

        try {
            connection.execute(kCreatePrinterHostAnswer);
            // An older table may predate the column; a newer one makes this fail harmlessly.
            swallowed(
                connection,
                QStringLiteral("ALTER TABLE printer_host_answer ADD COLUMN may_print INTEGER"));
        } catch (const std::exception& e) {
            printFailure(QStringLiteral("beforeOpen printer_host_answer-ensure failed: "), e);
        }

        connection.execute(kCreateDeviceRegistry);
        connection.execute(kCreateLanRelayAcks);
        connection.execute(kIndexLanRelayAcks);
    } catch (const std::exception& e) {
        printFailure(QStringLiteral("beforeOpen mesh-tables-ensure failed: "), e);
    }
}

void ensureRestaurantCatalogueTables(SqlConnection& connection)
{
    ensureFallbacks(connection,
                    {QStringLiteral("ingredients"), QStringLiteral("recipe_items"),
                     QStringLiteral("addons"), QStringLiteral("product_addons"),
                     QStringLiteral("product_variants")},
                    QStringLiteral("beforeOpen v38-table "));
}

void ensurePurchaseRequestTables(SqlConnection& connection)
{
    ensureFallbacks(connection,
                    {QStringLiteral("purchase_requests"), QStringLiteral("purchase_request_items")},
                    QStringLiteral("beforeOpen v39-table "));
}

void ensurePurchaseRequestEvents(SqlConnection& connection)
{
    ensureFallbacks(connection, {QStringLiteral("purchase_request_events")},
                    QStringLiteral("beforeOpen v40-table "));
}

QString fallbackCreateSql(const QString& table)
{
    for (const Fallback& fallback : kFallbacks) {
        if (table == QLatin1String(fallback.table))
            return QString::fromLatin1(fallback.sql);
    }
    return {};
}

QStringList refundTablesSql()
{
    return {kCreateRefundOperations, kIndexRefundOperations, kCreateRefundLines, kIndexRefundLines};
}

QStringList customerPricesSql() { return {kCreateCustomerPrices, kIndexCustomerPrices}; }

void createLoginThrottleTries(SqlConnection& connection)
{
    connection.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS login_throttle_tries ("
                                      "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "throttle_key TEXT NOT NULL, "
                                      "tried_at_ms INTEGER NOT NULL, "
                                      "process_token TEXT NOT NULL, "
                                      "elapsed_ms INTEGER NOT NULL)"));
    connection.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_login_throttle_tries_key "
                                      "ON login_throttle_tries(throttle_key)"));
}

} // namespace varnek::open_time
