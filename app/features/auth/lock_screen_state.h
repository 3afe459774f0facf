#pragma once

// What the lock screen knows and decides, apart from how it looks: how the locked user
// opens it (PIN, password or nothing), the keys of a badge reader told apart from a person
// typing a PIN, the checks of the locked user's secrets under the login throttle, a badge
// or another user's credentials, and when to unlock or end the session. No widget here:
// tested without a window, with time stepped on a pinned clock and manual timers.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/database/tables/users_table.h"
#include "core/providers/auth_provider.h"
#include "core/security/login_throttle.h"
#include "core/security/user_secret_check.h"
#include "core/services/service_timer.h"
#include "shared/widgets/pin_entry/pin_entry_state.h"

namespace varnek {

class Clock;
class ProviderContainer;

enum class LockUnlockMode { password, pin, noCredential };

// The mode a users row asks for; no row (or one still loading) asks for the password.
LockUnlockMode lockUnlockModeFor(const std::optional<User>& user);

// What the lock screen asks of the rest of the app.
struct LockScreenServices
{
    // The locked user's row, read again for every check; none when it cannot be read.
    std::function<QCoro::Task<std::optional<User>>()> loadUser;
    // The user's own secrets under the login throttle.
    std::function<QCoro::Task<ThrottleAnswer>(User, QString, SecretTry)> checkPassword;
    std::function<QCoro::Task<ThrottleAnswer>(User, QString, SecretTry)> checkPin;
    // A badge, or another user's "name:password": true once that user is logged in.
    std::function<QCoro::Task<bool>(QString, BadgeTry)> loginWithBadge;
    // One scanned code as one try of the device's badge counter: refused as blocked
    // without running `attempt` while the counter is blocked.
    std::function<QCoro::Task<ThrottleAnswer>(std::function<QCoro::Task<bool>()> attempt)> scanTry;
    std::function<void()> unlock;
    // Logs out and keeps the shop's daily closing lock planned.
    std::function<void()> endSession;
    ServiceTimerFactory timers;
    // The clock keys are timed on; the current clock when none.
    Clock* clock = nullptr;

    // The app's own: the session holder, the store and the lock service of `container`.
    static LockScreenServices of(ProviderContainer& container);
};

struct LockScreen
{
    LockUnlockMode mode = LockUnlockMode::password;
    bool userLoaded = false;
    // What a badge reader has typed so far; Enter submits it.
    QString scanBuffer;
    // Keys came faster than a person types: they are a reader's, not PIN digits.
    bool fastTyping = false;
    bool badgeDialogShown = false;

    bool operator==(const LockScreen&) const = default;
};

enum class LockKey { enter, erase, character };

class LockScreenState final : public QObject
{
    Q_OBJECT
public:
    // A pause longer than this starts a new code; keys closer than kFastKeyMs are a reader's.
    static constexpr qint64 kScanPauseMs = 700;
    static constexpr qint64 kFastKeyMs = 65;
    static constexpr int kBufferClearMs = 900;
    static constexpr int kShakeMs = 400;

    explicit LockScreenState(LockScreenServices services, QObject* parent = nullptr);
    ~LockScreenState() override;

    const LockScreen& state() const { return m_state; }
    // The PIN, busy, refusal and jolt shared by every check of the screen.
    PinEntryState& entry() const { return *m_entry; }

    // Reads the locked user's row and takes its mode.
    QCoro::Task<> load();

    // A key the screen received; true when it was the screen's (PIN and no-secret modes).
    bool keyPressed(LockKey key, const QString& text);
    void enterDigit(int digit);
    void backspace();
    void submitPin();
    void submitPassword(QString text);
    void submitBadge(QString code);
    // The account has no secret: nothing to check.
    void unlockWithoutSecret();

    // True when the badge dialog may open now; it is then counted as shown.
    bool openBadgeDialog();
    void closeBadgeDialog();
    // The dialog read a code: it closes and the code is checked as a badge.
    void badgeDialogCode(QString code);

    void switchUser();
    // Logout asks first; nothing while a check runs.
    bool canLogout() const;
    void logout();

    // The screen is done: checks still running change nothing any more.
    void dismiss();
    bool dismissed() const { return m_gone; }

Q_SIGNALS:
    void changed();
    // A password or badge typed in the field was refused: the field empties.
    void passwordRefused();

private:
    enum class LockedSecret { password, pin, either };
    // None when the row has no such secret to check (nothing was counted).
    QCoro::Task<std::optional<ThrottleAnswer>> matchesLockedUser(QString secret, LockedSecret kind,
                                                                 SecretTry how);
    QCoro::Task<PinVerdict> pinVerdict(QString pin);
    QCoro::Task<PinVerdict> passwordVerdict(QString text);
    QCoro::Task<PinVerdict> scanVerdict(QString code);
    QCoro::Task<bool> badgeOrOwnSecret(QString code);
    QCoro::Task<> checkPassword(QString text);
    void update(LockScreen next);
    void clearScanBuffer();
    void unlockNow();
    Clock& clock() const;

    LockScreenServices m_services;
    LockScreen m_state;
    bool m_gone = false;
    std::optional<qint64> m_lastKeyMs;
    std::unique_ptr<ServiceTimer> m_bufferTimer;
    PinEntryState* m_entry;
};

} // namespace varnek
