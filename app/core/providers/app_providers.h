#pragma once

// The root state holders every subsystem reads: the preferences store, the active store's
// database, the error log, the language, the theme mode and the collapsed state of the
// navigation rail. Each is built the first time something reads it; the three notifiers
// watch the preferences holder and are rebuilt over the real store once it has loaded.
//
// What other parts of the shell own (the error log, the preferences repair, the offline
// picture download, the automatic-writes audit) comes in through the hook providers
// below; each defaults to the real owner, and tests override them.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "core/database/repairs/dedupe_repairs.h"
#include "core/database/store_open_failure.h"
#include "platform/async_providers.h"
#include "platform/provider_container.h"

namespace varnek {

class AppDatabase;
class ErrorLog;
class Preferences;
class SecureStore;

// ---- The process-wide preferences store ----

// Obtains the process's preferences store: the file in the support folder, read once and
// shared, or the empty in-memory store after a switch. Throws when it cannot be had.
std::shared_ptr<Preferences> obtainAppPreferences();
// Replaces the store for the rest of the run by an empty one whose writes are not kept
// after the run ends (the repair's last resort when the file cannot be loaded).
std::shared_ptr<Preferences> switchAppPreferencesToEmptyInMemory();
// Forgets the shared store so the next obtain reads the file again (tests only).
void resetAppPreferencesForTesting();

// ---- Hooks of neighbouring parts ----

// Obtains the preferences store; the task fails when the store cannot be loaded.
// Default: obtainAppPreferences.
using PreferencesObtainer = std::function<QCoro::Task<std::shared_ptr<Preferences>>()>;
extern const Provider<PreferencesObtainer> preferencesObtainerProvider;

// The preferences repair: backs up and resets the file and switches the store to an empty
// in-memory one. Never fails. Default: PreferencesSanitizer::repairNow, then the switch.
using PreferencesRepair = std::function<QCoro::Task<>()>;
extern const Provider<PreferencesRepair> preferencesRepairProvider;

// The error log's entry point: kind, source, error text, stack text. Never throws.
// Default: logError.
using RootErrorLogger = std::function<void(const QString& kind, const QString& source,
                                           const QString& error, const QString& stack)>;
extern const Provider<RootErrorLogger> rootErrorLoggerProvider;

// The error log's hooks: the current log, if any, and making a new log over a database
// the current one. Default: currentErrorLog, and a new ErrorLog made current.
struct ErrorLogHooks
{
    std::function<std::shared_ptr<ErrorLog>()> current;
    std::function<std::shared_ptr<ErrorLog>(const std::shared_ptr<AppDatabase>&)> installOver;
};
extern const Provider<ErrorLogHooks> errorLogHooksProvider;

// Hands a freshly opened store database to the offline picture download. Default:
// OfflineImageService::instance().init.
using OfflineImageInit = std::function<void(const std::shared_ptr<AppDatabase>&)>;
extern const Provider<OfflineImageInit> offlineImageInitProvider;

// What the opening of a store file is handed: hooks of the automatic-writes audit (those
// left empty are bound to the audit's own table on the opening connection) and the
// owner's answers to merge questions.
struct StoreOpenHooks
{
    open_time::OpenTimeOptions audit;
    OwnerAnswerLookup ownerAnswers;
};
extern const Provider<StoreOpenHooks> storeOpenHooksProvider;

// ---- Root state holders ----

// The preferences store: loading, then the store (never a failure: a store that cannot
// be loaded is repaired and replaced by an empty in-memory one).
extern const FutureProvider<std::shared_ptr<Preferences>> sharedPreferencesProvider;

// The preferences the notifiers are built over: the loaded store, or null while it is
// not available. Null stands for the placeholder store: reads give nothing, writes are
// not kept.
std::shared_ptr<Preferences> loadedPreferencesOrNull(Ref& ref);

// The active store's database; rebuilt (the old handle closed) when the store changes.
extern const Provider<std::shared_ptr<AppDatabase>> databaseProvider;

// Whether the active store's file opens: waits for its opening and says what went wrong.
// Never a failure itself; a problem of `none` means the store is open.
extern const FutureProvider<StoreOpenFailure> storeOpeningProvider;

// The secrets store of the installation (the desktop's keychain or the owner-only file),
// one per process so that no two objects write the same file; the holder below hands it
// out and tests override the holder with a MemorySecureStore.
std::shared_ptr<SecureStore> appSecureStore();
extern const Provider<std::shared_ptr<SecureStore>> secureStoreProvider;

// The current error log over the active store's database; null until the error log is
// plugged in.
extern const Provider<std::shared_ptr<ErrorLog>> errorLogProvider;

// The UI language, as its canonical code ("ar", "fr", "en", ...).
class LocaleNotifier final : public Notifier<QString>
{
public:
    static inline const QString kKey = QStringLiteral("locale");
    explicit LocaleNotifier(std::shared_ptr<Preferences> prefs);
    // Publishes first, then stores the canonical language code.
    void setLocale(const QString& locale);

private:
    std::shared_ptr<Preferences> m_prefs;
};

enum class ThemeMode { light, dark, system };

// "light", "dark" or "system".
QString themeModeName(ThemeMode mode);
// "light" and "dark" name their modes; anything else is the system's.
ThemeMode themeModeFromName(const QString& name);

class ThemeModeNotifier final : public Notifier<ThemeMode>
{
public:
    static inline const QString kKey = QStringLiteral("themeMode");
    explicit ThemeModeNotifier(std::shared_ptr<Preferences> prefs);
    void setThemeMode(ThemeMode mode);

private:
    std::shared_ptr<Preferences> m_prefs;
};

class NavRailCollapsedNotifier final : public Notifier<bool>
{
public:
    static inline const QString kKey = QStringLiteral("navRailCollapsed");
    explicit NavRailCollapsedNotifier(std::shared_ptr<Preferences> prefs);
    void toggle();

private:
    std::shared_ptr<Preferences> m_prefs;
};

extern const NotifierProvider<LocaleNotifier> localeProvider;
extern const NotifierProvider<ThemeModeNotifier> themeModeProvider;
extern const NotifierProvider<NavRailCollapsedNotifier> navRailCollapsedProvider;

} // namespace varnek
