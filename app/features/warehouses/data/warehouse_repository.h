#pragma once

// The front door to the stock ledger for the rest of the app: single movements and
// transfers through the inventory engine, balances, the main warehouse, seeding card stock
// that never entered the ledger, and the warehouse lists as live streams. The push hook is
// handed with each call; nothing here keeps one between calls.

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/warehouse_balances_table.h"
#include "core/database/tables/warehouses_table.h"
#include "features/warehouses/data/inventory_engine.h"

namespace varnek {

class Preferences;

enum class CatalogMirror { mirror, leave };

// The optional parts of one movement.
struct MovementDetails
{
    std::optional<double> unitCost;
    std::optional<QString> refType;
    std::optional<QString> refId;
    std::optional<QString> note;
    std::optional<qint64> userId;
    std::optional<QString> syncUuid; // a new random key when absent
    CatalogMirror mirrorCatalog = CatalogMirror::mirror;
    std::optional<QString> batchUuid;
    std::optional<double> batchQty;
};

struct TransferRequest
{
    QString fromName;
    qint64 fromId = 0;
    qint64 productId = 0;
    QString toName;
    qint64 toId = 0;
    double quantity = 0;
    std::optional<qint64> userId;
};

class WarehouseRepository
{
public:
    static inline const QString kDeviceWarehouseKey = QStringLiteral("device_warehouse_id_v1");
    static inline const QString kMainWarehouseName = QStringLiteral("مستودع المحل");

    // `preferences` may be null (no device choice: the main warehouse serves).
    WarehouseRepository(AppDatabase& db, std::shared_ptr<Preferences> preferences = {},
                        BatchTask batchTask = {});

    // The ledger row's id (the existing one when the key was already recorded).
    QCoro::Task<qint64> appendMovement(QString movementType, qint64 productId, qint64 warehouseId,
                                       double quantityDelta, MovementDetails details = {},
                                       MovementPush onMovement = {});
    static qint64 appendMovement(Transaction& tx, const InventoryWriteContext& context,
                                 const QString& movementType, qint64 productId, qint64 warehouseId,
                                 double quantityDelta, const MovementDetails& details = {});

    // Both halves in one transaction; returns the reference "TRF-...".
    QCoro::Task<QString> transfer(TransferRequest request, MovementPush onMovement = {});

    QCoro::Task<double> balanceOf(qint64 warehouseId, qint64 productId);

    // Seeds the card stock of a product without any ledger row as an opening movement,
    // under a key every device derives alike. True when one was written.
    QCoro::Task<bool> ensureStocked(qint64 warehouseId, qint64 productId, double cardStock,
                                    MovementPush onMovement = {});
    static bool ensureStocked(Transaction& tx, const InventoryWriteContext& context,
                              qint64 warehouseId, qint64 productId, double cardStock);
    // Every live product with card stock and no ledger row, into the main warehouse; how
    // many were seeded.
    QCoro::Task<int> seedAllStrandedIntoMain(MovementPush onMovement = {});

    QCoro::Task<Warehouse> ensureMainWarehouse();
    QCoro::Task<std::optional<Warehouse>> mainWarehouse();
    static std::optional<Warehouse> mainWarehouse(SqlConnection& connection);
    // This device's warehouse when its row exists, else the main one's, else none.
    QCoro::Task<std::optional<qint64>> deviceOrMainWarehouseId();
    static std::optional<qint64> deviceOrMainWarehouseId(SqlConnection& connection,
                                                         std::optional<qint64> chosen);

    QCoro::Task<> rebuildBalances();
    // Brings the warehouse's balances to the card stocks; how many movements were written.
    QCoro::Task<int> alignBalancesToCatalog(qint64 warehouseId, MovementPush onMovement = {});

    // Live and active warehouses, the main one first.
    std::shared_ptr<Subscription> watchWarehouses(StreamListener<std::vector<Warehouse>> listener);
    std::shared_ptr<Subscription> watchBalances(
        qint64 warehouseId, StreamListener<std::vector<WarehouseBalance>> listener);

    // The choice stored on this device, if any; errors count as none.
    std::optional<qint64> chosenWarehouseId() const;

private:
    AppDatabase* m_db;
    std::shared_ptr<Preferences> m_preferences;
    BatchTask m_batchTask;
};

} // namespace varnek
