#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <stdexcept>

#include "core/database/app_database.h"
#include "core/diagnostics/error_log.h"
#include "core/providers/app_providers.h"
#include "core/ui/ui_preferences.h"
#include "features/currency/currency_repository.h"
#include "core/providers/active_store_provider.h"
#include "platform/preferences.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;

// Stands for a log made over a database: only its identity matters here, it is never used.
std::shared_ptr<ErrorLog> logToken()
{
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<ErrorLog>(owner, reinterpret_cast<ErrorLog*>(owner.get()));
}

class AppProvidersTest : public ::testing::Test
{
protected:
    AppProvidersTest() { resetAppPreferencesForTesting(); }
    ~AppProvidersTest() override { resetAppPreferencesForTesting(); }

    // A store over its own file, loaded at once.
    ProviderOverride preferencesNow()
    {
        auto prefs = m_prefs;
        return preferencesObtainerProvider.overrideWithValue(
            [prefs]() -> QCoro::Task<std::shared_ptr<Preferences>> { co_return prefs; });
    }

    bool loaded(ProviderContainer& container)
    {
        return container.read(sharedPreferencesProvider).hasValue();
    }

    testing::TempFolders m_folders;
    QTemporaryDir m_dir;
    std::shared_ptr<Preferences> m_prefs = std::make_shared<Preferences>(
        m_dir.filePath(QStringLiteral("preferences.json")));
};

TEST_F(AppProvidersTest, NotifiersReadTheirKeysOrTheirDefaults)
{
    struct Case
    {
        std::optional<QString> locale;
        std::optional<QString> themeMode;
        std::optional<bool> rail;
        QString expectedLocale;
        ThemeMode expectedMode;
        bool expectedRail;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "en", ThemeMode::system, false},
        {"ar", "dark", true, "ar", ThemeMode::dark, true},
        {"fr", "light", false, "fr", ThemeMode::light, false},
        {"en", "blue", std::nullopt, "en", ThemeMode::system, false},
    };
    for (const Case& c : cases) {
        m_prefs->clear();
        if (c.locale)
            m_prefs->setString(QStringLiteral("locale"), *c.locale);
        if (c.themeMode)
            m_prefs->setString(QStringLiteral("themeMode"), *c.themeMode);
        if (c.rail)
            m_prefs->setBool(QStringLiteral("navRailCollapsed"), *c.rail);
        ProviderContainer container({preferencesNow()});
        ASSERT_TRUE(testing::waitUntil([&] { return loaded(container); }));
        EXPECT_EQ(container.read(localeProvider), c.expectedLocale)
            << c.themeMode.value_or("-").toStdString();
        EXPECT_EQ(container.read(themeModeProvider), c.expectedMode)
            << c.themeMode.value_or("-").toStdString();
        EXPECT_EQ(container.read(navRailCollapsedProvider), c.expectedRail);
    }
}

TEST_F(AppProvidersTest, ChangesPublishAndStore)
{
    ProviderContainer container({preferencesNow()});
    ASSERT_TRUE(testing::waitUntil([&] { return loaded(container); }));
    container.read(localeProvider);

    container.notifier(localeProvider)->setLocale(QStringLiteral("ar_MA"));
    container.notifier(themeModeProvider)->setThemeMode(ThemeMode::dark);
    container.notifier(navRailCollapsedProvider)->toggle();

    EXPECT_EQ(container.read(localeProvider), QStringLiteral("ar"));
    EXPECT_EQ(m_prefs->getString(QStringLiteral("locale")), QStringLiteral("ar"));
    EXPECT_EQ(container.read(themeModeProvider), ThemeMode::dark);
    EXPECT_EQ(m_prefs->getString(QStringLiteral("themeMode")), QStringLiteral("dark"));
    EXPECT_TRUE(container.read(navRailCollapsedProvider));
    EXPECT_EQ(m_prefs->getBool(QStringLiteral("navRailCollapsed")), true);

    container.notifier(themeModeProvider)->setThemeMode(ThemeMode::system);
    EXPECT_EQ(m_prefs->getString(QStringLiteral("themeMode")), QStringLiteral("system"));
    container.notifier(navRailCollapsedProvider)->toggle();
    EXPECT_EQ(m_prefs->getBool(QStringLiteral("navRailCollapsed")), false);
}

TEST_F(AppProvidersTest, NotifiersSitOnThePlaceholderUntilTheStoreLoads)
{
    m_prefs->setString(QStringLiteral("locale"), QStringLiteral("ar"));
    m_prefs->setBool(QStringLiteral("ui_onscreen_keyboard_v1"), true);
    auto prefs = m_prefs;
    ProviderContainer container({preferencesObtainerProvider.overrideWithValue(
        [prefs]() -> QCoro::Task<std::shared_ptr<Preferences>> {
            co_await QCoro::sleepFor(100ms);
            co_return prefs;
        })});

    EXPECT_EQ(container.read(localeProvider), QStringLiteral("en"));
    EXPECT_EQ(container.read(uiPreferencesStoreProvider), nullptr);
    // A change on the placeholder shows at once and is not kept.
    container.notifier(themeModeProvider)->setThemeMode(ThemeMode::light);
    EXPECT_EQ(container.read(themeModeProvider), ThemeMode::light);

    std::vector<QString> seen;
    auto subscription = container.listen(localeProvider,
                                         [&](const QString& code) { seen.push_back(code); });
    ASSERT_TRUE(testing::waitUntil([&] { return loaded(container); }));

    EXPECT_EQ(container.read(localeProvider), QStringLiteral("ar"));
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("ar")});
    EXPECT_EQ(container.read(themeModeProvider), ThemeMode::system);
    EXPECT_FALSE(m_prefs->contains(QStringLiteral("themeMode")));
    // The look-and-feel holders follow the same store.
    EXPECT_EQ(container.read(uiPreferencesStoreProvider), m_prefs);
    EXPECT_TRUE(container.read(onScreenKeyboardEnabledProvider));
}

TEST_F(AppProvidersTest, UnloadableStoreIsLoggedRepairedAndReplaced)
{
    struct Case
    {
        int failures; // how many obtains fail before one succeeds
        bool expectRealStore;
    };
    for (const Case c : {Case{1, true}, Case{5, false}}) {
        resetAppPreferencesForTesting();
        auto attempts = std::make_shared<int>(0);
        auto repairs = std::make_shared<int>(0);
        auto logged = std::make_shared<QStringList>();
        auto prefs = m_prefs;
        ProviderContainer container({
            preferencesObtainerProvider.overrideWithValue(
                [attempts, prefs,
                 failures = c.failures]() -> QCoro::Task<std::shared_ptr<Preferences>> {
                    if (++*attempts <= failures)
                        throw std::runtime_error("FormatException: Unexpected end of input");
                    co_return prefs;
                }),
            preferencesRepairProvider.overrideWithValue([repairs]() -> QCoro::Task<> {
                ++*repairs;
                co_return;
            }),
            rootErrorLoggerProvider.overrideWithValue(
                [logged](const QString& kind, const QString& source, const QString& error,
                         const QString&) {
                    logged->append(kind + QLatin1Char('|') + source + QLatin1Char('|') + error);
                }),
        });
        ASSERT_TRUE(testing::waitUntil([&] { return loaded(container); })) << c.failures;
        const auto state = container.read(sharedPreferencesProvider);
        EXPECT_FALSE(state.hasError());
        EXPECT_EQ(*attempts, 2);
        EXPECT_EQ(*repairs, 1);
        EXPECT_EQ(*logged, QStringList{QStringLiteral("platform|sharedPreferencesProvider/corrupt|"
                                                      "FormatException: Unexpected end of input")});
        const auto store = *state.value;
        ASSERT_TRUE(store);
        if (c.expectRealStore) {
            EXPECT_EQ(store, m_prefs);
        } else {
            // Empty, usable for the run, and the one the whole process now shares.
            EXPECT_NE(store, m_prefs);
            EXPECT_TRUE(store->keys().isEmpty());
            EXPECT_TRUE(store->setString(QStringLiteral("locale"), QStringLiteral("fr")));
            EXPECT_EQ(obtainAppPreferences(), store);
        }
    }
}

TEST_F(AppProvidersTest, StoreSwitchOpensANewDatabaseAndClosesTheOld)
{
    auto installed = std::make_shared<QStringList>();
    auto offline = std::make_shared<QStringList>();
    auto current = std::make_shared<std::shared_ptr<ErrorLog>>();
    ErrorLogHooks logs;
    logs.current = [current] { return *current; };
    logs.installOver = [current, installed](const std::shared_ptr<AppDatabase>& db) {
        installed->append(db->fileName());
        *current = logToken();
        return *current;
    };
    ProviderContainer container({
        errorLogHooksProvider.overrideWithValue(logs),
        offlineImageInitProvider.overrideWithValue(
            [offline](const std::shared_ptr<AppDatabase>& db) { offline->append(db->fileName()); }),
    });

    const auto first = container.read(databaseProvider);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fileName(), QStringLiteral("pos_tarvel.db"));
    const auto firstLog = container.read(errorLogProvider);
    EXPECT_TRUE(firstLog);
    EXPECT_EQ(firstLog, *current);

    // The repositories read through the same handle, over the store's created schema.
    const auto repository = container.read(currencyRepositoryProvider);
    EXPECT_EQ(repository->database(), first.get());
    auto listening = container.listen(
        allCurrenciesStreamProvider, [](const auto&) {}, true);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return !container.read(allCurrenciesStreamProvider).isLoading(); }));
    const auto currencies = container.read(allCurrenciesStreamProvider);
    ASSERT_TRUE(currencies.hasValue()) << currencies.error.toStdString();
    EXPECT_EQ(currencies.value->size(), 20);

    container.notifier(activeStoreDbFileNameProvider)->select(QStringLiteral("store_2.db"));
    const auto second = container.read(databaseProvider);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->fileName(), QStringLiteral("store_2.db"));
    EXPECT_TRUE(testing::waitUntil([&] { return first->isClosed(); }));
    EXPECT_FALSE(second->isClosed());
    EXPECT_EQ(container.read(currencyRepositoryProvider)->database(), second.get());
    EXPECT_EQ(*installed, (QStringList{"pos_tarvel.db", "store_2.db"}));
    EXPECT_EQ(*offline, (QStringList{"pos_tarvel.db", "store_2.db"}));
    // The log made current by the new database is the one the holder gives.
    const auto secondLog = container.read(errorLogProvider);
    EXPECT_NE(secondLog, firstLog);
    EXPECT_EQ(secondLog, *current);

    // A blank choice is the default store again.
    container.notifier(activeStoreDbFileNameProvider)->select(QStringLiteral("  "));
    const auto third = container.read(databaseProvider);
    EXPECT_EQ(third->fileName(), QStringLiteral("pos_tarvel.db"));

    // Nothing may still be closing when the test ends: a worker left running at exit
    // outlives the objects it reports to.
    EXPECT_TRUE(testing::waitUntil([&] { return first->isShutDown() && second->isShutDown(); }));
    QCoro::waitFor(third->close());
}

TEST_F(AppProvidersTest, TheStoreDatabaseGetsTheCurrentErrorLog)
{
    ProviderContainer container;
    const auto db = container.read(databaseProvider);
    ASSERT_TRUE(db);
    const auto log = container.read(errorLogProvider);
    ASSERT_TRUE(log);
    EXPECT_EQ(log, currentErrorLog());
    EXPECT_EQ(log->database(), db.get());

    // Entries filed through the root logger land in that store's table.
    container.read(rootErrorLoggerProvider)(QStringLiteral("app"), QStringLiteral("boot/test"),
                                            QStringLiteral("it broke"), QString());
    QList<AppErrorEntry> rows;
    ASSERT_TRUE(testing::waitUntil([&] {
        rows = QCoro::waitFor(log->recent());
        return !rows.isEmpty();
    }));
    EXPECT_EQ(rows.first().source, QStringLiteral("boot/test"));
    EXPECT_EQ(rows.first().message, QStringLiteral("it broke"));
}

} // namespace
} // namespace varnek
