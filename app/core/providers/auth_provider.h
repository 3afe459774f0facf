#pragma once

// The session of this device: who is logged in, with which role and which pages. The
// route table and the main shell redirect on AuthState; the login page, the badge dialog,
// the lock screen and the password prompts only ask AuthNotifier's operations for a yes or
// no and never navigate themselves.
//
// Rights come from the stored role only: a user named "admin" whose role is "cashier" is a
// cashier. Every secret check goes through LoginThrottle; every hash runs on the worker
// pool. Refusals carry no reason.

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/database/tables/users_table.h"
#include "platform/async_providers.h"
#include "platform/provider_container.h"

namespace varnek {

class AppDatabase;
class BadgeLoginService;
class Preferences;

// The values copyWith puts in place; a field left empty keeps the old value.
struct AuthStateChanges
{
    std::optional<QString> username;
    std::optional<QString> role;
    std::optional<QString> permissions;
    std::optional<qint64> userId;
    std::optional<qint64> kitchenStationId;
    std::optional<QString> assignedTableIds;
};

struct AuthState
{
    bool isLoggedIn = false;
    std::optional<qint64> userId;
    std::optional<QString> username;
    std::optional<QString> role;
    // "all", or page keys joined by commas, as stored in `allowed_pages`.
    QString permissions = QStringLiteral("all");
    std::optional<qint64> kitchenStationId;
    std::optional<QString> assignedTableIds;
    // The first-run administrator signed in without a password: the login page asks for a
    // new password before anything else. Cleared by a successful changePassword.
    bool mustSetPassword = false;

    // The logged-out record: nothing granted, whatever `permissions` says.
    static const AuthState& loggedOut();
    // The record of a user row: role and pages as stored.
    static AuthState fromUser(const User& user);

    AuthState copyWith(const AuthStateChanges& changes) const;

    // Whether the session may open the page key, its aliases included ("pos" also allows
    // "cash_register", any restaurant key allows "kitchen"). False when logged out.
    bool canAccess(const QString& key) const;
    // The same, except that the restaurant keys do not open the kitchen display: each
    // restaurant permission opens its own screen only. The router decides with this one.
    bool canOpenPage(const QString& key) const;
    bool allowsAll() const;
    QSet<QString> allowedKeys() const;

    bool operator==(const AuthState&) const = default;
};

// Sends a changed user row to the shop's cloud. The cloud sync fills this in; until then
// it does nothing. It is called on the UI thread and must only start the push, not wait
// for it.
using UserPushHook = std::function<void(const User&)>;
extern const Provider<UserPushHook> syncUserPushProvider;

// How a badge try is counted on the device's badge counter.
enum class BadgeTry {
    // One failure when no form signs anybody in; refused while the counter is blocked.
    counted,
    // The caller counted the try elsewhere: refused while the counter is blocked, nothing
    // recorded on it.
    unlessBlocked,
    // The caller holds a slot of the counter for this try already.
    heldByCaller,
};

class AuthNotifier : public Notifier<AuthState>
{
public:
    static inline const QString kDeviceWarehouseKey = QStringLiteral("device_warehouse_id_v1");

    struct Services
    {
        std::shared_ptr<AppDatabase> db;
        UserPushHook pushUser;
        // Read when needed: the preferences may load after the session starts. May give null.
        std::function<std::shared_ptr<Preferences>()> preferences;
        // May be null: then no badge is bound.
        std::shared_ptr<BadgeLoginService> badges;
    };

    // Starts from _initialAuthState and creates the first administrator of an empty store
    // in the background.
    explicit AuthNotifier(Services services);
    ~AuthNotifier() override;

    QCoro::Task<bool> login(QString username, QString password);
    QCoro::Task<bool> loginWithPin(qint64 userId, QString pin);
    QCoro::Task<bool> loginWithBadge(QString code, BadgeTry how = BadgeTry::counted);
    void logout();
    // The logged-in user's own password. On an account without password the current one is
    // ignored and the new one needs 4 characters.
    QCoro::Task<bool> changePassword(QString currentPassword, QString newPassword);
    // Re-checks the logged-in user's PIN (PIN mode) or password. Throttled.
    QCoro::Task<bool> verifyCurrentPassword(QString secret);
    // Re-checks the administrator's PIN (PIN mode) or password. Throttled.
    QCoro::Task<bool> verifyAdminPassword(QString secret);
    // Re-reads the logged-in user after an edit of that account.
    QCoro::Task<> refreshFromDb(qint64 userId);

    // Completes once the first-run account and a carried session are settled (tests, boot).
    QCoro::Task<> ready();

    // The administrator's user name carried into the next store's session.
    static std::optional<QString> pendingAdminUsername;
    // Called by the store switch just before it changes the active store: an administrator's
    // session goes on in the next store when that store has the same user.
    static void handOverBeforeStoreSwitch(const AuthState& current);

    // A fresh 32-byte salt as 64 lower-case hex characters.
    static QString _generateSalt();
    // Reads the row again and hands it to the push hook without waiting for the push.
    static QCoro::Task<> _pushUserAfterMutation(std::shared_ptr<AppDatabase> db, UserPushHook push,
                                                qint64 userId);

private:
    struct Shared;
    static AuthState _initialAuthState();
    QCoro::Task<> _ensureDefaultUser();
    void _applyDefaultWarehouse(const User& user);
    // Signs the row's user in: stamps the login, replaces the session, sets the warehouse.
    QCoro::Task<bool> _completeLogin(User user, bool mustSetPassword);
    enum class SecretKind { password, pin };
    // Hashes the secret into the row (with a fresh salt for a password), then pushes the row.
    static QCoro::Task<> _storeNewSecret(std::shared_ptr<AppDatabase> db, UserPushHook push,
                                         qint64 userId, QString secret, SecretKind kind);
    // The row's PIN (PIN mode with a PIN) or password, under that user's throttle key.
    static QCoro::Task<bool> _checkUserSecret(std::shared_ptr<AppDatabase> db, User user,
                                              QString secret);
    // The forms of a badge text in their order; the device counter is the caller's.
    QCoro::Task<bool> _loginWithBadgeForms(QString trimmed);

    std::shared_ptr<Shared> m_shared;
};

extern const NotifierProvider<AuthNotifier> authProvider;

// The active users the login screen offers, by sort order then id, without retired ones.
extern const StreamProvider<std::vector<User>> activeUsersProvider;

} // namespace varnek
