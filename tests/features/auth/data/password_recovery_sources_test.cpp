// Where the recovery dialogs read this installation's identifier, key and support contacts.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/providers/app_providers.h"
#include "core/security/master_reset_service.h"
#include "features/auth/data/password_recovery_sources.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

const QString kKey = QStringLiteral(
    "Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx");

class PasswordRecoverySourcesTest : public ::testing::Test
{
protected:
    PasswordRecoverySourcesTest() { resetAppPreferencesForTesting(); }
    ~PasswordRecoverySourcesTest() override
    {
        MasterResetService::clearRecoveryKey();
        container.reset();
        resetAppPreferencesForTesting();
    }

    PasswordRecoverySources loadedSources()
    {
        EXPECT_TRUE(testing::waitUntil(
            [this] { return container->read(sharedPreferencesProvider).hasValue(); }));
        return container->read(passwordRecoverySourcesProvider);
    }

    testing::TempFolders folders;
    QTemporaryDir dir;
    std::shared_ptr<Preferences> prefs = std::make_shared<Preferences>(
        dir.filePath(QStringLiteral("preferences.json")));
    std::shared_ptr<SecureStore> secrets = std::make_shared<MemorySecureStore>();
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(
        std::vector<ProviderOverride>{
            preferencesObtainerProvider.overrideWithValue(
                [p = prefs]() -> QCoro::Task<std::shared_ptr<Preferences>> { co_return p; }),
            secureStoreProvider.overrideWithValue(secrets)});
};

TEST_F(PasswordRecoverySourcesTest, ReadsTheSettingsAndLoadsTheKeyFromTheSecretsStore)
{
    prefs->setString(PasswordRecoverySources::kInstallationIdKey, QStringLiteral("shop-42"));
    prefs->setString(PasswordRecoverySources::kSupportWhatsAppKey, QStringLiteral("+212 600"));
    prefs->setString(PasswordRecoverySources::kSupportEmailKey, QStringLiteral("help@example.com"));
    QCoro::waitFor(secrets->write(PasswordRecoverySources::kRecoveryKeyKey, kKey));

    const PasswordRecoverySources sources = loadedSources();
    EXPECT_EQ(sources.supportWhatsApp, QStringLiteral("+212 600"));
    EXPECT_EQ(sources.supportEmail, QStringLiteral("help@example.com"));
    EXPECT_EQ(QCoro::waitFor(sources.readInstallationId()),
              std::optional<QString>(QStringLiteral("shop-42")));
    EXPECT_TRUE(MasterResetService::hasRecoveryKey());
}

TEST_F(PasswordRecoverySourcesTest, NothingProvisionedMeansNoIdentifierNoKeyAndNoChannels)
{
    ASSERT_TRUE(MasterResetService::setRecoveryKey(kKey)); // left from an earlier read
    QCoro::waitFor(
        secrets->write(PasswordRecoverySources::kRecoveryKeyKey, QStringLiteral("too-short")));

    const PasswordRecoverySources sources = loadedSources();
    EXPECT_TRUE(sources.supportWhatsApp.isEmpty());
    EXPECT_TRUE(sources.supportEmail.isEmpty());
    EXPECT_EQ(QCoro::waitFor(sources.readInstallationId()), std::nullopt);
    EXPECT_FALSE(MasterResetService::hasRecoveryKey());
}

} // namespace
} // namespace varnek
