#pragma once

// Tables that the open-time pass makes by raw SQL (they have no declaration: their
// subsystems read and write them by raw SQL only), and the fallback statements with
// which it makes eight declared tables that an upgrade left missing.
//
// Each ensure function below is one whole step of the pass, with that step's own guard:
// none of them throws, so the pass calls them in its order and goes on. Every table and
// index is made "IF NOT EXISTS" and every column is added only when missing or under a
// guard that expects "duplicate column", so running a step again changes nothing.

#include <QString>
#include <QStringList>

#include <vector>

namespace varnek {

class SqlConnection;

namespace open_time {

// refund_operations, its order index, refund_lines and its line index, in that order; the
// first failure ends the step without a trace.
void ensureRefundTables(SqlConnection& connection);

// customer_prices and its unique (customer, product) index, then its push_pending column.
void ensureCustomerPrices(SqlConnection& connection);

// shipments, the missing columns of its add-list, a sync UUID for every row lacking one,
// then its unique sync UUID index.
void ensureShipments(SqlConnection& connection);

// delivery_call_logs with its order index, a sync UUID for every row lacking one, its
// unique sync UUID index, then its push_pending column.
void ensureDeliveryCallLogs(SqlConnection& connection);

// The local-network and print tables: event_log, print_jobs, printer_owner,
// printer_host_answer, device_registry and lan_relay_acks with their indexes and late
// columns.
void ensureMeshAndPrintTables(SqlConnection& connection);

// login_throttle_tries and its key index: the failed secret checks of the login throttle.
// Made at every opening, and again by the throttle before each use; throws on a failure.
void createLoginThrottleTries(SqlConnection& connection);

// The declared restaurant catalogue tables (ingredients, recipe_items, addons,
// product_addons, product_variants), each made by its fallback statement when missing.
void ensureRestaurantCatalogueTables(SqlConnection& connection);
// The same for purchase_requests and purchase_request_items.
void ensurePurchaseRequestTables(SqlConnection& connection);
// The same for purchase_request_events.
void ensurePurchaseRequestEvents(SqlConnection& connection);

// The shipments add-list: each column with the definition written after its name.
struct AddedColumn
{
    const char* name;
    const char* definition;
};
const std::vector<AddedColumn>& shipmentsAddList();

// The fallback CREATE TABLE statement (no "IF NOT EXISTS": it runs only after the table
// probe found the table missing) of one of the eight tables; empty for any other name.
QString fallbackCreateSql(const QString& table);

// The statements that make the refund tables and the customer prices table with their
// indexes, in order; the upgrade steps that introduced them run the same ones.
QStringList refundTablesSql();
QStringList customerPricesSql();

} // namespace open_time
} // namespace varnek
