#include "core/providers/auth_provider.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QRandomGenerator>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>

#include "core/auth/permission_catalog.h"
#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/providers/app_providers.h"
#include "core/security/badge_login_service.h"
#include "core/security/login_throttle.h"
#include "core/security/password_hasher.h"
#include "core/security/user_secret_check.h"
#include "core/services/background_work.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/preferences.h"

namespace varnek {

namespace {

// Keys that also open a page whose own key the user was not given.
const QHash<QString, QStringList>& keyAliases()
{
    static const QHash<QString, QStringList> aliases = {
        {QStringLiteral("coach"), {QStringLiteral("tasks")}},
        {QStringLiteral("tasks"), {QStringLiteral("coach")}},
        {QStringLiteral("pos"), {QStringLiteral("cash_register")}},
        {QStringLiteral("cash_management"), {QStringLiteral("cash_register")}},
        {QStringLiteral("cash_register"), {QStringLiteral("pos")}},
        {QStringLiteral("stock_taking"), {QStringLiteral("inventory_count")}},
        {QStringLiteral("kitchen"),
         {QStringLiteral("kitchen"), QStringLiteral("kitchen_display"),
          QStringLiteral("order_taking"), QStringLiteral("waiter_app"),
          QStringLiteral("kitchen_tv"), QStringLiteral("floor_designer"),
          QStringLiteral("kitchen_reports"), QStringLiteral("ingredients"), QStringLiteral("p86"),
          QStringLiteral("tables"), QStringLiteral("my_orders"),
          QStringLiteral("kitchen_workflow")}},
        {QStringLiteral("expenses"), {QStringLiteral("wallet")}},
        {QStringLiteral("delivery-board"), {QStringLiteral("delivery")}},
        {QStringLiteral("purchases"), {QStringLiteral("suppliers")}},
    };
    return aliases;
}

} // namespace

// ---- AuthState ----

const AuthState& AuthState::loggedOut()
{
    static const AuthState state;
    return state;
}

AuthState AuthState::fromUser(const User& user)
{
    AuthState state;
    state.isLoggedIn = true;
    state.userId = user.id;
    state.username = user.username;
    state.kitchenStationId = user.kitchenStationId;
    state.assignedTableIds = user.assignedTableIds;
    // Rights come from the stored role alone: a name is only a name.
    if (user.role == RoleCodes::admin) {
        state.role = RoleCodes::admin;
        state.permissions = QStringLiteral("all");
    } else {
        state.role = user.role;
        state.permissions = user.allowedPages;
    }
    return state;
}

AuthState AuthState::copyWith(const AuthStateChanges& changes) const
{
    AuthState next = *this;
    if (changes.username)
        next.username = changes.username;
    if (changes.role)
        next.role = changes.role;
    if (changes.permissions)
        next.permissions = *changes.permissions;
    if (changes.userId)
        next.userId = changes.userId;
    if (changes.kitchenStationId)
        next.kitchenStationId = changes.kitchenStationId;
    if (changes.assignedTableIds)
        next.assignedTableIds = changes.assignedTableIds;
    return next;
}

bool AuthState::allowsAll() const
{
    return permissions.trimmed().toLower() == QLatin1String("all");
}

QSet<QString> AuthState::allowedKeys() const
{
    QSet<QString> keys;
    for (const QString& piece : permissions.split(QLatin1Char(',')))
        keys.insert(piece.trimmed());
    return keys;
}

bool AuthState::canAccess(const QString& key) const
{
    if (!isLoggedIn)
        return false;
    if (allowsAll())
        return true;
    const QSet<QString> keys = allowedKeys();
    for (const QString& alias : keyAliases().value(key))
        if (keys.contains(alias))
            return true;
    return keys.contains(key);
}

bool AuthState::canOpenPage(const QString& key) const
{
    if (key != QLatin1String("kitchen"))
        return canAccess(key);
    // The kitchen display is a screen of its own: a waiter or a stock clerk of the
    // restaurant is not let onto it by their own permission.
    if (!isLoggedIn)
        return false;
    if (allowsAll())
        return true;
    const QSet<QString> keys = allowedKeys();
    return keys.contains(QStringLiteral("kitchen"))
           || keys.contains(QStringLiteral("kitchen_display"));
}

// ---- AuthNotifier ----

std::optional<QString> AuthNotifier::pendingAdminUsername;

struct AuthNotifier::Shared
{
    Services services;
    // Set once the first-run account and a carried session are settled.
    bool settled = false;
};

namespace {

qint64 nowSeconds() { return Clock::current().nowSeconds(); }

bool isBlank(const QString& hash) { return hash.trimmed().isEmpty(); }

bool isShortDigits(const QString& code)
{
    if (code.size() < 4 || code.size() > 6)
        return false;
    for (const QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Only the account the first opening made may sign in without a password (and is then
// asked for one): the store's first row, the administrator named "admin". Any other row
// without a password hash (one that came in by sync, say) is refused.
QCoro::Task<bool> isFirstRunAdministrator(std::shared_ptr<AppDatabase> db, User row)
{
    if (row.username != RoleCodes::admin || row.role != RoleCodes::admin)
        co_return false;
    QCoro::Task<SqlRows> reading = db->select(QStringLiteral("SELECT MIN(id) FROM users"));
    const SqlRows first = co_await std::move(reading);
    co_return !first.isEmpty() && first.rows.front().value(0).toLongLong() == row.id;
}

// A failure here does not change the answer of the login.
QCoro::Task<> stampLogin(std::shared_ptr<AppDatabase> db, qint64 userId)
{
    try {
        UsersCompanion stamp;
        stamp.lastLoginAt = std::optional<qint64>(nowSeconds());
        UserQueries users(*db);
        QCoro::Task<int> writing = users.updateUserColumns(userId, stamp);
        co_await std::move(writing);
    } catch (const std::exception& e) {
        reportBackgroundError(QStringLiteral("auth/stampLogin"), QString::fromUtf8(e.what()));
    }
}

} // namespace

AuthNotifier::AuthNotifier(Services services)
    : Notifier<AuthState>(_initialAuthState()), m_shared(std::make_shared<Shared>())
{
    m_shared->services = std::move(services);
    if (!m_shared->services.db) {
        m_shared->settled = true;
        return;
    }
    runDetached(QStringLiteral("auth/ensureDefaultUser"), _ensureDefaultUser());
}

AuthNotifier::~AuthNotifier() = default;

AuthState AuthNotifier::_initialAuthState()
{
    const std::optional<QString> taken = std::exchange(pendingAdminUsername, std::nullopt);
    if (!taken || taken->isEmpty())
        return AuthState::loggedOut();
    AuthState state;
    state.isLoggedIn = true;
    state.username = taken;
    state.role = RoleCodes::admin;
    state.permissions = QStringLiteral("all");
    return state;
}

void AuthNotifier::handOverBeforeStoreSwitch(const AuthState& current)
{
    if (current.isLoggedIn && current.role == RoleCodes::admin)
        pendingAdminUsername = current.username.value_or(RoleCodes::admin);
}

QString AuthNotifier::_generateSalt()
{
    QByteArray bytes(32, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

QCoro::Task<> AuthNotifier::ready()
{
    const std::shared_ptr<Shared> shared = m_shared;
    while (!shared->settled)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
}

QCoro::Task<> AuthNotifier::_ensureDefaultUser()
{
    const std::shared_ptr<Shared> shared = m_shared;
    QPointer<AuthNotifier> self(this);
    const std::shared_ptr<AppDatabase> db = shared->services.db;
    try {
        UserQueries users(*db);
        QCoro::Task<int> counting = users.userCount();
        if (co_await std::move(counting) == 0) {
            // The owner gives this account a password at the first sign-in.
            UsersCompanion admin = UsersCompanion::insert(RoleCodes::admin, QString());
            admin.loginMode = QStringLiteral("password");
            admin.avatarPreset = QStringLiteral("admin");
            admin.avatarColor = QStringLiteral("blue");
            admin.sortOrder = qint64(0);
            admin.updatedAtSync = std::optional<qint64>(nowSeconds());
            QCoro::Task<qint64> adding = users.addUser(admin);
            co_await std::move(adding);
        }
        if (self && self->state().isLoggedIn && self->state().role == RoleCodes::admin
            && !self->state().userId) {
            // An administrator's session carried over from another store goes on only as
            // this store's user of the same name, with this store's role and pages.
            const QString name = self->state().username.value_or(RoleCodes::admin);
            QCoro::Task<std::optional<User>> lookup = users.getUserByUsername(name);
            const std::optional<User> row = co_await std::move(lookup);
            if (self && self->state().isLoggedIn && !self->state().userId) {
                if (row && row->active)
                    self->setState(AuthState::fromUser(*row));
                else
                    self->logout();
            }
        }
    } catch (...) {
        shared->settled = true;
        throw;
    }
    shared->settled = true;
}

void AuthNotifier::logout() { setState(AuthState::loggedOut()); }

void AuthNotifier::_applyDefaultWarehouse(const User& user)
{
    if (!user.defaultWarehouseId || !m_shared->services.preferences)
        return;
    try {
        const std::shared_ptr<Preferences> prefs = m_shared->services.preferences();
        if (prefs && !prefs->setInt(kDeviceWarehouseKey, *user.defaultWarehouseId))
            reportRefusedPreference(QStringLiteral("auth/defaultWarehouse"), kDeviceWarehouseKey);
    } catch (const std::exception& e) {
        reportBackgroundError(QStringLiteral("auth/defaultWarehouse"), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> AuthNotifier::_completeLogin(User user, bool mustSetPassword)
{
    QPointer<AuthNotifier> self(this);
    QCoro::Task<> stamping = stampLogin(m_shared->services.db, user.id);
    co_await std::move(stamping);
    if (!self)
        co_return false;
    AuthState next = AuthState::fromUser(user);
    next.mustSetPassword = mustSetPassword;
    self->setState(std::move(next));
    self->_applyDefaultWarehouse(user);
    co_return true;
}

QCoro::Task<> AuthNotifier::_pushUserAfterMutation(std::shared_ptr<AppDatabase> db,
                                                   UserPushHook push, qint64 userId)
{
    std::optional<User> row;
    try {
        UserQueries users(*db);
        QCoro::Task<std::optional<User>> lookup = users.getUserById(userId);
        row = co_await std::move(lookup);
    } catch (const std::exception& e) {
        reportBackgroundError(QStringLiteral("auth/pushUser"), QString::fromUtf8(e.what()));
    }
    if (!row || !push)
        co_return;
    // The hook only starts the push; its failure is the sync service's concern and never
    // reaches the caller.
    try {
        push(*row);
    } catch (const std::exception& e) {
        reportBackgroundError(QStringLiteral("push"), QStringLiteral("auth/pushUser"),
                              QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> AuthNotifier::_storeNewSecret(std::shared_ptr<AppDatabase> db, UserPushHook push,
                                            qint64 userId, QString secret, SecretKind kind)
{
    UsersCompanion change;
    if (kind == SecretKind::pin) {
        QCoro::Task<QString> hashing = PasswordHasher::hashPinAsync(secret);
        change.pinHash = std::optional<QString>(co_await std::move(hashing));
    } else {
        QCoro::Task<QString> hashing = PasswordHasher::hashPbkdf2Async(secret);
        change.passwordHash = co_await std::move(hashing);
        change.passwordSalt = std::optional<QString>(_generateSalt());
    }
    change.updatedAtSync = std::optional<qint64>(nowSeconds());
    UserQueries users(*db);
    QCoro::Task<int> writing = users.updateUserColumns(userId, change);
    co_await std::move(writing);
    QCoro::Task<> pushing = _pushUserAfterMutation(db, std::move(push), userId);
    co_await std::move(pushing);
}

QCoro::Task<bool> AuthNotifier::login(QString username, QString password)
{
    const std::shared_ptr<Shared> shared = m_shared;
    QPointer<AuthNotifier> self(this);
    const std::shared_ptr<AppDatabase> db = shared->services.db;
    if (!db)
        co_return false;
    UserQueries users(*db);
    QCoro::Task<std::optional<User>> lookup = users.getUserByUsername(username);
    const std::optional<User> row = co_await std::move(lookup);
    if (!row || !row->active)
        co_return false;

    bool mustSetPassword = false;
    if (isBlank(row->passwordHash)) {
        // Only the first-run account has no password: it signs in with an empty one and
        // is asked for a password straight away.
        if (!password.isEmpty())
            co_return false;
        QCoro::Task<bool> probing = isFirstRunAdministrator(db, *row);
        if (!co_await std::move(probing))
            co_return false;
        mustSetPassword = true;
    } else {
        // Keyed on the row, not on the typed name: "Admin" and "admin" are two accounts.
        const QString stored = row->passwordHash;
        const std::optional<QString> salt = row->passwordSalt;
        std::function<QCoro::Task<bool>()> check = [password, stored, salt] {
            return PasswordHasher::verifyAsync(password, stored, salt);
        };
        QCoro::Task<ThrottleAnswer> checking = LoginThrottle::guard(
            db, LoginThrottle::passwordKey(row->id), std::move(check));
        const ThrottleAnswer answer = co_await std::move(checking);
        if (!answer.accepted())
            co_return false;
        if (PasswordHasher::needsUpgrade(row->passwordHash)) {
            try {
                QCoro::Task<> storing = _storeNewSecret(db, shared->services.pushUser, row->id,
                                                        password, SecretKind::password);
                co_await std::move(storing);
            } catch (const std::exception& e) {
                reportBackgroundError(QStringLiteral("auth/upgradeHash"),
                                      QString::fromUtf8(e.what()));
            }
        }
    }
    if (!self)
        co_return false;
    QCoro::Task<bool> completing = self->_completeLogin(*row, mustSetPassword);
    co_return co_await std::move(completing);
}

QCoro::Task<bool> AuthNotifier::loginWithPin(qint64 userId, QString pin)
{
    const std::shared_ptr<Shared> shared = m_shared;
    QPointer<AuthNotifier> self(this);
    const std::shared_ptr<AppDatabase> db = shared->services.db;
    if (!db)
        co_return false;
    UserQueries users(*db);
    QCoro::Task<std::optional<User>> lookup = users.getUserById(userId);
    const std::optional<User> row = co_await std::move(lookup);
    if (!row || !row->active || !row->pinHash)
        co_return false;
    const QString stored = *row->pinHash;
    std::function<QCoro::Task<bool>()> check = [pin, stored] {
        return PasswordHasher::verifyPinAsync(pin, stored);
    };
    QCoro::Task<ThrottleAnswer> checking = LoginThrottle::guard(db, LoginThrottle::pinKey(userId),
                                                                std::move(check));
    const ThrottleAnswer answer = co_await std::move(checking);
    if (!answer.accepted())
        co_return false;
    if (PasswordHasher::pinNeedsUpgrade(*row->pinHash)) {
        // The old PIN form is four digits away from anyone holding a copy of the row.
        try {
            QCoro::Task<> storing = _storeNewSecret(db, shared->services.pushUser, row->id, pin,
                                                    SecretKind::pin);
            co_await std::move(storing);
        } catch (const std::exception& e) {
            reportBackgroundError(QStringLiteral("auth/upgradePin"), QString::fromUtf8(e.what()));
        }
    }
    if (!self)
        co_return false;
    QCoro::Task<bool> completing = self->_completeLogin(*row, false);
    co_return co_await std::move(completing);
}

QCoro::Task<bool> AuthNotifier::loginWithBadge(QString code, BadgeTry how)
{
    const std::shared_ptr<AppDatabase> db = m_shared->services.db;
    const QString trimmed = code.trimmed();
    if (!db || trimmed.isEmpty())
        co_return false;
    // A bound code is itself the secret, and a bare PIN is tried against every user: both
    // count under one key of this device. A good login of one user never clears it, or a
    // cashier could guess a colleague's PIN between sign-ins of their own.
    const QString key = LoginThrottle::kBadgeKey;
    LoginThrottle::Try held;
    if (how == BadgeTry::counted) {
        QCoro::Task<LoginThrottle::Try> taking = LoginThrottle::begin(db, key);
        held = co_await std::move(taking);
        if (held.blocked())
            co_return false;
    } else if (how == BadgeTry::unlessBlocked) {
        QCoro::Task<bool> probing = LoginThrottle::isBlocked(db, key);
        if (co_await std::move(probing))
            co_return false;
    }
    bool ok = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> trying = _loginWithBadgeForms(trimmed);
        ok = co_await std::move(trying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QCoro::Task<> giving = LoginThrottle::withdraw(db, held);
        co_await std::move(giving);
        std::rethrow_exception(failure);
    }
    if (ok) {
        QCoro::Task<> giving = LoginThrottle::succeeded(db, key, held, SuccessClears::ownTryOnly);
        co_await std::move(giving);
    }
    co_return ok;
}

QCoro::Task<bool> AuthNotifier::_loginWithBadgeForms(QString trimmed)
{
    const std::shared_ptr<Shared> shared = m_shared;
    QPointer<AuthNotifier> self(this);
    const std::shared_ptr<AppDatabase> db = shared->services.db;
    UserQueries users(*db);

    if (shared->services.badges) {
        QCoro::Task<std::optional<qint64>> resolving = shared->services.badges->resolveUserId(
            trimmed);
        if (const std::optional<qint64> id = co_await std::move(resolving)) {
            QCoro::Task<std::optional<User>> lookup = users.getUserById(*id);
            const std::optional<User> row = co_await std::move(lookup);
            if (row && row->active && self) {
                QCoro::Task<bool> completing = self->_completeLogin(*row, false);
                co_return co_await std::move(completing);
            }
        }
    }

    QString credential = trimmed;
    if (credential.toUpper().startsWith(QLatin1String("VNK-LOGIN:")))
        credential = credential.mid(10);
    if (const qsizetype colon = credential.indexOf(QLatin1Char(':')); colon >= 0) {
        const QString name = credential.left(colon).trimmed();
        const QString secret = credential.mid(colon + 1).trimmed();
        if (!name.isEmpty() && !secret.isEmpty()) {
            QCoro::Task<std::optional<User>> lookup = users.getUserByUsername(name);
            const std::optional<User> row = co_await std::move(lookup);
            if (row && row->active) {
                if (row->pinHash && self) {
                    QCoro::Task<bool> byPin = self->loginWithPin(row->id, secret);
                    if (co_await std::move(byPin))
                        co_return true;
                }
                if (self) {
                    QCoro::Task<bool> byPassword = self->login(name, secret);
                    if (co_await std::move(byPassword))
                        co_return true;
                }
            }
        }
    }

    if (isShortDigits(trimmed)) {
        QCoro::Task<std::vector<User>> reading = users.getActiveUsers();
        const std::vector<User> active = co_await std::move(reading);
        auto match = [active, trimmed] {
            std::vector<qint64> ids;
            for (const User& user : active)
                if (user.pinHash && PasswordHasher::verifyPin(trimmed, *user.pinHash))
                    ids.push_back(user.id);
            return ids;
        };
        QFuture<std::vector<qint64>> matching = runInBackground<std::vector<qint64>>(
            std::move(match));
        const std::vector<qint64> ids = co_await matching;
        if (ids.size() == 1 && self) {
            QCoro::Task<bool> byPin = self->loginWithPin(ids.front(), trimmed);
            co_return co_await std::move(byPin);
        }
    }
    co_return false;
}

QCoro::Task<bool> AuthNotifier::_checkUserSecret(std::shared_ptr<AppDatabase> db, User user,
                                                 QString secret)
{
    const bool byPin = user.loginMode == QLatin1String("pin") && user.pinHash;
    QCoro::Task<ThrottleAnswer> checking =
        byPin ? checkUserPin(std::move(db), std::move(user), std::move(secret))
              : checkUserPassword(std::move(db), std::move(user), std::move(secret));
    const ThrottleAnswer answer = co_await std::move(checking);
    co_return answer.accepted();
}

QCoro::Task<bool> AuthNotifier::changePassword(QString currentPassword, QString newPassword)
{
    const std::shared_ptr<Shared> shared = m_shared;
    QPointer<AuthNotifier> self(this);
    const std::shared_ptr<AppDatabase> db = shared->services.db;
    const std::optional<QString> username = state().username;
    if (!db || !username)
        co_return false;
    UserQueries users(*db);
    QCoro::Task<std::optional<User>> lookup = users.getUserByUsername(*username);
    const std::optional<User> row = co_await std::move(lookup);
    if (!row)
        co_return false;
    if (!isBlank(row->passwordHash)) {
        const QString stored = row->passwordHash;
        const std::optional<QString> salt = row->passwordSalt;
        std::function<QCoro::Task<bool>()> check = [currentPassword, stored, salt] {
            return PasswordHasher::verifyAsync(currentPassword, stored, salt);
        };
        QCoro::Task<ThrottleAnswer> checking = LoginThrottle::guard(
            db, LoginThrottle::passwordKey(row->id), std::move(check));
        const ThrottleAnswer answer = co_await std::move(checking);
        if (!answer.accepted())
            co_return false;
    } else if (newPassword.size() < 4) {
        co_return false;
    }
    QCoro::Task<> storing = _storeNewSecret(db, shared->services.pushUser, row->id, newPassword,
                                            SecretKind::password);
    co_await std::move(storing);
    if (self && self->state().isLoggedIn && self->state().username == row->username
        && self->state().mustSetPassword) {
        AuthState next = self->state();
        next.mustSetPassword = false;
        self->setState(std::move(next));
    }
    co_return true;
}

QCoro::Task<bool> AuthNotifier::verifyCurrentPassword(QString secret)
{
    const std::shared_ptr<AppDatabase> db = m_shared->services.db;
    const std::optional<QString> username = state().username;
    if (!db || !username)
        co_return false;
    UserQueries users(*db);
    QCoro::Task<std::optional<User>> lookup = users.getUserByUsername(*username);
    const std::optional<User> row = co_await std::move(lookup);
    if (!row || !row->active)
        co_return false;
    QCoro::Task<bool> checking = _checkUserSecret(db, *row, secret);
    co_return co_await std::move(checking);
}

QCoro::Task<bool> AuthNotifier::verifyAdminPassword(QString secret)
{
    const std::shared_ptr<AppDatabase> db = m_shared->services.db;
    if (!db)
        co_return false;
    UserQueries users(*db);
    QCoro::Task<std::optional<User>> lookup = users.getUserByUsername(RoleCodes::admin);
    const std::optional<User> row = co_await std::move(lookup);
    // The account's rights decide, not its name.
    if (!row || !row->active || row->role != RoleCodes::admin || isBlank(row->passwordHash))
        co_return false;
    QCoro::Task<bool> checking = _checkUserSecret(db, *row, secret);
    co_return co_await std::move(checking);
}

QCoro::Task<> AuthNotifier::refreshFromDb(qint64 userId)
{
    QPointer<AuthNotifier> self(this);
    const std::shared_ptr<AppDatabase> db = m_shared->services.db;
    if (!db || !state().isLoggedIn || state().userId != userId)
        co_return;
    UserQueries users(*db);
    QCoro::Task<std::optional<User>> lookup = users.getUserById(userId);
    const std::optional<User> row = co_await std::move(lookup);
    if (!row || !self || !self->state().isLoggedIn || self->state().userId != userId)
        co_return;
    if (!row->active) {
        self->logout();
        co_return;
    }
    AuthStateChanges changes;
    changes.username = row->username;
    changes.role = row->role;
    changes.permissions = row->allowedPages;
    changes.kitchenStationId = row->kitchenStationId;
    changes.assignedTableIds = row->assignedTableIds;
    self->setState(self->state().copyWith(changes));
}

// ---- Providers ----

const Provider<UserPushHook> syncUserPushProvider(QStringLiteral("syncUserPushProvider"), [](Ref&) {
    return UserPushHook([](const User&) {});
});

const NotifierProvider<AuthNotifier> authProvider(QStringLiteral("authProvider"), [](Ref& ref) {
    AuthNotifier::Services services;
    services.db = ref.watch(databaseProvider);
    services.pushUser = ref.watch(syncUserPushProvider);
    services.badges = ref.watch(badgeLoginServiceProvider);
    // Read at use, not watched: the preferences loading must not end the session.
    Ref reader = ref;
    services.preferences = [reader]() mutable -> std::shared_ptr<Preferences> {
        const auto& loaded = reader.container().read(sharedPreferencesProvider);
        return loaded.value ? *loaded.value : nullptr;
    };
    return std::make_shared<AuthNotifier>(std::move(services));
});

const StreamProvider<std::vector<User>> activeUsersProvider(
    QStringLiteral("activeUsersProvider"), [](Ref& ref, StreamEmitter<std::vector<User>> emit) {
        std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
        UserQueries queries(*db);
        StreamListener<std::vector<User>> listener;
        listener.onData = [emit](std::vector<User> users) { emit.data(std::move(users)); };
        listener.onError = [emit](QString message) { emit.error(std::move(message)); };
        std::shared_ptr<Subscription> subscription = queries.watchActiveUsersForLogin(
            std::move(listener));
        ref.onDispose([subscription] { subscription->cancel(); });
    });

} // namespace varnek
