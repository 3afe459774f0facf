#include "core/auth/auto_lock_service.h"

#include <QPointer>
#include <QStringList>

#include <chrono>
#include <exception>
#include <type_traits>

#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/diagnostics/error_log.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/preferences.h"

namespace varnek {

namespace {

template <class T>
std::shared_ptr<LockValueNotifier<T>> settingFrom(Ref& ref, const QString& key, T fallback)
{
    const std::shared_ptr<Preferences> prefs = loadedPreferencesOrNull(ref);
    if (prefs) {
        if constexpr (std::is_same_v<T, bool>) {
            if (const auto stored = prefs->getBool(key))
                return std::make_shared<LockValueNotifier<T>>(*stored);
        } else if constexpr (std::is_same_v<T, int>) {
            if (const auto stored = prefs->getInt(key))
                return std::make_shared<LockValueNotifier<T>>(static_cast<int>(*stored));
        } else {
            if (const auto stored = prefs->getString(key))
                return std::make_shared<LockValueNotifier<T>>(*stored);
        }
    }
    return std::make_shared<LockValueNotifier<T>>(std::move(fallback));
}

// Whether the account can be locked at all: one with neither PIN nor password could never
// unlock again, so it is left alone.
bool hasSecret(const User& user)
{
    return !user.pinHash.value_or(QString()).trimmed().isEmpty()
           || !user.passwordHash.trimmed().isEmpty();
}

} // namespace

const NotifierProvider<LockValueNotifier<bool>> isLockedProvider(
    QStringLiteral("isLockedProvider"),
    [](Ref&) { return std::make_shared<LockValueNotifier<bool>>(false); });

const NotifierProvider<LockValueNotifier<bool>> lockInactivityEnabledProvider(
    QStringLiteral("lockInactivityEnabledProvider"), [](Ref& ref) {
        return settingFrom(ref, AutoLockKeys::inactivityEnabled,
                           AutoLockDefaults::inactivityEnabled);
    });

const NotifierProvider<LockValueNotifier<int>> autoLockMinutesProvider(
    QStringLiteral("autoLockMinutesProvider"),
    [](Ref& ref) { return settingFrom(ref, AutoLockKeys::minutes, AutoLockDefaults::minutes); });

const NotifierProvider<LockValueNotifier<bool>> lockScheduledEnabledProvider(
    QStringLiteral("lockScheduledEnabledProvider"), [](Ref& ref) {
        return settingFrom(ref, AutoLockKeys::scheduledEnabled, AutoLockDefaults::scheduledEnabled);
    });

const NotifierProvider<LockValueNotifier<QString>> lockScheduledTimeProvider(
    QStringLiteral("lockScheduledTimeProvider"), [](Ref& ref) {
        return settingFrom(ref, AutoLockKeys::scheduledTime, AutoLockDefaults::scheduledTime);
    });

const NotifierProvider<LockValueNotifier<bool>> lockAfterSaleProvider(
    QStringLiteral("lockAfterSaleProvider"), [](Ref& ref) {
        return settingFrom(ref, AutoLockKeys::afterSale, AutoLockDefaults::afterSale);
    });

const NotifierProvider<LockValueNotifier<bool>> lockShowButtonProvider(
    QStringLiteral("lockShowButtonProvider"), [](Ref& ref) {
        return settingFrom(ref, AutoLockKeys::showButton, AutoLockDefaults::showButton);
    });

const Provider<ServiceTimerFactory> autoLockTimersProvider(QStringLiteral("autoLockTimersProvider"),
                                                           [](Ref&) { return qtServiceTimers(); });

std::optional<QDateTime> nextDailyLockAfter(const QDateTime& now, const QString& time)
{
    const QStringList parts = time.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts[0].toInt(&hourOk);
    const int minute = parts[1].toInt(&minuteOk);
    if (!hourOk || !minuteOk)
        return std::nullopt;
    const QDateTime local = now.toLocalTime();
    // Today's date at that hour and minute, rolled over as the calendar does (25:00 is one
    // o'clock tomorrow); a wall-clock time, so a clock change earlier in the day is honoured.
    const qint64 totalMinutes = qint64(hour) * 60 + minute;
    const qint64 days = totalMinutes >= 0 ? totalMinutes / 1440 : -((-totalMinutes + 1439) / 1440);
    const qint64 rest = totalMinutes - days * 1440;
    QDateTime target(local.date().addDays(days), QTime(int(rest / 60), int(rest % 60)));
    if (target <= local)
        target = target.addSecs(24 * 3600);
    return target;
}

AutoLockService::AutoLockService(ProviderContainer& container) : m_container(&container) {}

AutoLockService::~AutoLockService() { dispose(); }

bool AutoLockService::inactivityTimerActive() const
{
    return m_inactivityTimer && m_inactivityTimer->isActive();
}

bool AutoLockService::dailyTimerActive() const { return m_dailyTimer && m_dailyTimer->isActive(); }

void AutoLockService::reset()
{
    m_inactivityTimer.reset();
    if (!m_container->read(lockInactivityEnabledProvider))
        return;
    const int minutes = m_container->read(autoLockMinutesProvider);
    if (minutes <= 0)
        return;
    m_inactivityTimer = m_container->read(autoLockTimersProvider)();
    QPointer<AutoLockService> self(this);
    m_inactivityTimer->start(std::chrono::minutes(minutes), TimerRepeat::Once, [self] {
        if (self)
            self->lockNow();
    });
}

void AutoLockService::rescheduleDailyLock()
{
    m_dailyTimer.reset();
    m_dailyDue.reset();
    if (!m_container->read(lockScheduledEnabledProvider))
        return;
    const QDateTime now = Clock::current().now();
    const std::optional<QDateTime> due = nextDailyLockAfter(
        now, m_container->read(lockScheduledTimeProvider));
    if (!due)
        return;
    m_dailyDue = due;
    m_dailyTimer = m_container->read(autoLockTimersProvider)();
    QPointer<AutoLockService> self(this);
    m_dailyTimer->start(std::chrono::milliseconds(now.msecsTo(*due)), TimerRepeat::Once, [self] {
        if (self)
            self->onDailyTimer();
    });
}

void AutoLockService::onDailyTimer()
{
    lockNow();
    rescheduleDailyLock();
}

void AutoLockService::lockNow() { runDetached(QStringLiteral("AutoLockService/lock"), _lock()); }

QCoro::Task<> AutoLockService::_lock()
{
    const AuthState session = m_container->read(authProvider);
    if (!session.isLoggedIn)
        co_return;
    QPointer<AutoLockService> self(this);
    if (session.username) {
        bool shouldLock = true;
        try {
            const std::shared_ptr<AppDatabase> db = m_container->read(databaseProvider);
            UserQueries users(*db);
            QCoro::Task<std::optional<User>> lookup = users.getUserByUsername(*session.username);
            const std::optional<User> user = co_await std::move(lookup);
            if (user && !hasSecret(*user))
                shouldLock = false;
        } catch (const std::exception& e) {
            // Better a locked till than an open one: the lock screen copes with a missing row.
            logError(QStringLiteral("ui"), QStringLiteral("auto_lock_service.cpp#_lock"),
                     QString::fromUtf8(e.what()));
        }
        if (!self || !shouldLock)
            co_return;
    }
    m_container->notifier(isLockedProvider)->set(true);
}

void AutoLockService::unlock()
{
    m_container->notifier(isLockedProvider)->set(false);
    reset();
}

void AutoLockService::stop()
{
    m_inactivityTimer.reset();
    m_dailyTimer.reset();
    m_dailyDue.reset();
    m_container->notifier(isLockedProvider)->set(false);
}

void AutoLockService::dispose()
{
    m_inactivityTimer.reset();
    m_dailyTimer.reset();
    m_dailyDue.reset();
}

const Provider<std::shared_ptr<AutoLockService>> autoLockServiceProvider(
    QStringLiteral("autoLockServiceProvider"), [](Ref& ref) {
        auto service = std::make_shared<AutoLockService>(ref.container());
        std::weak_ptr<AutoLockService> weak = service;
        ref.onDispose([weak] {
            if (auto s = weak.lock())
                s->dispose();
        });
        return service;
    });

std::shared_ptr<Preferences> AutoLockController::loadedPreferences() const
{
    const auto& loaded = m_container->read(sharedPreferencesProvider);
    return loaded.value ? *loaded.value : nullptr;
}

namespace {

bool writeSetting(Preferences& prefs, const QString& key, bool value)
{
    return prefs.setBool(key, value);
}
bool writeSetting(Preferences& prefs, const QString& key, int value)
{
    return prefs.setInt(key, value);
}
bool writeSetting(Preferences& prefs, const QString& key, const QString& value)
{
    return prefs.setString(key, value);
}

// Writes the setting, then publishes it; false (and nothing published) when the
// preferences have not loaded or refused the write.
template <class T>
bool storeSetting(ProviderContainer& container, const std::shared_ptr<Preferences>& prefs,
                  const QString& key, const NotifierProvider<LockValueNotifier<T>>& holder, T value)
{
    if (!prefs)
        return false;
    if (!writeSetting(*prefs, key, value)) {
        logError(QStringLiteral("ui"), QStringLiteral("auto_lock_service.cpp#AutoLockController"),
                 QStringLiteral("The setting %1 could not be stored").arg(key));
        return false;
    }
    container.notifier(holder)->set(std::move(value));
    return true;
}

} // namespace

void AutoLockController::setInactivityEnabled(bool enabled)
{
    if (storeSetting(*m_container, loadedPreferences(), AutoLockKeys::inactivityEnabled,
                     lockInactivityEnabledProvider, enabled))
        m_container->read(autoLockServiceProvider)->reset();
}

void AutoLockController::setMinutes(int minutes)
{
    if (storeSetting(*m_container, loadedPreferences(), AutoLockKeys::minutes,
                     autoLockMinutesProvider, minutes))
        m_container->read(autoLockServiceProvider)->reset();
}

void AutoLockController::setScheduledEnabled(bool enabled)
{
    if (storeSetting(*m_container, loadedPreferences(), AutoLockKeys::scheduledEnabled,
                     lockScheduledEnabledProvider, enabled))
        m_container->read(autoLockServiceProvider)->rescheduleDailyLock();
}

void AutoLockController::setScheduledTime(const QString& time)
{
    if (storeSetting(*m_container, loadedPreferences(), AutoLockKeys::scheduledTime,
                     lockScheduledTimeProvider, time))
        m_container->read(autoLockServiceProvider)->rescheduleDailyLock();
}

void AutoLockController::setAfterSale(bool enabled)
{
    storeSetting(*m_container, loadedPreferences(), AutoLockKeys::afterSale, lockAfterSaleProvider,
                 enabled);
}

void AutoLockController::setShowButton(bool show)
{
    storeSetting(*m_container, loadedPreferences(), AutoLockKeys::showButton,
                 lockShowButtonProvider, show);
}

const Provider<std::shared_ptr<AutoLockController>> autoLockControllerProvider(
    QStringLiteral("autoLockControllerProvider"),
    [](Ref& ref) { return std::make_shared<AutoLockController>(ref.container()); });

} // namespace varnek
