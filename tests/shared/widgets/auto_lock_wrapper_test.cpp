#include <gtest/gtest.h>

#include <QTest>

#include "core/auth/auto_lock_service.h"
#include "shared/widgets/auto_lock_wrapper.h"
#include "core/providers/auth_provider.h"
#include "platform/preferences.h"
#include "support/auto_lock_fixture.h"
#include "support/wait.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;

class AutoLockWrapperTest : public testing::AutoLockFixture
{
protected:
    ~AutoLockWrapperTest() override { delete m_wrapper; }

    // A page that takes no keys itself, inside the wrapper, shown; the lock after one
    // minute without activity.
    void open()
    {
        prefs().setBool(QStringLiteral("poslock_inactivity_enabled"), true);
        prefs().setInt(QStringLiteral("auto_lock_minutes"), 1);
        prefs().setBool(QStringLiteral("poslock_scheduled_enabled"), true);
        waitForPreferences();
        m_page = new QWidget;
        m_page->setFocusPolicy(Qt::StrongFocus);
        m_wrapper = new AutoLockWrapper(container(), m_page);
        m_wrapper->resize(400, 300);
        m_wrapper->show();
        // The first frame starts both timers.
        ASSERT_TRUE(
            testing::waitUntil([&] { return container().exists(autoLockServiceProvider); }));
    }
    bool locked() { return container().read(isLockedProvider); }
    AutoLockService& service() { return *container().read(autoLockServiceProvider); }

    QWidget* m_page = nullptr;
    AutoLockWrapper* m_wrapper = nullptr;
};

TEST_F(AutoLockWrapperTest, PressesAndUntakenKeysPutTheLockOff)
{
    open();
    EXPECT_FALSE(m_wrapper->watching());
    EXPECT_TRUE(service().inactivityTimerActive());
    EXPECT_TRUE(service().dailyTimerActive());
    signInWithPassword();
    EXPECT_TRUE(m_wrapper->watching());

    pass(50s);
    QTest::mouseClick(m_page, Qt::LeftButton);
    pass(50s);
    QTest::keyClick(m_page, Qt::Key_A);
    pass(50s);
    testing::pumpEvents(10);
    EXPECT_FALSE(locked());
    pass(11s);
    ASSERT_TRUE(testing::waitUntil([&] { return locked(); }));

    // Logged out: no listeners any more.
    container().notifier(authProvider)->logout();
    EXPECT_FALSE(m_wrapper->watching());
}

TEST_F(AutoLockWrapperTest, ChangedScheduleSettingsPlanTheDailyLockAgain)
{
    open();
    signInWithPassword();
    ASSERT_EQ(service().dailyLockDue(), QDateTime(clock().now().date(), QTime(22, 0)));
    // Stored behind the controller's back, then published: the wrapper re-plans.
    prefs().setString(QStringLiteral("poslock_scheduled_time"), QStringLiteral("13:30"));
    container().notifier(lockScheduledTimeProvider)->set(QStringLiteral("13:30"));
    EXPECT_EQ(service().dailyLockDue(), QDateTime(clock().now().date(), QTime(13, 30)));
    container().notifier(lockScheduledEnabledProvider)->set(false);
    EXPECT_FALSE(service().dailyTimerActive());
}

} // namespace
} // namespace varnek
