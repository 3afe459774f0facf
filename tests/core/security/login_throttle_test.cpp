// The sliding window of failed attempts per key, on a clock the test moves.
#include <gtest/gtest.h>

#include "core/security/login_throttle.h"
#include "platform/clock.h"
#include "support/task_result.h"

namespace varnek {
namespace {

class LoginThrottleTest : public ::testing::Test
{
protected:
    LoginThrottleTest() { LoginThrottle::resetForTesting(); }
    ~LoginThrottleTest() override { LoginThrottle::resetForTesting(); }

    void fail(const QString& key, int times)
    {
        for (int i = 0; i < times; ++i)
            LoginThrottle::recordFailure(key);
    }

    FixedClock clock{QDateTime::fromSecsSinceEpoch(1'750'000'000)};
    ScopedClock scoped{clock};
    const QString key = LoginThrottle::passwordKey(QStringLiteral("Salma"));
};

TEST_F(LoginThrottleTest, KeysNameTheUser)
{
    EXPECT_EQ(key, QStringLiteral("pwd:salma"));
    EXPECT_EQ(LoginThrottle::pinKey(42), QStringLiteral("pin:42"));
}

TEST_F(LoginThrottleTest, TheFifthFailureBlocksAndASuccessClears)
{
    fail(key, 4);
    EXPECT_FALSE(LoginThrottle::isBlocked(key));
    fail(key, 1);
    EXPECT_TRUE(LoginThrottle::isBlocked(key));
    EXPECT_FALSE(LoginThrottle::isBlocked(QStringLiteral("pwd:other")));
    LoginThrottle::recordSuccess(key);
    EXPECT_FALSE(LoginThrottle::isBlocked(key));
}

TEST_F(LoginThrottleTest, TheWindowSlides)
{
    fail(key, 4);
    clock.advanceMs(600'000);
    fail(key, 1);
    EXPECT_TRUE(LoginThrottle::isBlocked(key));
    // The first four are exactly 900 s old: they still count.
    clock.advanceMs(300'000);
    EXPECT_TRUE(LoginThrottle::isBlocked(key));
    // One second later only the fifth is left; four more failures block again.
    clock.advanceMs(1'000);
    EXPECT_FALSE(LoginThrottle::isBlocked(key));
    fail(key, 4);
    EXPECT_TRUE(LoginThrottle::isBlocked(key));
    // Until the oldest of the five is more than 900 s old.
    clock.advanceMs(599'000);
    EXPECT_TRUE(LoginThrottle::isBlocked(key));
    clock.advanceMs(1'000);
    EXPECT_FALSE(LoginThrottle::isBlocked(key));
}

TEST_F(LoginThrottleTest, TheGuardRefusesABlockedKeyWithoutCheckingAndRecordsTheOutcome)
{
    int checks = 0;
    auto answer = [&checks](bool ok) {
        return [&checks, ok]() -> QCoro::Task<bool> {
            ++checks;
            co_return ok;
        };
    };
    const QString unlock = LoginThrottle::kFinancialUnlockKey;
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(QCoro::waitFor(LoginThrottle::guard(unlock, answer(false))));
    EXPECT_EQ(checks, 5);
    EXPECT_FALSE(QCoro::waitFor(LoginThrottle::guard(unlock, answer(true))));
    EXPECT_EQ(checks, 5);
    clock.advanceMs(901'000);
    EXPECT_TRUE(QCoro::waitFor(LoginThrottle::guard(unlock, answer(true))));
    EXPECT_EQ(checks, 6);
    fail(unlock, 4);
    EXPECT_FALSE(LoginThrottle::isBlocked(unlock));
}

} // namespace
} // namespace varnek
