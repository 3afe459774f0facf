#include "core/boot/core_boot_steps.h"

#include "core/boot/boot_steps.h"
#include "core/providers/app_providers.h"
#include "core/services/offline_image_service.h"
#include "core/services/window_service.h"
#include "features/currency/currency_repository.h"
#include "platform/provider_container.h"

namespace varnek {

void registerCoreBootSteps(BootSequence& steps)
{
    for (const BootStep& step : steps.steps()) {
        if (step.source == QLatin1String("boot/activeCurrency"))
            return;
    }
    // Reading a holder creates it, and so starts what its creation starts.
    steps.add(syncBootStep(2, QStringLiteral("boot/activeCurrency"),
                           [](ProviderContainer& c) { (void)c.read(activeCurrencyProvider); }));
    steps.add(syncBootStep(6, QStringLiteral("boot/offlineImageDownload"), [](ProviderContainer& c) {
        OfflineImageService::instance().init(c.read(databaseProvider).get());
    }));
    steps.add(syncBootStep(7, QStringLiteral("boot/windowBoot"),
                           [](ProviderContainer& c) { (void)c.read(windowBootProvider); }));
}

} // namespace varnek
