// The PIN entry without a window: what typing does, the checks it runs one at a time, and
// what a refusal leaves behind, with its timers stepped by hand.
#include <gtest/gtest.h>

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include "shared/widgets/pin_entry/pin_entry_state.h"
#include "support/manual_timers.h"
#include "support/wait.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;

// A check that answers when the test says so; it records what it was asked.
class PendingCheck
{
public:
    PinCheck check()
    {
        return [this](QString secret) -> QCoro::Task<PinVerdict> {
            asked.push_back(secret);
            promise = std::make_unique<QPromise<PinVerdict>>();
            promise->start();
            return [](QFuture<PinVerdict> answer) -> QCoro::Task<PinVerdict> {
                const PinVerdict verdict = co_await answer;
                co_return verdict;
            }(promise->future());
        };
    }
    void answer(PinVerdict verdict)
    {
        promise->addResult(std::move(verdict));
        promise->finish();
    }

    std::vector<QString> asked;
    std::unique_ptr<QPromise<PinVerdict>> promise;
};

class PinEntryStateTest : public ::testing::Test
{
protected:
    std::unique_ptr<PinEntryState> make(std::chrono::milliseconds autoSubmit = 0ms)
    {
        PinEntryOptions options;
        options.autoSubmitDelay = autoSubmit;
        options.joltDuration = 400ms;
        options.checkPin = pins.check();
        options.checkBadge = badges.check();
        options.timers = timers.factory();
        auto entry = std::make_unique<PinEntryState>(std::move(options));
        QObject::connect(entry.get(), &PinEntryState::accepted, [this] { ++accepted; });
        return entry;
    }
    void type(PinEntryState& entry, const QString& digits)
    {
        for (const QChar c : digits)
            entry.appendDigit(c.digitValue());
    }

    PendingCheck pins;
    PendingCheck badges;
    testing::ManualTimers timers;
    int accepted = 0;
};

TEST_F(PinEntryStateTest, TheSixthDigitSubmitsAndNothingIsTypedWhileTheCheckRuns)
{
    auto entry = make();
    type(*entry, QStringLiteral("123"));
    EXPECT_FALSE(entry->canSubmit());
    type(*entry, QStringLiteral("45"));
    EXPECT_TRUE(entry->canSubmit());
    EXPECT_FALSE(entry->state().busy);
    type(*entry, QStringLiteral("6"));
    EXPECT_TRUE(entry->state().busy);
    ASSERT_EQ(pins.asked, std::vector<QString>{QStringLiteral("123456")});

    // Busy: no seventh digit, no erasing, no second check of any kind.
    type(*entry, QStringLiteral("7"));
    entry->backspace();
    EXPECT_EQ(entry->state().digits, QStringLiteral("123456"));
    EXPECT_FALSE(QCoro::waitFor(entry->submitBadge(QStringLiteral("CARD-1"))));
    EXPECT_TRUE(badges.asked.empty());

    pins.answer(PinRefusal{QStringLiteral("Wrong PIN")});
    ASSERT_TRUE(testing::waitUntil([&] { return !entry->state().busy; }));
    EXPECT_EQ(entry->state().error, QStringLiteral("Wrong PIN"));
    EXPECT_EQ(entry->state().attempts, 1);
    EXPECT_EQ(accepted, 0);
}

TEST_F(PinEntryStateTest, TheLastDigitWaitsForTheAutoSubmitPause)
{
    auto entry = make(120ms);
    type(*entry, QStringLiteral("246810"));
    timers.advance(119ms);
    EXPECT_TRUE(pins.asked.empty());
    timers.advance(1ms);
    EXPECT_EQ(pins.asked, std::vector<QString>{QStringLiteral("246810")});
    EXPECT_TRUE(entry->state().busy);
}

TEST_F(PinEntryStateTest, ARefusalDoesWhatItAsks)
{
    struct Case
    {
        const char* name;
        PinJolt jolt;
        PinDigitsAfterRefusal digits;
        bool shaking;
        const char* left;
    };
    const Case cases[] = {
        {"wrong PIN", PinJolt::yes, PinDigitsAfterRefusal::clear, true, ""},
        {"unknown badge over typed digits", PinJolt::yes, PinDigitsAfterRefusal::keep, true, "12"},
        {"wrong password", PinJolt::no, PinDigitsAfterRefusal::keep, false, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = make();
        type(*entry, QStringLiteral("12"));
        bool done = false;
        bool ok = true;
        auto run = [&]() -> QCoro::Task<> {
            PinRefusal refusal{QStringLiteral("No"), c.jolt, c.digits};
            QCoro::Task<bool> checking = entry->check(
                [refusal]() -> QCoro::Task<PinVerdict> { co_return refusal; });
            ok = co_await std::move(checking);
            done = true;
        };
        QCoro::waitFor(run());
        ASSERT_TRUE(done);
        EXPECT_FALSE(ok);
        EXPECT_EQ(entry->state().digits, QString::fromLatin1(c.left));
        EXPECT_EQ(entry->state().shaking, c.shaking);
        EXPECT_EQ(entry->state().error, QStringLiteral("No"));
        // The jolt ends by itself; the refusal stays until the next digit.
        timers.advance(400ms);
        EXPECT_FALSE(entry->state().shaking);
        EXPECT_TRUE(entry->state().error.has_value());
        type(*entry, QStringLiteral("3"));
        EXPECT_FALSE(entry->state().error.has_value());
    }
}

TEST_F(PinEntryStateTest, AnAcceptedCheckReportsAndStaysBusy)
{
    auto entry = make();
    type(*entry, QStringLiteral("4821"));
    bool ok = false;
    auto run = [&]() -> QCoro::Task<> {
        QCoro::Task<bool> submitting = entry->submit();
        ok = co_await std::move(submitting);
    };
    auto task = run();
    pins.answer(std::nullopt);
    QCoro::waitFor(std::move(task));
    EXPECT_TRUE(ok);
    EXPECT_EQ(accepted, 1);
    // The page that asked goes away; until then nothing more is typed or checked.
    EXPECT_TRUE(entry->state().busy);
    type(*entry, QStringLiteral("1"));
    EXPECT_EQ(entry->state().digits, QStringLiteral("4821"));
}

TEST_F(PinEntryStateTest, ShortBadgeCodesAreNeverCheckedAndLongOnesAreAsGiven)
{
    auto entry = make();
    EXPECT_FALSE(QCoro::waitFor(entry->submitBadge(QStringLiteral("  ab  "))));
    EXPECT_TRUE(badges.asked.empty());
    EXPECT_FALSE(entry->state().busy);

    auto task = entry->submitBadge(QStringLiteral(" K7Q2 "));
    EXPECT_EQ(badges.asked, std::vector<QString>{QStringLiteral(" K7Q2 ")});
    badges.answer(std::nullopt);
    EXPECT_TRUE(QCoro::waitFor(std::move(task)));
}

TEST_F(PinEntryStateTest, AStoppedEntryIgnoresALateAnswer)
{
    auto entry = make();
    type(*entry, QStringLiteral("1111"));
    auto task = entry->submit();
    entry->stop();
    pins.answer(PinRefusal{QStringLiteral("Wrong PIN")});
    QCoro::waitFor(std::move(task));
    EXPECT_FALSE(entry->state().error.has_value());
    EXPECT_FALSE(entry->state().shaking);
    EXPECT_EQ(timers.activeCount(), 0);
    type(*entry, QStringLiteral("2"));
    EXPECT_EQ(entry->state().digits, QStringLiteral("1111"));
}

} // namespace
} // namespace varnek
