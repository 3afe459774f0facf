#pragma once

// Each device sells from one warehouse: the one chosen on it (the preference
// "device_warehouse_id_v1", which the login also writes), or else the main warehouse.
// The holders below follow the preference as it changes, whoever writes it.

#include <QSet>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/database/queries/supplier_stock_queries.h"
#include "platform/async_providers.h"
#include "platform/provider_container.h"

namespace varnek {

class AppDatabase;
class Preferences;
struct Product;

class DeviceWarehouseIdNotifier final : public Notifier<std::optional<qint64>>
{
public:
    // Null preferences: nothing chosen, and a choice is not kept.
    explicit DeviceWarehouseIdNotifier(std::shared_ptr<Preferences> preferences);
    // Publishes, then stores the choice (none removes the key); storing errors are ignored.
    void choose(std::optional<qint64> warehouseId);

private:
    void reload();
    std::shared_ptr<Preferences> m_preferences;
};

extern const NotifierProvider<DeviceWarehouseIdNotifier> deviceWarehouseIdProvider;
// The chosen warehouse when its row exists (deleted or not), else the main one.
extern const FutureProvider<std::optional<qint64>> resolvedDeviceWarehouseIdProvider;
// Products with a balance row in any warehouse.
extern const StreamProvider<QSet<qint64>> wmsPresenceIdsProvider;
// Product -> balance in the resolved device warehouse; empty without one.
extern const StreamProvider<WarehouseQuantityMap> deviceWarehouseBalancesProvider;

// The resolution above on a store and a preferences store (either may fail: a failure to
// read the main warehouse is logged and gives none).
QCoro::Task<std::optional<qint64>> resolveDeviceWarehouseId(
    std::shared_ptr<AppDatabase> db, std::shared_ptr<Preferences> preferences);
void setDeviceWarehouse(ProviderContainer& container, std::optional<qint64> warehouseId);

// Whether a product may be offered for sale on this device. Stock outside the ledger
// (no balance row anywhere) is not filtered.
bool productAvailableHereSync(const Product& product, std::optional<qint64> deviceWarehouseId,
                              const WarehouseQuantityMap& balances, const QSet<qint64>& presence);

} // namespace varnek
