#pragma once

// The stock engine's state holders on the active store, rebuilt when the store changes.

#include <memory>
#include <vector>

#include "core/database/tables/product_batches_table.h"
#include "core/database/tables/warehouse_balances_table.h"
#include "core/database/tables/warehouses_table.h"
#include "platform/async_providers.h"
#include "platform/provider_container.h"

namespace varnek {

class BatchRepository;
class InventoryEngine;
class WarehouseRepository;

// Without hooks: the plain engine for reads and the sell guard.
extern const Provider<std::shared_ptr<InventoryEngine>> inventoryEngineProvider;
// With the batch task that keeps batches in step with warehouse changes.
extern const Provider<std::shared_ptr<WarehouseRepository>> warehouseRepositoryProvider;
extern const Provider<std::shared_ptr<BatchRepository>> batchRepositoryProvider;
extern const StreamProvider<std::vector<Warehouse>> warehousesStreamProvider;
// Every balance row of one warehouse, live.
extern const ProviderFamily<StreamProvider<std::vector<WarehouseBalance>>, qint64>
    warehouseBalancesProvider;
// One product's live batches, and every live batch
// with stock of all products, first in first out.
extern const ProviderFamily<StreamProvider<std::vector<ProductBatch>>, qint64>
    batchesForProductProvider;
extern const StreamProvider<std::vector<ProductBatch>> allActiveBatchesProvider;

} // namespace varnek
