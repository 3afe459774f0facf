// The lock screen's decisions without a window: a reader's keys told from a person's by
// their timing on a pinned clock, which check a code goes to, and when the screen unlocks
// or ends the session. The app's services are stand-ins that answer at once.
#include <gtest/gtest.h>

#include "features/auth/lock_screen_state.h"

#include "platform/clock.h"
#include "shared/widgets/pin_entry/pin_entry_state.h"
#include "support/manual_timers.h"
#include "support/wait.h"
#include <QSet>

namespace varnek {
namespace {

using namespace std::chrono_literals;

// How the stand-ins write down a check: "pin:4821 counted".
QString tried(const char* what, const QString& secret, const QString& how)
{
    return QString::fromLatin1(what) + QLatin1Char(':') + secret + QLatin1Char(' ') + how;
}
QString how(SecretTry t)
{
    return t == SecretTry::counted ? QStringLiteral("counted") : QStringLiteral("elsewhere");
}
QString how(BadgeTry t)
{
    switch (t) {
    case BadgeTry::counted: return QStringLiteral("counted");
    case BadgeTry::unlessBlocked: return QStringLiteral("unless-blocked");
    case BadgeTry::heldByCaller: return QStringLiteral("held");
    }
    return {};
}

ThrottleAnswer answered(bool blocked, bool ok)
{
    ThrottleAnswer a;
    if (blocked) {
        a.verdict = ThrottleAnswer::Verdict::blocked;
        a.retryAfterSeconds = 550; // 10 minutes, rounded up
    } else if (ok) {
        a.verdict = ThrottleAnswer::Verdict::accepted;
    }
    return a;
}

class LockScreenStateTest : public ::testing::Test
{
protected:
    // The locked user opens with PIN 4821 or password "own-pass"; badge "BADGE-1" opens too.
    // A counter named in `blocked` ("pin", "password", "scan") refuses as blocked.
    std::unique_ptr<LockScreenState> make(const QString& loginMode = QStringLiteral("pin"))
    {
        User user;
        user.username = QStringLiteral("youssef");
        user.loginMode = loginMode;
        user.pinHash = QStringLiteral("pin-hash");
        user.passwordHash = QStringLiteral("password-hash");
        LockScreenServices s;
        s.loadUser = [user]() -> QCoro::Task<std::optional<User>> { co_return user; };
        s.checkPin = [this](User, QString secret, SecretTry t) -> QCoro::Task<ThrottleAnswer> {
            checks.push_back(tried("pin", secret, how(t)));
            co_return answered(blocked.contains(QStringLiteral("pin")),
                               secret == QLatin1String("4821"));
        };
        s.checkPassword = [this](User, QString secret, SecretTry t) -> QCoro::Task<ThrottleAnswer> {
            checks.push_back(tried("password", secret, how(t)));
            co_return answered(blocked.contains(QStringLiteral("password")),
                               secret == QLatin1String("own-pass"));
        };
        s.loginWithBadge = [this](QString code, BadgeTry t) -> QCoro::Task<bool> {
            checks.push_back(tried("badge", code, how(t)));
            co_return code == QLatin1String("BADGE-1");
        };
        s.scanTry =
            [this](std::function<QCoro::Task<bool>()> attempt) -> QCoro::Task<ThrottleAnswer> {
            ++scans;
            if (blocked.contains(QStringLiteral("scan")))
                co_return answered(true, false);
            QCoro::Task<bool> running = attempt();
            const bool ok = co_await std::move(running);
            co_return answered(false, ok);
        };
        s.unlock = [this] { ++unlocks; };
        s.endSession = [this] { ++sessionsEnded; };
        s.timers = timers.factory();
        s.clock = &clock;
        auto state = std::make_unique<LockScreenState>(std::move(s));
        QCoro::waitFor(state->load());
        return state;
    }
    // Keys with `gapMs` between them on the pinned clock.
    void type(LockScreenState& state, const QString& keys, qint64 gapMs)
    {
        for (const QChar c : keys) {
            clock.advanceMs(gapMs);
            state.keyPressed(LockKey::character, QString(c));
        }
    }
    bool enter(LockScreenState& state) { return state.keyPressed(LockKey::enter, QString()); }

    FixedClock clock{QDateTime(QDate(2026, 5, 4), QTime(9, 0))};
    testing::ManualTimers timers;
    std::vector<QString> checks;
    QSet<QString> blocked;
    int scans = 0;
    int unlocks = 0;
    int sessionsEnded = 0;
};

TEST_F(LockScreenStateTest, TheRowGivesTheMode)
{
    EXPECT_EQ(make()->state().mode, LockUnlockMode::pin);
    EXPECT_EQ(make(QStringLiteral("password"))->state().mode, LockUnlockMode::password);
    EXPECT_TRUE(make()->state().userLoaded);
}

TEST_F(LockScreenStateTest, KeyTimingTellsAReaderFromAPerson)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, qint64>> bursts; // keys and the gap before each
        const char* pin;
        const char* buffer;
        bool fast;
    };
    const Case cases[] = {
        {"slow digits are the PIN", {{"4821", 800}}, "4821", "1", false},
        {"quick digits are both", {{"4821", 100}}, "4821", "4821", false},
        {"a burst empties the PIN", {{"7", 800}, {"3920", 20}}, "", "73920", true},
        {"a pause starts a new code", {{"ab", 30}, {"K", 701}}, "", "K", false},
        {"a letter joins the code only", {{"a1", 100}}, "1", "a1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = make();
        for (const auto& [keys, gap] : c.bursts)
            type(*state, QString::fromLatin1(keys), gap);
        EXPECT_EQ(state->entry().state().digits, QString::fromLatin1(c.pin));
        EXPECT_EQ(state->state().scanBuffer, QString::fromLatin1(c.buffer));
        EXPECT_EQ(state->state().fastTyping, c.fast);
        // The buffer lets go by itself after 900 ms.
        timers.advance(900ms);
        EXPECT_TRUE(state->state().scanBuffer.isEmpty());
        EXPECT_FALSE(state->state().fastTyping);
    }
}

TEST_F(LockScreenStateTest, EnterSendsACodeToTheBadgeThenTheOwnSecrets)
{
    struct Case
    {
        const char* name;
        const char* keys;
        qint64 gap;
        std::vector<QString> checks;
        bool unlocked;
    };
    // One try of the scan counter each; the locked user's own secrets are only looked at,
    // never counted, so a product barcode does not wear down the user's PIN.
    const Case cases[] = {
        {"a bound badge", "BADGE-1", 20, {QStringLiteral("badge:BADGE-1 held")}, true},
        {"the PIN typed quickly",
         "4821",
         40,
         {QStringLiteral("badge:4821 held"), QStringLiteral("pin:4821 elsewhere")},
         true},
        {"an unknown code",
         "3920",
         20,
         {QStringLiteral("badge:3920 held"), QStringLiteral("pin:3920 elsewhere"),
          QStringLiteral("password:3920 elsewhere")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        checks.clear();
        unlocks = 0;
        scans = 0;
        auto state = make();
        type(*state, QString::fromLatin1(c.keys), c.gap);
        EXPECT_TRUE(enter(*state));
        ASSERT_TRUE(testing::waitUntil([&] { return !state->entry().state().busy || unlocks; }));
        EXPECT_EQ(checks, c.checks);
        EXPECT_EQ(scans, 1);
        EXPECT_EQ(unlocks, c.unlocked ? 1 : 0);
        if (!c.unlocked) {
            EXPECT_EQ(state->entry().state().error,
                      QStringLiteral("Unrecognized NFC badge or barcode"));
            EXPECT_TRUE(state->entry().state().shaking);
            timers.advance(400ms);
            EXPECT_FALSE(state->entry().state().shaking);
        }
    }
}

TEST_F(LockScreenStateTest, AWrongPinIsNeverTriedAsABadgeOrPassword)
{
    auto state = make();
    type(*state, QStringLiteral("0000"), 800);
    // Enter after the buffer let go: the PIN, not a code.
    timers.advance(900ms);
    EXPECT_TRUE(enter(*state));
    ASSERT_TRUE(testing::waitUntil([&] { return !state->entry().state().busy; }));
    EXPECT_EQ(checks, std::vector<QString>{QStringLiteral("pin:0000 counted")});
    EXPECT_EQ(state->entry().state().error, QStringLiteral("Wrong PIN"));
    EXPECT_TRUE(state->entry().state().digits.isEmpty());
    // Too short a PIN and no code: Enter is passed on.
    type(*state, QStringLiteral("12"), 800);
    timers.advance(900ms);
    EXPECT_FALSE(enter(*state));
    EXPECT_EQ(unlocks, 0);
}

TEST_F(LockScreenStateTest, ThePasswordTriesTheOwnPasswordThenABadge)
{
    auto state = make(QStringLiteral("password"));
    // Keys belong to the field in this mode.
    EXPECT_FALSE(state->keyPressed(LockKey::character, QStringLiteral("1")));
    int refused = 0;
    QObject::connect(state.get(), &LockScreenState::passwordRefused, [&] { ++refused; });

    state->submitPassword(QStringLiteral("not-it"));
    ASSERT_TRUE(testing::waitUntil([&] { return refused == 1; }));
    // The wrong password counted against the user; the badge counter is only looked at, so
    // a few typos do not block every badge of the device.
    EXPECT_EQ(checks, (std::vector<QString>{QStringLiteral("password:not-it counted"),
                                            QStringLiteral("badge:not-it unless-blocked")}));
    EXPECT_EQ(state->entry().state().error, QStringLiteral("Wrong password or badge"));
    EXPECT_FALSE(state->entry().state().shaking);

    state->submitPassword(QString());
    EXPECT_FALSE(state->entry().state().busy);
    state->submitPassword(QStringLiteral("own-pass"));
    ASSERT_TRUE(testing::waitUntil([&] { return unlocks == 1; }));
    EXPECT_EQ(refused, 1);
}

// A blocked counter says so, with the minutes left, instead of calling the secret wrong.
TEST_F(LockScreenStateTest, ABlockedCheckSaysForHowLong)
{
    struct Case
    {
        const char* name;
        const char* blockedCounter;
        QString mode;
        std::function<void(LockScreenState&)> act;
        std::vector<QString> checks;
        QString error;
    };
    const QString tooMany = QStringLiteral("Too many tries. Try again in 10 min.");
    const Case cases[] = {
        {"the PIN pad",
         "pin",
         QStringLiteral("pin"),
         [](LockScreenState& s) {
             for (int d : {4, 8, 2, 1})
                 s.enterDigit(d);
             s.submitPin();
         },
         {QStringLiteral("pin:4821 counted")},
         tooMany},
        {"a scan",
         "scan",
         QStringLiteral("pin"),
         [](LockScreenState& s) { s.badgeDialogCode(QStringLiteral("BADGE-1")); },
         {},
         tooMany},
        // The user's own key is blocked: the try goes to the badge counter instead, which
        // still lets another user's badge in.
        {"the password field",
         "password",
         QStringLiteral("password"),
         [](LockScreenState& s) { s.submitPassword(QStringLiteral("own-pass")); },
         {QStringLiteral("password:own-pass counted"), QStringLiteral("badge:own-pass counted")},
         tooMany},
        {"a wrong password",
         "scan",
         QStringLiteral("password"),
         [](LockScreenState& s) { s.submitPassword(QStringLiteral("not-it")); },
         {QStringLiteral("password:not-it counted"), QStringLiteral("badge:not-it unless-blocked")},
         QStringLiteral("Wrong password or badge")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        checks.clear();
        blocked = {QString::fromLatin1(c.blockedCounter)};
        auto state = make(c.mode);
        c.act(*state);
        ASSERT_TRUE(testing::waitUntil([&] { return state->entry().state().error.has_value(); }));
        EXPECT_EQ(checks, c.checks);
        EXPECT_EQ(*state->entry().state().error, c.error);
        EXPECT_EQ(unlocks, 0);
    }
}

TEST_F(LockScreenStateTest, TheBadgeDialogTakesTheKeysAndItsCodeIsABadge)
{
    auto state = make();
    ASSERT_TRUE(state->openBadgeDialog());
    EXPECT_FALSE(state->openBadgeDialog());
    EXPECT_FALSE(state->keyPressed(LockKey::character, QStringLiteral("4")));
    EXPECT_TRUE(state->entry().state().digits.isEmpty());
    state->badgeDialogCode(QStringLiteral("BADGE-1"));
    EXPECT_FALSE(state->state().badgeDialogShown);
    ASSERT_TRUE(testing::waitUntil([&] { return unlocks == 1; }));
}

TEST_F(LockScreenStateTest, LeavingEndsTheSessionButNotOnceDismissed)
{
    auto state = make(QStringLiteral("password"));
    EXPECT_TRUE(state->canLogout());
    state->switchUser();
    EXPECT_EQ(sessionsEnded, 1);
    state->logout();
    EXPECT_EQ(sessionsEnded, 2);

    state->dismiss();
    EXPECT_FALSE(state->canLogout());
    state->switchUser();
    state->submitPassword(QStringLiteral("own-pass"));
    testing::pumpEvents(20);
    EXPECT_EQ(sessionsEnded, 2);
    EXPECT_EQ(unlocks, 0);
    EXPECT_FALSE(state->openBadgeDialog());
}

} // namespace
} // namespace varnek
