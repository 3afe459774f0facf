#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include "core/auth/auto_lock_service.h"
#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/providers/app_providers.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "support/auto_lock_fixture.h"
#include "support/manual_timers.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;

QDateTime localAt(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

TEST(AutoLockServiceDailyTime, NextLockFollowsTheWallClock)
{
    struct Case
    {
        const char* name;
        QDateTime now;
        QString time;
        std::optional<QDateTime> due;
    };
    const QDateTime evening = localAt(2026, 5, 4, 21, 30);
    const std::vector<Case> cases{
        {"later today", evening, QStringLiteral("22:00"), localAt(2026, 5, 4, 22, 0)},
        {"already past: tomorrow", evening, QStringLiteral("08:15"), localAt(2026, 5, 5, 8, 15)},
        {"this very minute: tomorrow", evening, QStringLiteral("21:30"),
         localAt(2026, 5, 5, 21, 30)},
        {"across midnight", localAt(2026, 5, 4, 23, 50), QStringLiteral("00:10"),
         localAt(2026, 5, 5, 0, 10)},
        {"hour 25 rolls into tomorrow", evening, QStringLiteral("25:00"),
         localAt(2026, 5, 5, 1, 0)},
        {"single digits", evening, QStringLiteral("9:5"), localAt(2026, 5, 5, 9, 5)},
        {"seconds are refused", evening, QStringLiteral("22:00:00"), std::nullopt},
        {"bare hour is refused", evening, QStringLiteral("22"), std::nullopt},
        {"empty is refused", evening, QString(), std::nullopt},
        {"letters are refused", evening, QStringLiteral("ab:cd"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextDailyLockAfter(c.now, c.time), c.due);
    }
}

class AutoLockServiceTest : public testing::AutoLockFixture
{};

TEST_F(AutoLockServiceTest, SettingsReadTheStoreAndFollowItsHolder)
{
    ProviderContainer& c = container();
    waitForPreferences();
    // A new installation: the defaults.
    EXPECT_FALSE(c.read(lockInactivityEnabledProvider));
    EXPECT_EQ(c.read(autoLockMinutesProvider), 0);
    EXPECT_FALSE(c.read(lockScheduledEnabledProvider));
    EXPECT_EQ(c.read(lockScheduledTimeProvider), QStringLiteral("22:00"));
    EXPECT_FALSE(c.read(lockAfterSaleProvider));
    EXPECT_TRUE(c.read(lockShowButtonProvider));
    EXPECT_FALSE(c.read(isLockedProvider));

    prefs().setBool(QStringLiteral("poslock_inactivity_enabled"), true);
    prefs().setInt(QStringLiteral("auto_lock_minutes"), 7);
    prefs().setString(QStringLiteral("poslock_scheduled_time"), QStringLiteral("06:45"));
    prefs().setBool(QStringLiteral("poslock_show_button"), false);
    // A value of another type reads as the default.
    prefs().setString(QStringLiteral("poslock_after_sale"), QStringLiteral("yes"));
    c.invalidate(sharedPreferencesProvider);
    waitForPreferences();
    EXPECT_TRUE(c.read(lockInactivityEnabledProvider));
    EXPECT_EQ(c.read(autoLockMinutesProvider), 7);
    EXPECT_EQ(c.read(lockScheduledTimeProvider), QStringLiteral("06:45"));
    EXPECT_FALSE(c.read(lockShowButtonProvider));
    EXPECT_FALSE(c.read(lockAfterSaleProvider));
}

TEST_F(AutoLockServiceTest, ControllerDoesNothingBeforeThePreferencesLoad)
{
    // The loader never answers: the preferences stay unloaded.
    ProviderContainer& c = container(testing::PreferencesState::neverLoaded);
    EXPECT_TRUE(c.read(lockShowButtonProvider));
    EXPECT_EQ(c.read(lockScheduledTimeProvider), QStringLiteral("22:00"));
    const auto controller = c.read(autoLockControllerProvider);
    controller->setInactivityEnabled(true);
    controller->setMinutes(3);
    controller->setShowButton(false);
    EXPECT_FALSE(c.read(lockInactivityEnabledProvider));
    EXPECT_EQ(c.read(autoLockMinutesProvider), 0);
    EXPECT_TRUE(c.read(lockShowButtonProvider));
    EXPECT_FALSE(c.read(autoLockServiceProvider)->inactivityTimerActive());
    EXPECT_FALSE(prefs().contains(QStringLiteral("auto_lock_minutes")));
}

TEST_F(AutoLockServiceTest, ControllerStoresPublishesAndArms)
{
    ProviderContainer& c = container();
    waitForPreferences();
    const auto controller = c.read(autoLockControllerProvider);
    const auto service = c.read(autoLockServiceProvider);

    controller->setInactivityEnabled(true);
    EXPECT_EQ(prefs().getBool(QStringLiteral("poslock_inactivity_enabled")), true);
    // On, but no minutes yet: no timer.
    EXPECT_FALSE(service->inactivityTimerActive());
    controller->setMinutes(5);
    EXPECT_EQ(prefs().getInt(QStringLiteral("auto_lock_minutes")), 5);
    EXPECT_EQ(c.read(autoLockMinutesProvider), 5);
    EXPECT_TRUE(service->inactivityTimerActive());

    controller->setScheduledTime(QStringLiteral("23:00"));
    EXPECT_EQ(prefs().getString(QStringLiteral("poslock_scheduled_time")), QStringLiteral("23:00"));
    EXPECT_FALSE(service->dailyTimerActive());
    controller->setScheduledEnabled(true);
    EXPECT_TRUE(service->dailyTimerActive());
    EXPECT_EQ(service->dailyLockDue(), QDateTime(clock().now().toLocalTime().date(), QTime(23, 0)));

    controller->setAfterSale(true);
    controller->setShowButton(false);
    EXPECT_EQ(prefs().getBool(QStringLiteral("poslock_after_sale")), true);
    EXPECT_EQ(prefs().getBool(QStringLiteral("poslock_show_button")), false);
    EXPECT_TRUE(c.read(lockAfterSaleProvider));
    EXPECT_FALSE(c.read(lockShowButtonProvider));
}

TEST_F(AutoLockServiceTest, InactivityLocksAfterTheMinutesAndOnlyOnce)
{
    ProviderContainer& c = container();
    waitForPreferences();
    signInWithPassword();
    c.read(autoLockControllerProvider)->setInactivityEnabled(true);
    c.read(autoLockControllerProvider)->setMinutes(3);

    pass(3min - 1s);
    EXPECT_FALSE(c.read(isLockedProvider));
    // Activity restarts the wait.
    c.read(autoLockServiceProvider)->reset();
    pass(2min);
    EXPECT_FALSE(c.read(isLockedProvider));
    pass(1min);
    ASSERT_TRUE(testing::waitUntil([&] { return c.read(isLockedProvider); }));
    EXPECT_FALSE(c.read(autoLockServiceProvider)->inactivityTimerActive());

    // Unlocking restarts it.
    c.read(autoLockServiceProvider)->unlock();
    EXPECT_FALSE(c.read(isLockedProvider));
    EXPECT_TRUE(c.read(autoLockServiceProvider)->inactivityTimerActive());
}

TEST_F(AutoLockServiceTest, NoInactivityTimerWithoutMinutes)
{
    ProviderContainer& c = container();
    prefs().setBool(QStringLiteral("poslock_inactivity_enabled"), true);
    waitForPreferences();
    signInWithPassword();
    c.read(autoLockServiceProvider)->reset();
    EXPECT_FALSE(c.read(autoLockServiceProvider)->inactivityTimerActive());
    pass(24h);
    testing::pumpEvents(20);
    EXPECT_FALSE(c.read(isLockedProvider));
}

TEST_F(AutoLockServiceTest, DailyLockFiresAndPlansTheNextDay)
{
    clock().set(localAt(2026, 5, 4, 23, 0));
    ProviderContainer& c = container();
    prefs().setBool(QStringLiteral("poslock_scheduled_enabled"), true);
    prefs().setString(QStringLiteral("poslock_scheduled_time"), QStringLiteral("00:30"));
    waitForPreferences();
    signInWithPassword();
    const auto service = c.read(autoLockServiceProvider);
    service->rescheduleDailyLock();
    ASSERT_EQ(service->dailyLockDue(), localAt(2026, 5, 5, 0, 30));

    pass(90min);
    ASSERT_TRUE(testing::waitUntil([&] { return c.read(isLockedProvider); }));
    EXPECT_EQ(service->dailyLockDue(), localAt(2026, 5, 6, 0, 30));
    EXPECT_TRUE(service->dailyTimerActive());
}

TEST_F(AutoLockServiceTest, DailyLockAcrossAClockChangeComesBackToTheSetTime)
{
    // The first clock change of 2026 in this zone, wherever it falls.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QTimeZone::OffsetData change = zone.nextTransition(
        QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    ASSERT_TRUE(change.atUtc.isValid()) << "the test zone has no clock change";
    const QDateTime changeLocal = change.atUtc.toLocalTime();
    const QDate dayBefore = changeLocal.date().addDays(-1);
    // Planned for 22:00 the day before the change, fired, then planned 24 hours on.
    clock().set(QDateTime(dayBefore, QTime(21, 0)));
    ProviderContainer& c = container();
    prefs().setBool(QStringLiteral("poslock_scheduled_enabled"), true);
    waitForPreferences();
    const auto service = c.read(autoLockServiceProvider);
    service->rescheduleDailyLock();
    ASSERT_EQ(service->dailyLockDue(), QDateTime(dayBefore, QTime(22, 0)));
    pass(1h);
    const QDateTime next = *service->dailyLockDue();
    EXPECT_EQ(QDateTime(dayBefore, QTime(22, 0)).secsTo(next), 24 * 3600);
    const QTime shown = next.toLocalTime().time();
    EXPECT_NE(shown, QTime(22, 0)) << "a clock change shifts the 24 hours";
    pass(std::chrono::seconds(clock().now().secsTo(next)));
    if (shown < QTime(22, 0)) {
        // Early by the clock: the set time of that day is still ahead.
        EXPECT_EQ(service->dailyLockDue(), QDateTime(next.toLocalTime().date(), QTime(22, 0)));
    }
    EXPECT_TRUE(service->dailyTimerActive());
}

TEST_F(AutoLockServiceTest, LockDecisionFollowsTheSessionAndTheSecrets)
{
    ProviderContainer& c = container();
    waitForPreferences();
    const auto service = c.read(autoLockServiceProvider);

    // Nobody logged in: nothing.
    testing::rethrowFailure(service->_lock());
    EXPECT_FALSE(c.read(isLockedProvider));

    // An account with neither PIN nor password is never locked.
    signInWithoutSecret();
    testing::rethrowFailure(service->_lock());
    EXPECT_FALSE(c.read(isLockedProvider));

    signInWithPin();
    testing::rethrowFailure(service->_lock());
    EXPECT_TRUE(c.read(isLockedProvider));
    // Locking again changes nothing; stop clears both timers and the lock.
    testing::rethrowFailure(service->_lock());
    EXPECT_TRUE(c.read(isLockedProvider));
    service->stop();
    EXPECT_FALSE(c.read(isLockedProvider));
    EXPECT_FALSE(service->inactivityTimerActive());
    EXPECT_FALSE(service->dailyTimerActive());

    // The user's row cannot be read: better locked than open.
    signInWithoutSecret();
    QCoro::waitFor(c.read(databaseProvider)->close());
    testing::rethrowFailure(service->_lock());
    EXPECT_TRUE(c.read(isLockedProvider));
}

} // namespace
} // namespace varnek
