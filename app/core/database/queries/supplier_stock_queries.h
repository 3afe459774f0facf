#pragma once

// Suppliers, the older per-product stock movement log, the quantities held in one
// warehouse and the lines sold today.

#include <QDate>
#include <QMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/order_items_table.h"
#include "core/database/tables/stock_movements_table.h"
#include "core/database/tables/suppliers_table.h"

namespace varnek {

// One line sold today and when its order was made.
struct TodaySoldItem
{
    OrderItem item;
    qint64 soldAt = 0; // the order's created_at
    bool operator==(const TodaySoldItem&) const = default;
};

// Product id -> quantity in one warehouse.
using WarehouseQuantityMap = QMap<qint64, double>;

// A local calendar day as unix seconds: from its midnight up to, not including, the next
// midnight. Days of a clock change are 23 or 25 hours long.
struct LocalDayWindow
{
    qint64 start = 0;
    qint64 end = 0; // exclusive
    static LocalDayWindow of(const QDate& day);
    bool operator==(const LocalDayWindow&) const = default;
};

class SupplierStockQueries
{
public:
    // The stock dialog shows this many of a product's latest movements.
    static constexpr int recentMovementsLimit = 30;

    explicit SupplierStockQueries(AppDatabase& db);

    // Stamped with the current time as its change time; returns the new id.
    QCoro::Task<qint64> addSupplier(SuppliersCompanion values);
    // Live suppliers by name.
    QCoro::Task<std::vector<Supplier>> getAllSuppliers();
    std::shared_ptr<Subscription> watchSuppliers(StreamListener<std::vector<Supplier>> listener);
    // Deleted or not: the restore page needs deleted ones too.
    QCoro::Task<std::optional<Supplier>> getSupplierById(qint64 id);
    // Writes the columns the value set carries (required ones included) over the row with
    // its id, stamped now; the others, the balance among them, keep their stored values.
    QCoro::Task<bool> updateSupplier(SuppliersCompanion values);
    // Soft delete, deleted or not; the number of rows changed. Queues no tombstone.
    QCoro::Task<int> deleteSupplier(qint64 id);
    QCoro::Task<int> productCountForSupplier(qint64 id);

    // Stamped with the current time as its change time; returns the new id.
    QCoro::Task<qint64> addStockMovement(StockMovementsCompanion values);
    // The product's latest movements, deleted ones included, newest first.
    std::shared_ptr<Subscription> watchStockMovements(
        qint64 productId, StreamListener<std::vector<StockMovement>> listener);
    // The warehouse's quantities now and after each change of warehouse_balances.
    std::shared_ptr<Subscription> watchWarehouseQuantities(
        qint64 warehouseId, StreamListener<WarehouseQuantityMap> listener);
    // Lines sold on the local day current when the stream starts, newest order first. The
    // day does not move at midnight: a new day needs a new stream.
    std::shared_ptr<Subscription> watchTodaySoldItems(
        StreamListener<std::vector<TodaySoldItem>> listener);

    // The same on one connection (a writer job or a transaction).
    static qint64 addSupplier(SqlConnection& connection, SuppliersCompanion values);
    static std::vector<Supplier> getAllSuppliers(SqlConnection& connection);
    static std::optional<Supplier> getSupplierById(SqlConnection& connection, qint64 id);
    static bool updateSupplier(SqlConnection& connection, SuppliersCompanion values);
    static int deleteSupplier(SqlConnection& connection, qint64 id);
    static int productCountForSupplier(SqlConnection& connection, qint64 id);
    static qint64 addStockMovement(SqlConnection& connection, StockMovementsCompanion values);
    static std::vector<StockMovement> recentStockMovements(SqlConnection& connection,
                                                           qint64 productId);
    static WarehouseQuantityMap warehouseQuantities(SqlConnection& connection, qint64 warehouseId);
    static std::vector<TodaySoldItem> soldItems(SqlConnection& connection,
                                                const LocalDayWindow& day);

private:
    AppDatabase* m_db;
};

} // namespace varnek
