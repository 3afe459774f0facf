#include "core/database/open_time/default_warehouse_heal.h"

#include "core/database/sql_connection.h"

namespace varnek::open_time {

int healSpuriousDefaultWarehouse(SqlConnection& connection, const RecordAutoWrite& recordAutoWrite)
{
    // A soft delete only: the row stays, and a warehouse that any stock, balance or
    // product still names is left alone.
    const int changed = connection.execute(QStringLiteral(
        "UPDATE warehouses SET deleted_at = CAST(strftime('%s','now') AS INTEGER), "
        "updated_at_sync = CAST(strftime('%s','now') AS INTEGER) "
        "WHERE sync_uuid = 'wh-main-default' AND deleted_at IS NULL "
        "  AND NOT EXISTS (SELECT 1 FROM stock_ledger l "
        "                  WHERE l.warehouse_id = warehouses.id) "
        "  AND NOT EXISTS (SELECT 1 FROM warehouse_balances b "
        "                  WHERE b.warehouse_id = warehouses.id) "
        "  AND NOT EXISTS (SELECT 1 FROM products p "
        "                  WHERE p.warehouse_id = warehouses.id) "
        "  AND EXISTS (SELECT 1 FROM warehouses o WHERE o.is_main = 1 "
        "             AND o.deleted_at IS NULL AND o.sync_uuid <> 'wh-main-default')"));
    if (changed > 0 && recordAutoWrite) {
        AutoWrite write;
        write.writer = QStringLiteral("spuriousDefaultWarehouse");
        write.kind = QStringLiteral("stock");
        write.tableName = QStringLiteral("warehouses");
        write.rowRef = QStringLiteral("wh-main-default");
        write.field = QStringLiteral("deleted_at");
        write.after = QStringLiteral("قبر");
        write.reason = QStringLiteral("مستودعٌ افتراضيٌّ فارغٌ بجانب رئيسيٍّ قائم ⇒ قُبر");
        recordAutoWrite(write);
    }
    return changed;
}

} // namespace varnek::open_time
