#include "features/auth/lock_screen_state.h"

#include <QPointer>

#include <exception>

#include "core/auth/auto_lock_service.h"
#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/diagnostics/error_log.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/security/user_secret_check.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/provider_container.h"
#include "shared/widgets/pin_entry/pin_entry_state.h"

namespace varnek {

namespace {

bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

QCoro::Task<std::optional<User>> reloadLockedUser(ProviderContainer* container)
{
    const AuthState session = container->read(authProvider);
    if (!session.username)
        co_return std::nullopt;
    try {
        const std::shared_ptr<AppDatabase> db = container->read(databaseProvider);
        UserQueries users(*db);
        QCoro::Task<std::optional<User>> lookup = users.getUserByUsername(*session.username);
        std::optional<User> user = co_await std::move(lookup);
        co_return user;
    } catch (const std::exception& e) {
        // Without the row only the badge and other users' credentials can open the screen.
        logError(QStringLiteral("ui"), QStringLiteral("lock_overlay.cpp#reloadUser"),
                 QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

} // namespace

LockUnlockMode lockUnlockModeFor(const std::optional<User>& user)
{
    if (!user)
        return LockUnlockMode::password;
    const bool hasPin = !blank(user->pinHash);
    if (user->loginMode == QLatin1String("pin") && hasPin)
        return LockUnlockMode::pin;
    if (!hasPin && user->passwordHash.trimmed().isEmpty())
        return LockUnlockMode::noCredential;
    return LockUnlockMode::password;
}

LockScreenServices LockScreenServices::of(ProviderContainer& container)
{
    ProviderContainer* c = &container;
    LockScreenServices s;
    s.loadUser = [c] { return reloadLockedUser(c); };
    s.checkPassword = [c](User user, QString secret, SecretTry how) {
        return checkUserPassword(c->read(databaseProvider), std::move(user), std::move(secret),
                                 how);
    };
    s.checkPin = [c](User user, QString secret, SecretTry how) {
        return checkUserPin(c->read(databaseProvider), std::move(user), std::move(secret), how);
    };
    s.loginWithBadge = [c](QString code, BadgeTry how) {
        return c->notifier(authProvider)->loginWithBadge(std::move(code), how);
    };
    s.scanTry = [c](std::function<QCoro::Task<bool>()> attempt) {
        return LoginThrottle::guard(c->read(databaseProvider), LoginThrottle::kBadgeKey,
                                    std::move(attempt), SuccessClears::ownTryOnly);
    };
    s.unlock = [c] { c->read(autoLockServiceProvider)->unlock(); };
    s.endSession = [c] {
        const auto service = c->read(autoLockServiceProvider);
        service->stop();
        c->notifier(authProvider)->logout();
        // The shop's daily closing lock must survive a change of cashier: plan it again.
        service->rescheduleDailyLock();
    };
    s.timers = c->read(autoLockTimersProvider);
    return s;
}

LockScreenState::LockScreenState(LockScreenServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    if (!m_services.timers)
        m_services.timers = qtServiceTimers();
    m_bufferTimer = m_services.timers();

    PinEntryOptions entry;
    entry.joltDuration = std::chrono::milliseconds(kShakeMs);
    entry.timers = m_services.timers;
    entry.checkPin = [this](QString pin) { return pinVerdict(std::move(pin)); };
    entry.checkBadge = [this](QString code) { return scanVerdict(std::move(code)); };
    m_entry = new PinEntryState(std::move(entry), this);
    connect(m_entry, &PinEntryState::accepted, this, [this] { unlockNow(); });
}

LockScreenState::~LockScreenState()
{
    // The buffer timer must not fire into a screen that has gone.
    m_bufferTimer.reset();
}

Clock& LockScreenState::clock() const
{
    return m_services.clock ? *m_services.clock : Clock::current();
}

void LockScreenState::update(LockScreen next)
{
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT changed();
}

QCoro::Task<> LockScreenState::load()
{
    QPointer<LockScreenState> self(this);
    QCoro::Task<std::optional<User>> reload = m_services.loadUser();
    const std::optional<User> user = co_await std::move(reload);
    if (!self || m_gone)
        co_return;
    LockScreen next = m_state;
    next.userLoaded = true;
    next.mode = lockUnlockModeFor(user);
    update(std::move(next));
}

namespace {

PinRefusal blockedRefusal(const ThrottleAnswer& answer, PinJolt jolt, PinDigitsAfterRefusal digits)
{
    return PinRefusal{currentLocalizations().authLockBlocked(answer.retryAfterMinutes()), jolt,
                      digits};
}

} // namespace

QCoro::Task<std::optional<ThrottleAnswer>> LockScreenState::matchesLockedUser(QString secret,
                                                                              LockedSecret kind,
                                                                              SecretTry how)
{
    QCoro::Task<std::optional<User>> reload = m_services.loadUser();
    const std::optional<User> user = co_await std::move(reload);
    if (!user)
        co_return std::nullopt;
    // A typed secret of the locked user counts toward the same throttle as the login, so
    // the lock screen offers no way around it.
    std::optional<ThrottleAnswer> answer;
    if (kind != LockedSecret::password && !blank(user->pinHash)) {
        QCoro::Task<ThrottleAnswer> asPin = m_services.checkPin(*user, secret, how);
        answer = co_await std::move(asPin);
        if (answer->accepted())
            co_return answer;
    }
    if (kind != LockedSecret::pin && !user->passwordHash.trimmed().isEmpty()) {
        QCoro::Task<ThrottleAnswer> asPassword = m_services.checkPassword(*user, secret, how);
        const ThrottleAnswer own = co_await std::move(asPassword);
        // A refusal outweighs a block: the screen then says the secret was wrong.
        if (!answer || !own.blocked())
            answer = own;
    }
    co_return answer;
}

QCoro::Task<PinVerdict> LockScreenState::pinVerdict(QString pin)
{
    // A wrong PIN is never tried as a badge.
    QCoro::Task<std::optional<ThrottleAnswer>> own = matchesLockedUser(
        std::move(pin), LockedSecret::pin, SecretTry::counted);
    const std::optional<ThrottleAnswer> answer = co_await std::move(own);
    if (answer && answer->accepted())
        co_return std::nullopt;
    if (answer && answer->blocked())
        co_return blockedRefusal(*answer, PinJolt::yes, PinDigitsAfterRefusal::clear);
    co_return PinRefusal{currentLocalizations().authLockWrongPin(), PinJolt::yes,
                         PinDigitsAfterRefusal::clear};
}

QCoro::Task<PinVerdict> LockScreenState::passwordVerdict(QString text)
{
    QPointer<LockScreenState> self(this);
    const PinRefusal wrong{currentLocalizations().authLockWrongPasswordOrBadge(), PinJolt::no,
                           PinDigitsAfterRefusal::keep};
    QCoro::Task<std::optional<ThrottleAnswer>> checking = matchesLockedUser(
        text, LockedSecret::password, SecretTry::counted);
    const std::optional<ThrottleAnswer> own = co_await std::move(checking);
    if (own && own->accepted())
        co_return std::nullopt;
    if (!self || m_gone)
        co_return wrong;
    // Perhaps a badge that landed in the field, or another user's credentials. A wrong
    // password was counted against the locked user already: counting it again on the
    // device's badge counter would let a few typos block every badge of the device. Only
    // when nothing was counted yet (no password to check, or it is blocked) does the
    // device counter take the try.
    const bool countedHere = own && !own->blocked();
    QCoro::Task<bool> badge = m_services.loginWithBadge(text, countedHere ? BadgeTry::unlessBlocked
                                                                          : BadgeTry::counted);
    if (co_await std::move(badge))
        co_return std::nullopt;
    if (own && own->blocked())
        co_return blockedRefusal(*own, PinJolt::no, PinDigitsAfterRefusal::keep);
    co_return wrong;
}

QCoro::Task<PinVerdict> LockScreenState::scanVerdict(QString code)
{
    // A scanned code is one try of the device's badge counter, whatever it is tried as: a
    // product barcode scanned by mistake must not wear down the locked user's own PIN.
    QCoro::Task<ThrottleAnswer> trying = m_services.scanTry(
        [this, code] { return badgeOrOwnSecret(code); });
    const ThrottleAnswer answer = co_await std::move(trying);
    if (answer.accepted())
        co_return std::nullopt;
    if (answer.blocked())
        co_return blockedRefusal(answer, PinJolt::yes, PinDigitsAfterRefusal::clear);
    co_return PinRefusal{currentLocalizations().authLockUnknownBadge(), PinJolt::yes,
                         PinDigitsAfterRefusal::clear};
}

QCoro::Task<bool> LockScreenState::badgeOrOwnSecret(QString code)
{
    QPointer<LockScreenState> self(this);
    QCoro::Task<bool> badge = m_services.loginWithBadge(code, BadgeTry::heldByCaller);
    if (co_await std::move(badge))
        co_return true;
    if (!self || m_gone)
        co_return false;
    // The locked user's keys still refuse while blocked, but a miss is not theirs to count.
    QCoro::Task<std::optional<ThrottleAnswer>> own = matchesLockedUser(code, LockedSecret::either,
                                                                       SecretTry::countedElsewhere);
    const std::optional<ThrottleAnswer> answer = co_await std::move(own);
    co_return answer && answer->accepted();
}

QCoro::Task<> LockScreenState::checkPassword(QString text)
{
    QPointer<LockScreenState> self(this);
    QCoro::Task<bool> running = m_entry->check(
        [this, text]() -> QCoro::Task<PinVerdict> { return passwordVerdict(text); });
    const bool ok = co_await std::move(running);
    if (!ok && self && !m_gone)
        Q_EMIT passwordRefused();
}

void LockScreenState::enterDigit(int digit) { m_entry->appendDigit(digit); }

void LockScreenState::backspace() { m_entry->backspace(); }

void LockScreenState::submitPin()
{
    runDetached(QStringLiteral("LockOverlay/pin"), m_entry->submit());
}

void LockScreenState::submitPassword(QString text)
{
    if (m_entry->state().busy || text.isEmpty())
        return;
    runDetached(QStringLiteral("LockOverlay/password"), checkPassword(std::move(text)));
}

void LockScreenState::submitBadge(QString code)
{
    runDetached(QStringLiteral("LockOverlay/badge"), m_entry->submitBadge(std::move(code)));
}

void LockScreenState::unlockWithoutSecret()
{
    // Nothing to check: such an account is never locked by the timers in the first place.
    unlockNow();
}

void LockScreenState::unlockNow()
{
    if (m_gone)
        return;
    m_services.unlock();
}

void LockScreenState::clearScanBuffer()
{
    LockScreen next = m_state;
    next.scanBuffer.clear();
    next.fastTyping = false;
    update(std::move(next));
}

bool LockScreenState::keyPressed(LockKey key, const QString& text)
{
    if (m_gone || m_state.badgeDialogShown || m_state.mode == LockUnlockMode::password
        || m_entry->state().busy)
        return false;
    if (key == LockKey::enter) {
        const QString code = m_state.scanBuffer.trimmed();
        clearScanBuffer();
        m_bufferTimer->stop();
        if (code.size() >= 4) {
            submitBadge(code);
            return true;
        }
        if (m_state.mode == LockUnlockMode::pin && m_entry->canSubmit()) {
            submitPin();
            return true;
        }
        return false;
    }
    if (key == LockKey::erase && m_state.mode == LockUnlockMode::pin) {
        clearScanBuffer();
        backspace();
        return true;
    }
    if (text.size() != 1 || text.at(0).unicode() < 32)
        return false;

    LockScreen next = m_state;
    const qint64 now = clock().elapsedMs();
    const qint64 sinceLast = m_lastKeyMs ? now - *m_lastKeyMs : 9999;
    if (sinceLast > kScanPauseMs) {
        next.scanBuffer.clear();
        next.fastTyping = false;
    } else if (sinceLast < kFastKeyMs) {
        next.fastTyping = true;
    }
    m_lastKeyMs = now;
    next.scanBuffer.append(text);
    update(std::move(next));
    QPointer<LockScreenState> self(this);
    m_bufferTimer->start(std::chrono::milliseconds(kBufferClearMs), TimerRepeat::Once, [self] {
        if (self)
            self->clearScanBuffer();
    });

    if (m_state.mode == LockUnlockMode::noCredential)
        return true;
    const QChar c = text.at(0);
    if (!m_state.fastTyping && c >= u'0' && c <= u'9' && m_state.scanBuffer.size() <= 6)
        enterDigit(c.unicode() - u'0');
    else if (!m_entry->state().digits.isEmpty())
        m_entry->clearDigits(); // a scanner burst must not leave digits in the PIN
    return true;
}

bool LockScreenState::openBadgeDialog()
{
    if (m_gone || m_entry->state().busy || m_state.badgeDialogShown)
        return false;
    LockScreen next = m_state;
    next.badgeDialogShown = true;
    update(std::move(next));
    return true;
}

void LockScreenState::closeBadgeDialog()
{
    LockScreen next = m_state;
    next.badgeDialogShown = false;
    update(std::move(next));
}

void LockScreenState::badgeDialogCode(QString code)
{
    if (m_gone)
        return;
    closeBadgeDialog();
    submitBadge(std::move(code));
}

void LockScreenState::switchUser()
{
    if (!m_gone)
        m_services.endSession();
}

bool LockScreenState::canLogout() const { return !m_gone && !m_entry->state().busy; }

void LockScreenState::logout() { switchUser(); }

void LockScreenState::dismiss()
{
    m_gone = true;
    m_bufferTimer->stop();
    m_entry->stop();
    closeBadgeDialog();
}

} // namespace varnek
