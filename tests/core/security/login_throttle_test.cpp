// The sliding window of failed attempts per key, kept in a real store file, on a clock the
// test moves: its wall time and its monotonic time can be moved apart, and a "restart" is a
// new handle on the same file in what the throttle takes for a new process.
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/schema_creation.h"
#include "core/security/login_throttle.h"
#include "platform/clock.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;

// A clock whose wall time can be set without the monotonic time moving, as when somebody
// changes the computer's date.
class SettableWallClock final : public Clock
{
public:
    QDateTime now() const override { return m_wall; }
    qint64 elapsedMs() const override { return m_elapsedMs; }

    void advanceMs(qint64 ms)
    {
        m_wall = m_wall.addMSecs(ms);
        m_elapsedMs += ms;
    }
    void moveWallBySeconds(qint64 seconds) { m_wall = m_wall.addSecs(seconds); }

private:
    QDateTime m_wall = QDateTime::fromSecsSinceEpoch(1'750'000'000);
    qint64 m_elapsedMs = 5'000;
};

template <class T>
QCoro::Task<> storeResult(QCoro::Task<T> task, std::optional<T>* out)
{
    *out = co_await std::move(task);
}

template <class T>
T result(QCoro::Task<T> task)
{
    std::optional<T> out;
    testing::rethrowFailure(storeResult(std::move(task), &out));
    return *out;
}

class LoginThrottleTest : public ::testing::Test
{
protected:
    ~LoginThrottleTest() override { QCoro::waitFor(db->close()); }

    void fail(const QString& k, int times)
    {
        for (int i = 0; i < times; ++i)
            testing::rethrowFailure(LoginThrottle::recordFailure(db, k));
    }
    bool blocked(const QString& k) { return result(LoginThrottle::isBlocked(db, k)); }
    // The app stops and starts again: a new handle on the same file, another process.
    void restart()
    {
        QCoro::waitFor(db->close());
        LoginThrottle::startNewProcessForTesting();
        db = std::make_shared<AppDatabase>(QStringLiteral("throttle.db"), storeSchemaHooks());
    }

    testing::TempFolders folders;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(QStringLiteral("throttle.db"),
                                                                    storeSchemaHooks());
    SettableWallClock clock;
    ScopedClock scoped{clock};
    const QString key = LoginThrottle::passwordKey(7);
};

TEST_F(LoginThrottleTest, KeysNameTheUserById)
{
    EXPECT_EQ(LoginThrottle::passwordKey(42), QStringLiteral("pwd:42"));
    EXPECT_EQ(LoginThrottle::pinKey(42), QStringLiteral("pin:42"));
}

TEST_F(LoginThrottleTest, TheFifthFailureBlocksAndASuccessClears)
{
    fail(key, 4);
    EXPECT_FALSE(blocked(key));
    fail(key, 1);
    EXPECT_TRUE(blocked(key));
    EXPECT_EQ(result(LoginThrottle::blockedFor(db, key)), std::optional<qint64>(900));
    EXPECT_FALSE(blocked(LoginThrottle::passwordKey(8)));
    testing::rethrowFailure(
        LoginThrottle::succeeded(db, key, LoginThrottle::Try{}, SuccessClears::key));
    EXPECT_FALSE(blocked(key));
}

TEST_F(LoginThrottleTest, TheWindowSlides)
{
    fail(key, 4);
    clock.advanceMs(600'000);
    fail(key, 1);
    EXPECT_TRUE(blocked(key));
    // The first four are exactly 900 s old: they still count.
    clock.advanceMs(300'000);
    EXPECT_TRUE(blocked(key));
    // One second later only the fifth is left; four more failures block again.
    clock.advanceMs(1'000);
    EXPECT_FALSE(blocked(key));
    fail(key, 4);
    EXPECT_TRUE(blocked(key));
    // Until the oldest of the five is more than 900 s old.
    clock.advanceMs(599'000);
    EXPECT_TRUE(blocked(key));
    clock.advanceMs(1'000);
    EXPECT_FALSE(blocked(key));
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
        EXPECT_EQ(result(LoginThrottle::guard(db, unlock, answer(false))).verdict,
                  ThrottleAnswer::Verdict::refused);
    EXPECT_EQ(checks, 5);
    const ThrottleAnswer refused = result(LoginThrottle::guard(db, unlock, answer(true)));
    EXPECT_TRUE(refused.blocked());
    EXPECT_EQ(refused.retryAfterMinutes(), 15);
    EXPECT_EQ(checks, 5);
    clock.advanceMs(901'000);
    EXPECT_TRUE(result(LoginThrottle::guard(db, unlock, answer(true))).accepted());
    EXPECT_EQ(checks, 6);
    fail(unlock, 4);
    EXPECT_FALSE(blocked(unlock));

    // A check that throws counts nothing.
    std::function<QCoro::Task<bool>()> throwing = []() -> QCoro::Task<bool> {
        throw std::runtime_error("store gone");
        co_return false;
    };
    EXPECT_THROW(result(LoginThrottle::guard(db, unlock, throwing)), std::runtime_error);
    EXPECT_FALSE(blocked(unlock));
}

TEST_F(LoginThrottleTest, ASharedKeyKeepsItsFailuresThroughOthersSuccesses)
{
    const QString device = LoginThrottle::kBadgeKey;
    auto answer = [](bool ok) { return [ok]() -> QCoro::Task<bool> { co_return ok; }; };
    for (int round = 0; round < 5; ++round) {
        EXPECT_FALSE(
            result(LoginThrottle::guard(db, device, answer(false), SuccessClears::ownTryOnly))
                .accepted());
        if (round < 4) {
            EXPECT_TRUE(
                result(LoginThrottle::guard(db, device, answer(true), SuccessClears::ownTryOnly))
                    .accepted());
        }
    }
    EXPECT_TRUE(blocked(device));
}

// Parallel checks of one key each take their slot before their secret is checked: no more
// than the limit ever run, however many start together.
TEST_F(LoginThrottleTest, ParallelGuardsOfOneKeyCannotAllPass)
{
    int running = 0;
    int ran = 0;
    std::function<QCoro::Task<bool>()> slowWrong = [&]() -> QCoro::Task<bool> {
        ++running;
        ++ran;
        co_await QCoro::sleepFor(30ms);
        --running;
        co_return false;
    };
    std::vector<QCoro::Task<ThrottleAnswer>> tries;
    for (int i = 0; i < 8; ++i)
        tries.push_back(LoginThrottle::guard(db, key, slowWrong));
    int blockedTries = 0;
    for (auto& t : tries)
        blockedTries += result(std::move(t)).blocked() ? 1 : 0;
    EXPECT_EQ(ran, LoginThrottle::kMaxFailures);
    EXPECT_EQ(blockedTries, 8 - LoginThrottle::kMaxFailures);
    EXPECT_EQ(running, 0);
    EXPECT_TRUE(blocked(key));
}

TEST_F(LoginThrottleTest, TriesOutliveARestart)
{
    fail(key, 3);
    restart();
    EXPECT_FALSE(blocked(key));
    clock.advanceMs(60'000);
    fail(key, 2);
    EXPECT_TRUE(blocked(key));
    restart();
    EXPECT_TRUE(blocked(key));
    // The window still runs from the first failures.
    clock.advanceMs(841'000);
    EXPECT_FALSE(blocked(key));
}

// Somebody moves the computer's date while a key is blocked, with or without a restart in
// between: the block neither lifts at once nor lasts beyond the window.
TEST_F(LoginThrottleTest, MovingTheWallClockNeitherLiftsNorFreezesABlock)
{
    struct Case
    {
        const char* name;
        qint64 wallMoveSeconds;
        bool restartAfterMove;
    };
    const Case cases[] = {
        {"a day forward", 86'400, false},
        {"a day back", -86'400, false},
        {"a year back, then a restart", -365 * 86'400, true},
        {"an hour back, then a restart", -3'600, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString k = LoginThrottle::pinKey(100 + round++);
        fail(k, 5);
        ASSERT_TRUE(blocked(k));
        clock.moveWallBySeconds(c.wallMoveSeconds);
        if (c.restartAfterMove)
            restart();
        EXPECT_TRUE(blocked(k));
        clock.advanceMs(600'000);
        EXPECT_TRUE(blocked(k));
        clock.advanceMs(301'000);
        EXPECT_FALSE(blocked(k));
        clock.moveWallBySeconds(-c.wallMoveSeconds);
    }
}

// A try recorded "in the future" by an earlier run (its clock was ahead) counts as made when
// it is first seen, and no longer than the window from then.
TEST_F(LoginThrottleTest, AnEarlierRunsFutureTriesCountFromWhenTheyAreSeen)
{
    clock.moveWallBySeconds(30 * 86'400);
    fail(key, 5);
    clock.moveWallBySeconds(-30 * 86'400);
    restart();
    EXPECT_TRUE(blocked(key));
    clock.advanceMs(900'000);
    EXPECT_TRUE(blocked(key));
    clock.advanceMs(1'000);
    EXPECT_FALSE(blocked(key));
}

} // namespace
} // namespace varnek
