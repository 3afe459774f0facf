#include "composition/core_boot_steps.h"

#include "composition/pre_run.h"
#include "core/boot/boot_steps.h"
#include "core/database/tables/stock_ledger_table.h"
#include "core/providers/app_providers.h"
#include "core/router/app_routes.h"
#include "core/services/offline_image_service.h"
#include "core/services/sync_service.h"
#include "core/services/update_service.h"
#include "core/services/window_service.h"
#include "features/currency/currency_repository.h"
#include "features/updates/update_providers.h"
#include "features/warehouses/data/warehouse_repository.h"
#include "features/warehouses/domain/writer_identity.h"
#include "features/warehouses/providers/warehouse_providers.h"
#include "platform/detached_task.h"
#include "platform/provider_container.h"

namespace varnek {

namespace {

// Updates: the router exists (its root is what the dialogs open over), the ping owed by
// the last installation goes out, then the checks start: at once and every six hours.
QCoro::Task<> startUpdates(ProviderContainer& container)
{
    (void)container.read(routerProvider);
    const std::shared_ptr<UpdateService> service = container.read(updateServiceProvider);
    auto ping = service->flushPostInstallPing();
    co_await std::move(ping);
    service->start();
}

// A main warehouse, then every card stock that never entered the ledger seeded into it,
// each opening pushed like any other movement.
QCoro::Task<> seedWarehouses(ProviderContainer& container)
{
    const std::shared_ptr<WarehouseRepository> repository = container.read(
        warehouseRepositoryProvider);
    const std::shared_ptr<SyncService> sync = container.read(syncServiceProvider);
    auto ensuring = repository->ensureMainWarehouse();
    co_await std::move(ensuring);
    MovementPush push;
    if (sync)
        push = [sync](StockLedgerData row, std::optional<QString> warehouseUuid) {
            return sync->pushWmsMovement(std::move(row), std::move(warehouseUuid));
        };
    auto seeding = repository->seedAllStrandedIntoMain(std::move(push));
    co_await std::move(seeding);
}

QCoro::Task<> bootstrapWriterIdentity()
{
    auto bootstrapping = WriterIdentity::bootstrap();
    co_await std::move(bootstrapping);
}

} // namespace

void registerStockPreRunSteps()
{
    const QString name = QStringLiteral("writerIdentity");
    for (const PreRunStep& step : beforeRunSteps()) {
        if (step.name == name)
            return;
    }
    // Started, not awaited: the first stock write waits for the same look-up.
    beforeRunSteps().push_back(PreRunStep{name, [] {
                                              runDetached(QStringLiteral("boot/writerIdentity"),
                                                          bootstrapWriterIdentity());
                                          }});
}

void registerCoreBootSteps(BootSequence& steps)
{
    for (const BootStep& step : steps.steps()) {
        if (step.source == QLatin1String("boot/activeCurrency"))
            return;
    }
    // Reading a holder creates it, and so starts what its creation starts.
    steps.add(syncBootStep(2, QStringLiteral("boot/activeCurrency"),
                           [](ProviderContainer& c) { (void)c.read(activeCurrencyProvider); }));
    steps.add(
        syncBootStep(6, QStringLiteral("boot/offlineImageDownload"), [](ProviderContainer& c) {
            OfflineImageService::instance().init(c.read(databaseProvider).get());
        }));
    steps.add(syncBootStep(7, QStringLiteral("boot/windowBoot"),
                           [](ProviderContainer& c) { (void)c.read(windowBootProvider); }));
    steps.add(BootStep{10, QStringLiteral("boot/wmsSeed"),
                       [](ProviderContainer& c) { return seedWarehouses(c); }});
    steps.add(BootStep{12, QStringLiteral("boot/router"),
                       [](ProviderContainer& c) { return startUpdates(c); }});
}

} // namespace varnek
