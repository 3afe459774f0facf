#include "features/warehouses/providers/device_warehouse.h"

#include "core/database/app_database.h"
#include "core/database/tables/products_table.h"
#include "core/diagnostics/error_log.h"
#include "core/providers/app_providers.h"
#include "features/warehouses/data/inventory_engine.h"
#include "features/warehouses/data/warehouse_repository.h"
#include "platform/preferences.h"

namespace varnek {

namespace {

const QString kKey = WarehouseRepository::kDeviceWarehouseKey;

std::optional<qint64> readChoice(const std::shared_ptr<Preferences>& preferences)
{
    if (!preferences)
        return std::nullopt;
    try {
        return preferences->getInt(kKey);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<qint64> resolveOn(SqlConnection& c, std::optional<qint64> chosen)
{
    if (chosen) {
        try {
            if (c.scalar(QStringLiteral("SELECT 1 FROM warehouses WHERE id = ?"), {*chosen})
                    .isValid())
                return chosen;
        } catch (...) {}
    }
    const std::optional<Warehouse> main = WarehouseRepository::mainWarehouse(c);
    return main ? std::optional<qint64>(main->id) : std::nullopt;
}

} // namespace

DeviceWarehouseIdNotifier::DeviceWarehouseIdNotifier(std::shared_ptr<Preferences> preferences)
    : Notifier<std::optional<qint64>>(readChoice(preferences)),
      m_preferences(std::move(preferences))
{
    if (m_preferences)
        QObject::connect(m_preferences.get(), &Preferences::changed, this,
                         [this](const QString& key) {
                             if (key == kKey)
                                 reload();
                         });
}

void DeviceWarehouseIdNotifier::reload() { setState(readChoice(m_preferences)); }

void DeviceWarehouseIdNotifier::choose(std::optional<qint64> warehouseId)
{
    setState(warehouseId);
    if (!m_preferences)
        return;
    try {
        if (warehouseId)
            m_preferences->setInt(kKey, *warehouseId);
        else
            m_preferences->remove(kKey);
    } catch (...) {}
}

const NotifierProvider<DeviceWarehouseIdNotifier> deviceWarehouseIdProvider(
    QStringLiteral("deviceWarehouseIdProvider"), [](Ref& ref) {
        return std::make_shared<DeviceWarehouseIdNotifier>(loadedPreferencesOrNull(ref));
    });

const FutureProvider<std::optional<qint64>> resolvedDeviceWarehouseIdProvider(
    QStringLiteral("resolvedDeviceWarehouseIdProvider"),
    [](Ref& ref) -> QCoro::Task<std::optional<qint64>> {
        const std::optional<qint64> chosen = ref.watch(deviceWarehouseIdProvider);
        std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
        return [](std::shared_ptr<AppDatabase> store,
                  std::optional<qint64> choice) -> QCoro::Task<std::optional<qint64>> {
            auto reading = store->read([choice](SqlConnection& c) { return resolveOn(c, choice); });
            std::optional<qint64> id = co_await std::move(reading);
            co_return id;
        }(std::move(db), chosen);
    });

const StreamProvider<QSet<qint64>> wmsPresenceIdsProvider(
    QStringLiteral("wmsPresenceIdsProvider"), [](Ref& ref, StreamEmitter<QSet<qint64>> emit) {
        std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
        StreamListener<QSet<qint64>> listener;
        listener.onData = [emit](QSet<qint64> ids) { emit.data(std::move(ids)); };
        listener.onError = [emit](QString message) { emit.error(std::move(message)); };
        std::shared_ptr<Subscription> subscription = db->watch(
            {QStringLiteral("warehouse_balances")},
            [](SqlConnection& c) {
                QSet<qint64> ids;
                c.query(QStringLiteral("SELECT DISTINCT product_id FROM warehouse_balances"), {},
                        [&](const SqlCursor& cursor) { ids.insert(cursor.int64(0)); });
                return ids;
            },
            std::move(listener));
        ref.onDispose([subscription, db]() { subscription->cancel(); });
    });

const StreamProvider<WarehouseQuantityMap> deviceWarehouseBalancesProvider(
    QStringLiteral("deviceWarehouseBalancesProvider"),
    [](Ref& ref, StreamEmitter<WarehouseQuantityMap> emit) {
        const AsyncValue<std::optional<qint64>>& resolved = ref.watch(
            resolvedDeviceWarehouseIdProvider);
        if (resolved.hasError()) {
            emit.error(resolved.error);
            return;
        }
        if (resolved.status != AsyncValue<std::optional<qint64>>::Status::Data)
            return;
        if (!*resolved.value) {
            emit.data({});
            return;
        }
        std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
        StreamListener<WarehouseQuantityMap> listener;
        listener.onData = [emit](WarehouseQuantityMap map) { emit.data(std::move(map)); };
        listener.onError = [emit](QString message) { emit.error(std::move(message)); };
        std::shared_ptr<Subscription> subscription =
            SupplierStockQueries(*db).watchWarehouseQuantities(**resolved.value,
                                                               std::move(listener));
        ref.onDispose([subscription, db]() { subscription->cancel(); });
    });

QCoro::Task<std::optional<qint64>> resolveDeviceWarehouseId(
    std::shared_ptr<AppDatabase> db, std::shared_ptr<Preferences> preferences)
{
    const std::optional<qint64> chosen = readChoice(preferences);
    try {
        auto reading = db->read([chosen](SqlConnection& c) { return resolveOn(c, chosen); });
        std::optional<qint64> id = co_await std::move(reading);
        co_return id;
    } catch (const std::exception& e) {
        logError(QStringLiteral("app"), QStringLiteral("warehouse/resolveDeviceFailed"), e);
    }
    co_return std::nullopt;
}

void setDeviceWarehouse(ProviderContainer& container, std::optional<qint64> warehouseId)
{
    container.notifier(deviceWarehouseIdProvider)->choose(warehouseId);
}

bool productAvailableHereSync(const Product& product, std::optional<qint64> deviceWarehouseId,
                              const WarehouseQuantityMap& balances, const QSet<qint64>& presence)
{
    if (deviceWarehouseId && product.warehouseId && *product.warehouseId != *deviceWarehouseId)
        return false;
    if (!deviceWarehouseId)
        return true;
    if (!presence.contains(product.id))
        return true;
    return balances.value(product.id, 0.0) > InventoryEngine::kStockTolerance;
}

} // namespace varnek
