#include "core/database/shared_indexes.h"

#include <QDebug>

#include "core/database/sql_connection.h"

namespace varnek::shared_indexes {
namespace {

struct IndexSpec
{
    const char* name;
    const char* table;
    const char* columns;
};

// In creation order; all plain (not unique, not partial).
constexpr IndexSpec kIndexes[] = {
    {"idx_orders_created_at", "orders", "created_at"},
    {"idx_orders_customer_id", "orders", "customer_id"},
    {"idx_orders_status", "orders", "status"},
    {"idx_orders_customer_date", "orders", "customer_id, created_at"},
    {"idx_order_items_order_id", "order_items", "order_id"},
    {"idx_order_items_product_id", "order_items", "product_id"},
    {"idx_products_deleted_at", "products", "deleted_at"},
    {"idx_products_last_sale_at", "products", "last_sale_at"},
    {"idx_products_category_id", "products", "category_id"},
    {"idx_products_stock", "products", "stock"},
    {"idx_categories_deleted_at", "categories", "deleted_at"},
    {"idx_stock_movements_product_id", "stock_movements", "product_id"},
    {"idx_stock_movements_created_at", "stock_movements", "created_at"},
    {"idx_delivery_orders_status", "delivery_orders", "status"},
    {"idx_delivery_orders_status_created", "delivery_orders", "status, created_at"},
    {"idx_delivery_orders_created_at", "delivery_orders", "created_at"},
    {"idx_delivery_orders_city", "delivery_orders", "city"},
    {"idx_delivery_orders_area", "delivery_orders", "area"},
    {"idx_delivery_orders_driver_id", "delivery_orders", "driver_id"},
    {"idx_delivery_orders_external", "delivery_orders", "provider_code, external_order_id"},
    {"idx_delivery_orders_deleted_at", "delivery_orders", "deleted_at"},
    {"idx_delivery_drivers_active", "delivery_drivers", "is_active, sort_order"},
    {"idx_warranties_customer", "warranties", "customer_id"},
    {"idx_warranties_serial", "warranties", "serial_number"},
    {"idx_warranties_status_end", "warranties", "status, end_date"},
    {"idx_warranties_order", "warranties", "order_id"},
    {"idx_warranties_deleted_at", "warranties", "deleted_at"},
    {"idx_warranty_claims_warranty", "warranty_claims", "warranty_id"},
    {"idx_warranty_claims_status", "warranty_claims", "status"},
    {"idx_orders_document_type", "orders", "document_type"},
    {"idx_orders_converted_from", "orders", "converted_from_order_id"},
    {"idx_wallet_created_at", "wallet_entries", "created_at"},
    {"idx_wallet_deleted_at", "wallet_entries", "deleted_at"},
    {"idx_wallet_account", "wallet_entries", "account"},
    {"idx_wallet_payment_method", "wallet_entries", "payment_method"},
    {"idx_products_image_hash", "products", "image_hash"},
    {"idx_categories_image_hash", "categories", "image_hash"},
};
static_assert(std::size(kIndexes) == 37);

QString indexSql(const IndexSpec& index)
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(QLatin1String(index.name), QLatin1String(index.table), QLatin1String(index.columns));
}

void guarded(SqlConnection& connection, const QString& sql, const QString& failurePrefix)
{
    try {
        connection.execute(sql);
    } catch (const std::exception& e) {
        qDebug().noquote() << failurePrefix + QString::fromUtf8(e.what());
    }
}

} // namespace

void stmtSafe(SqlConnection& connection, const QString& sql)
{
    guarded(connection, sql, QStringLiteral("migration stmtSafe skipped: "));
}

void createIndexes(SqlConnection& connection)
{
    for (const IndexSpec& index : kIndexes)
        connection.execute(indexSql(index));
}

void createIndexesGuarded(SqlConnection& connection)
{
    for (const IndexSpec& index : kIndexes)
        stmtSafe(connection, indexSql(index));
}

void createBatchLedgerIndex(SqlConnection& connection)
{
    guarded(
        connection,
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sl_batch_uuid ON stock_ledger (batch_uuid) "
                       "WHERE batch_uuid IS NOT NULL"),
        QStringLiteral("idx_sl_batch_uuid: "));
}

void createWalletOrderUuidIndex(SqlConnection& connection)
{
    guarded(
        connection,
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_wallet_entries_related_order_uuid ON "
                       "wallet_entries(related_order_uuid) WHERE related_order_uuid IS NOT NULL"),
        QStringLiteral("🔴 [v100] فهرسُ related_order_uuid أخفق: "));
}

void createLookupIndexes(SqlConnection& connection)
{
    static const IndexSpec lookups[] = {
        // The balance heal and the till list ask for one product in one warehouse; the
        // product alone (the card-stock heal) is served by the same index.
        {"idx_ledger_product_warehouse", "stock_ledger", "product_id, warehouse_id"},
        {"idx_customers_phone", "customers", "phone"},
        {"idx_product_barcodes_product", "product_barcodes", "product_id"},
        {"idx_stamp_rewards_code", "stamp_rewards", "code"},
        {"idx_task_completions_completed_at", "employee_task_completions", "completed_at"},
    };
    for (const IndexSpec& index : lookups) {
        // Tables made on first use may not be there yet; the next opening makes their index.
        bool present = false;
        try {
            present = connection
                          .scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = "
                                                 "'table' AND name = ?"),
                                  {QString::fromLatin1(index.table)})
                          .isValid();
        } catch (const std::exception&) {}
        if (present)
            stmtSafe(connection, indexSql(index));
    }
}

} // namespace varnek::shared_indexes
