#include "composition/core_boot_steps.h"

#include "core/boot/boot_steps.h"
#include "core/providers/app_providers.h"
#include "core/router/app_routes.h"
#include "core/services/offline_image_service.h"
#include "core/services/update_service.h"
#include "core/services/window_service.h"
#include "features/currency/currency_repository.h"
#include "features/updates/update_providers.h"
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

} // namespace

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
    steps.add(BootStep{12, QStringLiteral("boot/router"),
                       [](ProviderContainer& c) { return startUpdates(c); }});
}

} // namespace varnek
