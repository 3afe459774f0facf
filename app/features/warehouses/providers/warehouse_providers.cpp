#include "features/warehouses/providers/warehouse_providers.h"

#include "core/providers/app_providers.h"
#include "core/services/sync_service.h"
#include "features/warehouses/data/batch_repository.h"
#include "features/warehouses/data/inventory_engine.h"
#include "features/warehouses/data/warehouse_repository.h"

namespace varnek {

const Provider<std::shared_ptr<InventoryEngine>> inventoryEngineProvider(
    QStringLiteral("inventoryEngineProvider"), [](Ref& ref) {
        std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
        // The engine keeps a reference; the holder keeps the handle alive beside it.
        return std::shared_ptr<InventoryEngine>(new InventoryEngine(*db),
                                                [db](InventoryEngine* engine) { delete engine; });
    });

const Provider<std::shared_ptr<WarehouseRepository>> warehouseRepositoryProvider(
    QStringLiteral("warehouseRepositoryProvider"), [](Ref& ref) {
        std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
        std::shared_ptr<SyncService> sync = ref.watch(syncServiceProvider);
        return std::shared_ptr<WarehouseRepository>(
            new WarehouseRepository(*db, loadedPreferencesOrNull(ref),
                                    BatchRepository::warehouseBatchTask(sync)),
            [db](WarehouseRepository* repository) { delete repository; });
    });

const Provider<std::shared_ptr<BatchRepository>> batchRepositoryProvider(
    QStringLiteral("batchRepositoryProvider"), [](Ref& ref) {
        std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
        return std::shared_ptr<BatchRepository>(
            new BatchRepository(*db, ref.watch(syncServiceProvider), loadedPreferencesOrNull(ref)),
            [db](BatchRepository* repository) { delete repository; });
    });

const StreamProvider<std::vector<Warehouse>> warehousesStreamProvider(
    QStringLiteral("warehousesStreamProvider"),
    [](Ref& ref, StreamEmitter<std::vector<Warehouse>> emit) {
        std::shared_ptr<WarehouseRepository> repository = ref.watch(warehouseRepositoryProvider);
        StreamListener<std::vector<Warehouse>> listener;
        listener.onData = [emit](std::vector<Warehouse> rows) { emit.data(std::move(rows)); };
        listener.onError = [emit](QString message) { emit.error(std::move(message)); };
        std::shared_ptr<Subscription> subscription = repository->watchWarehouses(
            std::move(listener));
        ref.onDispose([subscription, repository]() { subscription->cancel(); });
    });

const ProviderFamily<StreamProvider<std::vector<WarehouseBalance>>, qint64> warehouseBalancesProvider(
    QStringLiteral("warehouseBalancesProvider"),
    [](Ref& ref, qint64 warehouseId, StreamEmitter<std::vector<WarehouseBalance>> emit) {
        std::shared_ptr<WarehouseRepository> repository = ref.watch(warehouseRepositoryProvider);
        StreamListener<std::vector<WarehouseBalance>> listener;
        listener.onData = [emit](std::vector<WarehouseBalance> rows) {
            emit.data(std::move(rows));
        };
        listener.onError = [emit](QString message) { emit.error(std::move(message)); };
        std::shared_ptr<Subscription> subscription = repository->watchBalances(warehouseId,
                                                                               std::move(listener));
        ref.onDispose([subscription, repository]() { subscription->cancel(); });
    });

const ProviderFamily<StreamProvider<std::vector<ProductBatch>>, qint64> batchesForProductProvider(
    QStringLiteral("batchesForProductProvider"),
    [](Ref& ref, qint64 productId, StreamEmitter<std::vector<ProductBatch>> emit) {
        std::shared_ptr<BatchRepository> repository = ref.watch(batchRepositoryProvider);
        StreamListener<std::vector<ProductBatch>> listener;
        listener.onData = [emit](std::vector<ProductBatch> rows) { emit.data(std::move(rows)); };
        listener.onError = [emit](QString message) { emit.error(std::move(message)); };
        std::shared_ptr<Subscription> subscription = repository->watchBatchesFor(
            productId, std::move(listener));
        ref.onDispose([subscription, repository]() { subscription->cancel(); });
    });

const StreamProvider<std::vector<ProductBatch>> allActiveBatchesProvider(
    QStringLiteral("allActiveBatchesProvider"),
    [](Ref& ref, StreamEmitter<std::vector<ProductBatch>> emit) {
        std::shared_ptr<BatchRepository> repository = ref.watch(batchRepositoryProvider);
        StreamListener<std::vector<ProductBatch>> listener;
        listener.onData = [emit](std::vector<ProductBatch> rows) { emit.data(std::move(rows)); };
        listener.onError = [emit](QString message) { emit.error(std::move(message)); };
        std::shared_ptr<Subscription> subscription = repository->watchActiveBatches(
            std::move(listener));
        ref.onDispose([subscription, repository]() { subscription->cancel(); });
    });

} // namespace varnek
