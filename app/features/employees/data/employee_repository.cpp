#include "features/employees/data/employee_repository.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include "core/auth/permission_catalog.h"
#include "core/database/queries/user_queries.h"
#include "core/providers/auth_provider.h"
#include "core/security/password_hasher.h"
#include "features/employees/domain/permission_pages.h"
#include "platform/clock.h"

namespace varnek {

namespace {

const QString kUsers = QStringLiteral("users");
const QString kAdmin = QStringLiteral("admin");

bool isFourDigitPin(const QString& pin)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}$"));
    return pattern.match(pin).hasMatch();
}

// An account that logs in by PIN still needs a password hash; it gets one of a password
// nobody can know or work out (random, not the time of creation).
QString pinOnlyPlaceholder(const QString& username)
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / 4);
    return QStringLiteral("vk::pin-only::") + username + QStringLiteral("::")
           + QString::fromLatin1(bytes.toHex());
}

qint64 nowMs() { return Clock::current().now().toMSecsSinceEpoch(); }

bool isActingAdmin(const std::optional<QString>& actingRole)
{
    return !actingRole || *actingRole == kAdmin;
}

// Rights come from the role alone, yet a name that reads "admin" looks like the owner's
// account on every screen and in the cloud; only an admin may hand it out.
bool takesAdminName(const std::optional<QString>& actingRole, const QString& newName,
                    const QString& oldName)
{
    return !isActingAdmin(actingRole) && newName.compare(kAdmin, Qt::CaseInsensitive) == 0
           && oldName.compare(kAdmin, Qt::CaseInsensitive) != 0;
}

int activeAdminCount(const std::vector<User>& users)
{
    return static_cast<int>(std::count_if(
        users.begin(), users.end(), [](const User& u) { return u.role == kAdmin && u.active; }));
}

// The retirement operations pick their row out of the full list, as the admin count needs it.
std::optional<User> userWithId(const std::vector<User>& users, qint64 id)
{
    const auto found = std::find_if(users.begin(), users.end(),
                                    [id](const User& u) { return u.id == id; });
    return found == users.end() ? std::nullopt : std::optional<User>(*found);
}

enum class AccountActive { no, yes };

// Only the name and the active flag change; every other column keeps its value.
QCoro::Task<int> renameAndSetActive(AppDatabase& db, qint64 id, const QString& username,
                                    AccountActive active)
{
    return db.execute(QStringLiteral("UPDATE users SET username = ?, active = ? WHERE id = ?"),
                      SqlArgs{username, active == AccountActive::yes ? 1 : 0, id},
                      QStringList(kUsers));
}

QCoro::Task<int> deleteRow(AppDatabase& db, qint64 id)
{
    return db.execute(QStringLiteral("DELETE FROM users WHERE id = ?"), SqlArgs{id},
                      QStringList(kUsers));
}

} // namespace

EmployeeRepository::EmployeeRepository(std::shared_ptr<AppDatabase> db, EmployeeCloudPush cloud)
    : m_db(std::move(db)), m_cloud(std::move(cloud))
{}

bool EmployeeRepository::isDeletedUser(const User& user)
{
    return user.username.startsWith(deletedPrefix);
}

QString EmployeeRepository::displayUsername(const User& user)
{
    return displayUsername(user.username);
}

QString EmployeeRepository::displayUsername(const QString& stored)
{
    if (!stored.startsWith(deletedPrefix))
        return stored;
    const QString rest = stored.mid(deletedPrefix.size());
    const qsizetype separator = rest.indexOf(QStringLiteral("__"));
    return separator < 0 ? stored : rest.mid(separator + 2);
}

QString EmployeeRepository::retiredUsername(const QString& username, qint64 epochMs)
{
    return deletedPrefix + QString::number(epochMs) + QStringLiteral("__") + username;
}

QCoro::Task<QString> EmployeeRepository::_hashPassword(QString password)
{
    auto hash = PasswordHasher::hashPbkdf2Async(std::move(password));
    co_return co_await std::move(hash);
}

QCoro::Task<QString> EmployeeRepository::_hashPin(QString pin)
{
    auto hash = PasswordHasher::hashPinAsync(std::move(pin));
    co_return co_await std::move(hash);
}

QCoro::Task<std::optional<User>> EmployeeRepository::_findById(qint64 id)
{
    auto load = UserQueries(*m_db).getAllUsers();
    const std::vector<User> users = co_await std::move(load);
    co_return userWithId(users, id);
}

QCoro::Task<> EmployeeRepository::_syncByUsername(QString username)
{
    UserQueries queries(*m_db);
    auto read = queries.getUserByUsername(username);
    std::optional<User> row = co_await std::move(read);
    if (row && m_cloud.pushUser)
        m_cloud.pushUser(*row);
}

QCoro::Task<> EmployeeRepository::_deleteRemote(QString username)
{
    if (!m_cloud.deleteUserRemote)
        co_return;
    auto remove = m_cloud.deleteUserRemote(username);
    co_await std::move(remove);
}

QCoro::Task<EmployeeOpResult> EmployeeRepository::createEmployee(std::optional<QString> actingRole,
                                                                 EmployeeFields fields)
{
    const QString username = fields.username.trimmed();
    if (!RoleDefaults::actorCanManage(actingRole, std::nullopt, fields.role)
        || takesAdminName(actingRole, username, QString()))
        co_return EmployeeOpResult::failure(QStringLiteral("forbidden_admin_action"));
    if (username.isEmpty())
        co_return EmployeeOpResult::failure(QStringLiteral("username_required"));
    if (username.size() < 3)
        co_return EmployeeOpResult::failure(QStringLiteral("username_too_short"));
    QString password = fields.password.value_or(QString());
    const QString pin = fields.pin.value_or(QString());
    const bool pinLogin = fields.loginMode == QStringLiteral("pin");
    if (fields.loginMode == QStringLiteral("password") && password.size() < 4)
        co_return EmployeeOpResult::failure(QStringLiteral("password_too_short"));
    if (pinLogin && pin.isEmpty())
        co_return EmployeeOpResult::failure(QStringLiteral("pin_required"));
    if (pinLogin && !isFourDigitPin(pin))
        co_return EmployeeOpResult::failure(QStringLiteral("pin_invalid"));

    UserQueries queries(*m_db);
    auto existing = queries.getUserByUsername(username);
    if ((co_await std::move(existing)).has_value())
        co_return EmployeeOpResult::failure(QStringLiteral("username_already_exists"));

    if (pinLogin && password.isEmpty())
        password = pinOnlyPlaceholder(username);
    auto passwordHash = _hashPassword(password);
    UsersCompanion entry = UsersCompanion::insert(username, co_await std::move(passwordHash));
    entry.passwordSalt = std::optional<QString>(AuthNotifier::_generateSalt());
    entry.role = fields.role;
    entry.allowedPages = PermissionPages::format(fields.allowedPages);
    if (fields.pin) {
        auto pinHash = _hashPin(*fields.pin);
        entry.pinHash = std::optional<QString>(co_await std::move(pinHash));
    }
    entry.loginMode = fields.loginMode;
    if (fields.displayName)
        entry.displayName = fields.displayName;
    entry.email = std::optional<QString>(fields.email);
    entry.avatarPreset = fields.avatarPreset;
    entry.avatarColor = fields.avatarColor;
    entry.active = fields.active;
    entry.sortOrder = qint64(0);
    entry.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
    auto insert = queries.addUser(entry);
    co_await std::move(insert);

    auto sync = _syncByUsername(username);
    co_await std::move(sync);
    co_return EmployeeOpResult::success();
}

QCoro::Task<EmployeeOpResult> EmployeeRepository::updateEmployee(qint64 id,
                                                                 std::optional<QString> actingRole,
                                                                 EmployeeFields fields)
{
    const QString username = fields.username.trimmed();
    if (username.isEmpty())
        co_return EmployeeOpResult::failure(QStringLiteral("username_required"));
    UserQueries queries(*m_db);
    auto load = queries.getUserById(id);
    const std::optional<User> stored = co_await std::move(load);
    if (!stored)
        co_return EmployeeOpResult::failure(QStringLiteral("user_not_found"));
    if (!RoleDefaults::actorCanManage(actingRole, stored->role, fields.role)
        || takesAdminName(actingRole, username, stored->username))
        co_return EmployeeOpResult::failure(QStringLiteral("forbidden_admin_action"));

    const bool renamed = username.compare(stored->username, Qt::CaseInsensitive) != 0;
    if (renamed) {
        auto taken = queries.getUserByUsername(username);
        const std::optional<User> other = co_await std::move(taken);
        if (other && other->id != id)
            co_return EmployeeOpResult::failure(QStringLiteral("username_already_exists"));
    }
    const QString password = fields.password.value_or(QString());
    const QString pin = fields.pin.value_or(QString());
    if (!password.isEmpty() && password.size() < 4)
        co_return EmployeeOpResult::failure(QStringLiteral("password_too_short"));
    if (!pin.isEmpty() && !isFourDigitPin(pin))
        co_return EmployeeOpResult::failure(QStringLiteral("pin_invalid"));

    // The shop must keep one admin who can log in: the last active one may be neither
    // switched off nor given another role.
    if (stored->role == kAdmin && stored->active && (!fields.active || fields.role != kAdmin)) {
        auto all = queries.getAllUsers();
        if (activeAdminCount(co_await std::move(all)) <= 1)
            co_return EmployeeOpResult::failure(QStringLiteral("last_admin"));
    }

    UsersCompanion entry = stored->toCompanion();
    // Columns other parts own stay out of the write, so a change made meanwhile survives.
    entry.defaultWarehouseId = {};
    entry.allowedWarehouseIds = {};
    entry.lastLoginAt = {};
    entry.recoveryPinHash = {};
    entry.kitchenStationId = {};
    entry.assignedTableIds = {};
    // Distinct names: GCC 12 can mix up same-named locals of sibling scopes in a coroutine.
    if (!password.isEmpty()) {
        auto passwordHash = _hashPassword(password);
        entry.passwordHash = co_await std::move(passwordHash);
        entry.passwordSalt = std::optional<QString>(AuthNotifier::_generateSalt());
    }
    if (!pin.isEmpty()) {
        auto pinHash = _hashPin(pin);
        entry.pinHash = std::optional<QString>(co_await std::move(pinHash));
    }
    if (fields.displayName)
        entry.displayName = fields.displayName;
    entry.email = fields.email.isEmpty() ? std::optional<QString>()
                                         : std::optional<QString>(fields.email);
    entry.username = username;
    entry.role = fields.role;
    entry.allowedPages = PermissionPages::format(fields.allowedPages);
    entry.active = fields.active;
    entry.loginMode = fields.loginMode;
    entry.avatarPreset = fields.avatarPreset;
    entry.avatarColor = fields.avatarColor;
    entry.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
    auto write = queries.updateUser(entry);
    co_await std::move(write);

    auto sync = _syncByUsername(username);
    co_await std::move(sync);
    if (renamed) {
        const QString retired = retiredUsername(stored->username, nowMs());
        if (m_cloud.pushUserAsTombstone) {
            auto tombstone = m_cloud.pushUserAsTombstone(*stored, retired);
            co_await std::move(tombstone);
        }
        auto remove = _deleteRemote(stored->username);
        co_await std::move(remove);
    }
    co_return EmployeeOpResult::success();
}

QCoro::Task<EmployeeOpResult> EmployeeRepository::deleteEmployee(qint64 id,
                                                                 std::optional<QString> actingRole)
{
    auto load = UserQueries(*m_db).getAllUsers();
    const std::vector<User> users = co_await std::move(load);
    const std::optional<User> found = userWithId(users, id);
    if (!found)
        co_return EmployeeOpResult::failure(QStringLiteral("user_not_found"));
    const User& target = *found;
    if (!RoleDefaults::actorCanManage(actingRole, target.role, std::nullopt))
        co_return EmployeeOpResult::failure(QStringLiteral("forbidden_admin_action"));
    if (target.role == kAdmin && activeAdminCount(users) <= 1)
        co_return EmployeeOpResult::failure(QStringLiteral("cannot_delete_last_admin"));
    if (isDeletedUser(target))
        co_return EmployeeOpResult::success();

    auto retire = _renameEverywhere(id, target.username, retiredUsername(target.username, nowMs()),
                                    false);
    co_await std::move(retire);
    co_return EmployeeOpResult::success();
}

QCoro::Task<> EmployeeRepository::_renameEverywhere(qint64 id, QString from, QString to,
                                                    bool active)
{
    auto write = renameAndSetActive(*m_db, id, to, active ? AccountActive::yes : AccountActive::no);
    co_await std::move(write);
    auto sync = _syncByUsername(to);
    co_await std::move(sync);
    auto remove = _deleteRemote(from);
    co_await std::move(remove);
}

QCoro::Task<EmployeeOpResult> EmployeeRepository::restoreEmployee(qint64 id)
{
    auto load = UserQueries(*m_db).getAllUsers();
    const std::vector<User> users = co_await std::move(load);
    const std::optional<User> found = userWithId(users, id);
    if (!found)
        co_return EmployeeOpResult::failure(QStringLiteral("user_not_found"));
    const User& target = *found;
    if (!isDeletedUser(target))
        co_return EmployeeOpResult::success();
    const QString former = displayUsername(target);
    const bool taken = std::any_of(users.begin(), users.end(), [&](const User& u) {
        return u.id != id && u.username.compare(former, Qt::CaseInsensitive) == 0;
    });
    if (taken)
        co_return EmployeeOpResult::failure(QStringLiteral("username_already_exists"));

    auto restore = _renameEverywhere(id, target.username, former, true);
    co_await std::move(restore);
    co_return EmployeeOpResult::success();
}

QCoro::Task<EmployeeOpResult> EmployeeRepository::permanentlyDeleteEmployee(
    qint64 id, std::optional<QString> actingRole)
{
    auto find = _findById(id);
    const std::optional<User> target = co_await std::move(find);
    if (!target)
        co_return EmployeeOpResult::failure(QStringLiteral("user_not_found"));
    if (!RoleDefaults::actorCanManage(actingRole, target->role, std::nullopt))
        co_return EmployeeOpResult::failure(QStringLiteral("forbidden_admin_action"));
    if (!isDeletedUser(*target))
        co_return EmployeeOpResult::failure(QStringLiteral("user_not_found"));

    auto write = deleteRow(*m_db, id);
    co_await std::move(write);
    auto remove = _deleteRemote(target->username);
    co_await std::move(remove);
    co_return EmployeeOpResult::success();
}

} // namespace varnek
