#include "features/updates/update_providers.h"

#include "core/boot/app_process.h"
#include "core/providers/app_providers.h"
#include "core/services/device_fingerprint_service.h"
#include "core/services/public_settings_service.h"
#include "core/services/update_service.h"
#include "features/updates/ui/update_dialogs.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "varnek_version.h"

namespace varnek {

QUrl vendorApiBaseUrl(const Preferences* preferences)
{
    if (!preferences)
        return {};
    const QString text = preferences->getString(QString::fromLatin1(kVendorApiBaseUrlKey))
                             .value_or(QString())
                             .trimmed();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return {};
    return url;
}

void applyVendorApiSetting(const Preferences* preferences)
{
    VendorApiOptions options;
    options.baseUrl = vendorApiBaseUrl(preferences);
    PublicSettingsService::configure(std::move(options));
}

namespace {

// Everything the service points at lives exactly as long as the service; members go in
// reverse order, so the service goes before the windows it talks to.
struct UpdateServiceParts
{
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<SecureStore> secureStore;
    std::unique_ptr<WidgetUpdateUi> ui;
    std::unique_ptr<UpdateService> service;
};

} // namespace

const Provider<std::shared_ptr<UpdateService>> updateServiceProvider(
    QStringLiteral("updateServiceProvider"), [](Ref& ref) {
        auto parts = std::make_shared<UpdateServiceParts>();
        const auto& loaded = ref.read(sharedPreferencesProvider);
        parts->preferences = loaded.value && *loaded.value ? *loaded.value : obtainAppPreferences();
        parts->secureStore = ref.read(secureStoreProvider);
        const RootErrorLogger log = ref.read(rootErrorLoggerProvider);
        // The dialogs go over whatever window the root view is in when they open.
        parts->ui = std::make_unique<WidgetUpdateUi>([]() -> QWidget* {
            const RootContextResolver resolve = rootContextResolver();
            return resolve ? resolve() : nullptr;
        });

        UpdateServiceOptions options;
        options.api.vendorBaseUrl = vendorApiBaseUrl(parts->preferences.get());
        options.api.appVersion = PublicSettingsService::runningAppVersion();
        options.api.deviceId = [] { return DeviceFingerprintService::getDeviceId(); };
        options.buildNumber = QStringLiteral(VARNEK_VERSION_TEXT).section(QLatin1Char('+'), 1, 1);
        options.preferences = parts->preferences.get();
        options.secureStore = parts->secureStore.get();
        options.logError = [log](QString kind, QString source, QString error, QString stack) {
            if (log)
                log(kind, source, error, stack);
        };
        parts->service = std::make_unique<UpdateService>(std::move(options), parts->ui.get());
        UpdateService* service = parts->service.get();
        return std::shared_ptr<UpdateService>(std::move(parts), service);
    });

} // namespace varnek
