#include "core/providers/app_providers.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

#include "core/database/app_database.h"
#include "core/diagnostics/auto_writes.h"
#include "core/diagnostics/error_log.h"
#include "core/diagnostics/prefs_sanitizer.h"
#include "core/providers/active_store_provider.h"
#include "core/services/offline_image_service.h"
#include "platform/detached_task.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"

namespace varnek {

namespace {

// One store for the whole process, so every holder and service sees the same values.
std::shared_ptr<Preferences>& sharedStore()
{
    static std::shared_ptr<Preferences> store;
    return store;
}

QCoro::Task<std::shared_ptr<Preferences>> obtainNow() { co_return obtainAppPreferences(); }

QCoro::Task<std::shared_ptr<Preferences>> loadPreferences(PreferencesObtainer obtain,
                                                          PreferencesRepair repair,
                                                          RootErrorLogger log)
{
    QString error;
    try {
        auto first = obtain();
        co_return co_await std::move(first);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // A damaged file that the start-up repair did not catch: repair it now and go on
    // with whatever store the repair leaves.
    qDebug().noquote() << "⚠️ [Prefs] the preferences store failed to load:" << error;
    if (log)
        log(QStringLiteral("platform"), QStringLiteral("sharedPreferencesProvider/corrupt"), error,
            QString());
    if (repair) {
        auto repaired = repair();
        co_await std::move(repaired);
    }
    try {
        auto second = obtain();
        co_return co_await std::move(second);
    } catch (const std::exception& e) {
        qDebug().noquote() << "⚠️ [Prefs] still unreadable after the repair:" << e.what();
    }
    co_return switchAppPreferencesToEmptyInMemory();
}

QCoro::Task<> closeDatabase(std::shared_ptr<AppDatabase> db)
{
    // The holder's copy keeps the handle alive until its last statement has finished.
    auto closing = db->close();
    co_await std::move(closing);
}

// The file is backed up and rewritten from what still reads in it; this run goes on with
// an empty store whose changes are not kept, and the next start reads the repaired file.
QCoro::Task<> repairPreferences()
{
    PreferencesSanitizer::repairNow();
    switchAppPreferencesToEmptyInMemory();
    co_return;
}

QString canonicalLanguageCode(const QString& locale)
{
    static const QRegularExpression separator(QStringLiteral("[_-]"));
    return locale.trimmed().section(separator, 0, 0).toLower();
}

QString initialLocale(const std::shared_ptr<Preferences>& prefs)
{
    if (prefs) {
        if (auto stored = prefs->getString(LocaleNotifier::kKey))
            return *stored;
    }
    return QStringLiteral("en");
}

ThemeMode initialThemeMode(const std::shared_ptr<Preferences>& prefs)
{
    if (prefs) {
        if (auto stored = prefs->getString(ThemeModeNotifier::kKey))
            return themeModeFromName(*stored);
    }
    return ThemeMode::system;
}

bool initialRailCollapsed(const std::shared_ptr<Preferences>& prefs)
{
    if (prefs) {
        if (auto stored = prefs->getBool(NavRailCollapsedNotifier::kKey))
            return *stored;
    }
    return false;
}

} // namespace

std::shared_ptr<Preferences> obtainAppPreferences()
{
    auto& store = sharedStore();
    if (!store)
        store = std::make_shared<Preferences>();
    return store;
}

std::shared_ptr<Preferences> switchAppPreferencesToEmptyInMemory()
{
    // A file in a folder that disappears with the process: the run keeps its changes,
    // the next start reads the real file again.
    static QTemporaryDir folder;
    static int generation = 0;
    auto& store = sharedStore();
    store = std::make_shared<Preferences>(
        folder.filePath(QStringLiteral("preferences-%1.json").arg(++generation)));
    return store;
}

void resetAppPreferencesForTesting() { sharedStore().reset(); }

const Provider<PreferencesObtainer> preferencesObtainerProvider(
    QStringLiteral("preferencesObtainerProvider"),
    [](Ref&) { return PreferencesObtainer(&obtainNow); });

const Provider<PreferencesRepair> preferencesRepairProvider(
    QStringLiteral("preferencesRepairProvider"),
    [](Ref&) { return PreferencesRepair(&repairPreferences); });

const Provider<RootErrorLogger> rootErrorLoggerProvider(
    QStringLiteral("rootErrorLoggerProvider"), [](Ref&) {
        return RootErrorLogger([](const QString& kind, const QString& source, const QString& error,
                                  const QString& stack) {
            logError(kind, source, error,
                     stack.isEmpty() ? std::optional<QString>() : std::optional<QString>(stack));
        });
    });

const Provider<ErrorLogHooks> errorLogHooksProvider(
    QStringLiteral("errorLogHooksProvider"), [](Ref&) {
        ErrorLogHooks hooks;
        hooks.current = [] { return currentErrorLog(); };
        hooks.installOver =
            [](const std::shared_ptr<AppDatabase>& db) -> std::shared_ptr<ErrorLog> {
            if (!db)
                return nullptr;
            auto log = std::make_shared<ErrorLog>(*db);
            setCurrentErrorLog(log);
            return log;
        };
        return hooks;
    });

const Provider<OfflineImageInit> offlineImageInitProvider(
    QStringLiteral("offlineImageInitProvider"), [](Ref&) {
        return OfflineImageInit([](const std::shared_ptr<AppDatabase>& db) {
            // The download keeps a plain pointer to its store: the handle stays alive (closed
            // after a switch, so its late statements fail cleanly) until the next one replaces it.
            static std::shared_ptr<AppDatabase> held;
            OfflineImageService::instance().init(db.get());
            held = db;
        });
    });

const Provider<StoreOpenHooks> storeOpenHooksProvider(QStringLiteral("storeOpenHooksProvider"),
                                                      [](Ref&) { return StoreOpenHooks{}; });

const FutureProvider<std::shared_ptr<Preferences>> sharedPreferencesProvider(
    QStringLiteral("sharedPreferencesProvider"), [](Ref& ref) {
        return loadPreferences(ref.read(preferencesObtainerProvider),
                               ref.read(preferencesRepairProvider),
                               ref.read(rootErrorLoggerProvider));
    });

std::shared_ptr<Preferences> loadedPreferencesOrNull(Ref& ref)
{
    const auto& loaded = ref.watch(sharedPreferencesProvider);
    return loaded.value ? *loaded.value : nullptr;
}

const Provider<std::shared_ptr<AppDatabase>> databaseProvider(
    QStringLiteral("databaseProvider"), [](Ref& ref) {
        const QString fileName = ref.watch(activeStoreDbFileNameProvider);
        const StoreOpenHooks open = ref.read(storeOpenHooksProvider);
        // The opening records what it corrects into the store's automatic-writes audit.
        auto db = std::make_shared<AppDatabase>(
            fileName, auditedStoreSchemaHooks(open.ownerAnswers, open.audit));
        // From here on failures are written into this store's log.
        if (const ErrorLogHooks logs = ref.read(errorLogHooksProvider); logs.installOver)
            logs.installOver(db);
        if (const OfflineImageInit offline = ref.read(offlineImageInitProvider))
            offline(db);
        ref.onDispose(
            [db] { runDetached(QStringLiteral("databaseProvider/close"), closeDatabase(db)); });
        return db;
    });

namespace {

QCoro::Task<StoreOpenFailure> checkStoreOpens(std::shared_ptr<AppDatabase> db)
{
    std::exception_ptr error;
    try {
        auto opening = db->opened();
        co_await std::move(opening);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return StoreOpenFailure{};
    QString path = db->fileName();
    try {
        path = db->path();
    } catch (...) {
        // The folder itself is what failed; the name is all there is to show.
    }
    co_return describeStoreOpenFailure(path, error);
}

} // namespace

const FutureProvider<StoreOpenFailure> storeOpeningProvider(QStringLiteral("storeOpeningProvider"),
                                                            [](Ref& ref) {
                                                                return checkStoreOpens(
                                                                    ref.watch(databaseProvider));
                                                            });

std::shared_ptr<SecureStore> appSecureStore()
{
    static const std::shared_ptr<SecureStore> store(SecureStore::createDefault());
    return store;
}

const Provider<std::shared_ptr<SecureStore>> secureStoreProvider(
    QStringLiteral("secureStoreProvider"), [](Ref&) { return appSecureStore(); });

const Provider<std::shared_ptr<ErrorLog>> errorLogProvider(
    QStringLiteral("errorLogProvider"), [](Ref& ref) {
        const auto db = ref.watch(databaseProvider);
        const ErrorLogHooks logs = ref.read(errorLogHooksProvider);
        if (logs.current) {
            if (auto current = logs.current())
                return current;
        }
        return logs.installOver ? logs.installOver(db) : std::shared_ptr<ErrorLog>();
    });

LocaleNotifier::LocaleNotifier(std::shared_ptr<Preferences> prefs)
    : Notifier<QString>(initialLocale(prefs)), m_prefs(std::move(prefs))
{}

void LocaleNotifier::setLocale(const QString& locale)
{
    const QString code = canonicalLanguageCode(locale);
    setState(code);
    // Shown at once; kept only when the real store is there and takes it.
    if (m_prefs && !m_prefs->setString(kKey, code))
        reportRefusedPreference(QStringLiteral("locale"), kKey);
}

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    case ThemeMode::system: break;
    }
    return QStringLiteral("system");
}

ThemeMode themeModeFromName(const QString& name)
{
    if (name == QLatin1String("light"))
        return ThemeMode::light;
    if (name == QLatin1String("dark"))
        return ThemeMode::dark;
    return ThemeMode::system;
}

ThemeModeNotifier::ThemeModeNotifier(std::shared_ptr<Preferences> prefs)
    : Notifier<ThemeMode>(initialThemeMode(prefs)), m_prefs(std::move(prefs))
{}

void ThemeModeNotifier::setThemeMode(ThemeMode mode)
{
    setState(mode);
    if (m_prefs && !m_prefs->setString(kKey, themeModeName(mode)))
        reportRefusedPreference(QStringLiteral("themeMode"), kKey);
}

NavRailCollapsedNotifier::NavRailCollapsedNotifier(std::shared_ptr<Preferences> prefs)
    : Notifier<bool>(initialRailCollapsed(prefs)), m_prefs(std::move(prefs))
{}

void NavRailCollapsedNotifier::toggle()
{
    const bool next = !state();
    setState(next);
    if (m_prefs && !m_prefs->setBool(kKey, next))
        reportRefusedPreference(QStringLiteral("navRailCollapsed"), kKey);
}

const NotifierProvider<LocaleNotifier> localeProvider(QStringLiteral("localeProvider"),
                                                      [](Ref& ref) {
                                                          return std::make_shared<LocaleNotifier>(
                                                              loadedPreferencesOrNull(ref));
                                                      });

const NotifierProvider<ThemeModeNotifier> themeModeProvider(
    QStringLiteral("themeModeProvider"),
    [](Ref& ref) { return std::make_shared<ThemeModeNotifier>(loadedPreferencesOrNull(ref)); });

const NotifierProvider<NavRailCollapsedNotifier> navRailCollapsedProvider(
    QStringLiteral("navRailCollapsedProvider"), [](Ref& ref) {
        return std::make_shared<NavRailCollapsedNotifier>(loadedPreferencesOrNull(ref));
    });

} // namespace varnek
