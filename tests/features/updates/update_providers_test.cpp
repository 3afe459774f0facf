#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

#include "core/boot/boot_steps.h"
#include "composition/core_boot_steps.h"
#include "core/database/app_database.h"
#include "core/providers/app_providers.h"
#include "core/services/update_service.h"
#include "features/updates/update_providers.h"
#include "platform/async_providers.h"
#include "platform/preferences.h"
#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "support/task_result.h"

namespace varnek {
namespace {

struct UpdateProvidersFixture : ::testing::Test
{
    QTemporaryDir dir;
    std::shared_ptr<Preferences> prefs = std::make_shared<Preferences>(
        dir.filePath(QStringLiteral("prefs.json")));

    std::vector<ProviderOverride> overrides()
    {
        auto store = prefs;
        std::vector<ProviderOverride> list;
        list.push_back(preferencesObtainerProvider.overrideWithValue(
            [store]() -> QCoro::Task<std::shared_ptr<Preferences>> { co_return store; }));
        list.push_back(secureStoreProvider.overrideWithValue(
            std::shared_ptr<SecureStore>(std::make_shared<MemorySecureStore>())));
        return list;
    }
};

TEST_F(UpdateProvidersFixture, OnlyAnHttpAddressWithAHostBecomesTheVendorHost)
{
    struct Case
    {
        const char* stored;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"   ", ""},
        {"https://api.example.ma", "https://api.example.ma"},
        {"  http://127.0.0.1:8080/ ", "http://127.0.0.1:8080/"},
        {"ftp://files.example.ma", ""},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"not an address", ""},
    };
    for (const Case& c : cases) {
        if (c.stored)
            prefs->setString(QString::fromLatin1(kVendorApiBaseUrlKey),
                             QString::fromLatin1(c.stored));
        else
            prefs->remove(QString::fromLatin1(kVendorApiBaseUrlKey));
        EXPECT_EQ(vendorApiBaseUrl(prefs.get()).toString(), QString::fromLatin1(c.expected))
            << (c.stored ? c.stored : "(none)");
    }
    EXPECT_TRUE(vendorApiBaseUrl(nullptr).isEmpty());
}

TEST_F(UpdateProvidersFixture, TheUpdateStepStartsTheChecksAndAsksNoServerWithoutAHost)
{
    BootSequence steps;
    registerCoreBootSteps(steps);
    const BootStep* updates = nullptr;
    for (const BootStep& step : steps.steps()) {
        if (step.source == QLatin1String("boot/router"))
            updates = &step;
    }
    ASSERT_NE(updates, nullptr);
    EXPECT_EQ(updates->order, 12);

    ProviderContainer container(overrides());
    ASSERT_TRUE(container.read(sharedPreferencesProvider).hasValue());
    EXPECT_EQ(testing::errorOf(updates->run(container)), QString());
    const auto service = container.read(updateServiceProvider);
    EXPECT_TRUE(service->isRunning());
    // No vendor host: the check answers as a network failure without asking anyone.
    EXPECT_EQ(QCoro::waitFor(service->checkForUpdate(true)), UpdateCheckResult::networkError);
    service->stop();
    // The router's session opened the store: it closes before the process may end.
    if (container.exists(databaseProvider))
        QCoro::waitFor(container.read(databaseProvider)->close());
}

} // namespace
} // namespace varnek
