#pragma once

// When the till locks itself over the logged-in user's work: after a while without touch,
// mouse or keys, once a day at a set local time, and on demand (the cash register's lock
// button and its after-sale lock). Locking never logs anyone out and never changes the
// page; it only raises the lock state, which the lock screen covers the app for.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/services/service_timer.h"
#include "platform/provider_container.h"

namespace varnek {

class Preferences;

namespace AutoLockKeys {
inline const QString inactivityEnabled = QStringLiteral("poslock_inactivity_enabled");
// Older than the others, hence no "poslock_" in front.
inline const QString minutes = QStringLiteral("auto_lock_minutes");
inline const QString scheduledEnabled = QStringLiteral("poslock_scheduled_enabled");
inline const QString scheduledTime = QStringLiteral("poslock_scheduled_time");
inline const QString afterSale = QStringLiteral("poslock_after_sale");
inline const QString showButton = QStringLiteral("poslock_show_button");
} // namespace AutoLockKeys

namespace AutoLockDefaults {
inline constexpr bool inactivityEnabled = false;
inline constexpr int minutes = 0;
inline constexpr bool scheduledEnabled = false;
inline const QString scheduledTime = QStringLiteral("22:00");
inline constexpr bool afterSale = false;
inline constexpr bool showButton = true;
} // namespace AutoLockDefaults

// One lock setting, or the lock state itself: a plain value that its owner replaces.
template <class T>
class LockValueNotifier : public Notifier<T>
{
public:
    explicit LockValueNotifier(T initial) : Notifier<T>(std::move(initial)) {}
    void set(T value) { this->setState(std::move(value)); }
};

// True while the lock screen covers the app; false at start and never stored.
extern const NotifierProvider<LockValueNotifier<bool>> isLockedProvider;

// The settings, each read from the preferences once they have loaded (the default while
// they are not, or lack the key) and read again whenever the preferences holder changes.
extern const NotifierProvider<LockValueNotifier<bool>> lockInactivityEnabledProvider;
extern const NotifierProvider<LockValueNotifier<int>> autoLockMinutesProvider;
extern const NotifierProvider<LockValueNotifier<bool>> lockScheduledEnabledProvider;
extern const NotifierProvider<LockValueNotifier<QString>> lockScheduledTimeProvider;
extern const NotifierProvider<LockValueNotifier<bool>> lockAfterSaleProvider;
extern const NotifierProvider<LockValueNotifier<bool>> lockShowButtonProvider;

// The timers the service runs on: QTimer in the app, manual ones in tests.
extern const Provider<ServiceTimerFactory> autoLockTimersProvider;

// When the daily lock falls next after `now`: today at `time` ("HH:MM", local), or 24 hours
// after that when it is not strictly ahead. Nothing for a text that is not two integers
// joined by ":". Out-of-range values roll over the way calendar arithmetic does.
std::optional<QDateTime> nextDailyLockAfter(const QDateTime& now, const QString& time);

class AutoLockService : public QObject
{
    Q_OBJECT
public:
    explicit AutoLockService(ProviderContainer& container);
    ~AutoLockService() override;

    // Restarts the inactivity timer from the current settings.
    void reset();
    // Plans the daily timer again from the current settings.
    void rescheduleDailyLock();
    // Locks now, unless nobody is logged in or the user has neither PIN nor password.
    // Callers do not wait for it.
    void lockNow();
    // The lock screen opened: the lock state goes and the inactivity timer restarts.
    void unlock();
    // Before the lock screen logs the user out: both timers stop and the lock state goes.
    void stop();
    // Both timers stop; run when the state container lets the service go.
    void dispose();

    bool inactivityTimerActive() const;
    bool dailyTimerActive() const;
    // When the running daily timer fires; nothing when none runs.
    std::optional<QDateTime> dailyLockDue() const { return m_dailyDue; }

    // The lock decision; public so that tests and lockNow can wait for it.
    QCoro::Task<> _lock();

private:
    void onDailyTimer();

    ProviderContainer* m_container;
    std::unique_ptr<ServiceTimer> m_inactivityTimer;
    std::unique_ptr<ServiceTimer> m_dailyTimer;
    std::optional<QDateTime> m_dailyDue;
};

extern const Provider<std::shared_ptr<AutoLockService>> autoLockServiceProvider;

// Stores each lock setting, publishes it, then re-arms the timers it drives. Every setter
// does nothing at all while the preferences have not loaded, and stops before the
// published value when the store refuses the write, so the page never shows a setting
// that is not kept.
class AutoLockController
{
public:
    explicit AutoLockController(ProviderContainer& container) : m_container(&container) {}

    void setInactivityEnabled(bool enabled);
    void setMinutes(int minutes);
    void setScheduledEnabled(bool enabled);
    void setScheduledTime(const QString& time);
    void setAfterSale(bool enabled);
    void setShowButton(bool show);

private:
    std::shared_ptr<Preferences> loadedPreferences() const;

    ProviderContainer* m_container;
};

extern const Provider<std::shared_ptr<AutoLockController>> autoLockControllerProvider;

} // namespace varnek
