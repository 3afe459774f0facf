#include "core/database/queries/user_queries.h"

#include <QDebug>
#include <QPointer>

#include "core/database/table_ops.h"
#include "platform/clock.h"
#include "platform/detached_task.h"

namespace varnek {

namespace {

const QString kUsers = QStringLiteral("users");

void printLine(const QString& line) { qDebug().noquote() << line; }

// A lookup by a unique column or the key: a second row means a damaged table, and
// logging somebody in as the wrong person is worse than failing.
std::optional<User> singleUser(SqlConnection& connection, const QString& sql, const SqlArgs& args)
{
    std::vector<User> rows = selectRows<User>(connection, sql, args);
    if (rows.size() > 1)
        throw SqlError(
            QStringLiteral("Expected at most one row of users, found %1").arg(rows.size()));
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// The seconds of a date column that may hold integer seconds or ISO-8601 text from an
// older file: the text's first 19 characters with the "T" made a blank, read as UTC.
QString secondsOf(const QString& column, const QString& otherwise)
{
    return QStringLiteral("CASE typeof(%1) WHEN 'text' THEN CAST(strftime('%s', substr(replace(%1, "
                          "'T', ' '), 1, 19)) AS INTEGER) "
                          "WHEN 'integer' THEN %1 ELSE %2 END AS %1_sec")
        .arg(column, otherwise);
}

// What the repair writes into one date column of a row that holds a text date somewhere.
QString healedDate(const QString& column, const QString& otherwise)
{
    return QStringLiteral("%1 = CASE WHEN substr(CAST(%1 AS TEXT), 1, 2) = '20' "
                          "THEN CAST(strftime('%s', substr(replace(CAST(%1 AS TEXT), 'T', ' '), 1, "
                          "19)) AS INTEGER) "
                          "WHEN CAST(%1 AS INTEGER) > 0 THEN CAST(%1 AS INTEGER) ELSE %2 END")
        .arg(column, otherwise);
}

QString requiredText(const SqlCursor& cursor, int index, const char* column)
{
    // Names the column only: the value may be a hash.
    if (cursor.isNull(index))
        throw SqlError(
            QStringLiteral("Null value in the column users.%1").arg(QString::fromLatin1(column)));
    return cursor.text(index);
}

std::optional<QString> optionalText(const SqlCursor& cursor, int index)
{
    return cursor.isNull(index) ? std::nullopt : std::optional<QString>(cursor.text(index));
}

std::optional<qint64> optionalInteger(const SqlCursor& cursor, int index)
{
    return cursor.isNull(index) ? std::nullopt : std::optional<qint64>(cursor.int64(index));
}

QString textOr(const SqlCursor& cursor, int index, const QString& fallback)
{
    return cursor.isNull(index) ? fallback : cursor.text(index);
}

// Cancelling stops the watch and drops a fallback list still on its way.
class LoginListSubscription final : public Subscription
{
public:
    void cancel() override
    {
        *stopped = true;
        if (inner)
            inner->cancel();
    }

    std::shared_ptr<Subscription> inner;
    std::shared_ptr<bool> stopped = std::make_shared<bool>(false);
};

// After the watch failed: repair, then read the tolerant way. The login page must get a
// list, so any failure here ends in an empty one.
QCoro::Task<> deliverFallback(QPointer<AppDatabase> db, std::shared_ptr<bool> stopped,
                              std::function<void(std::vector<User>)> onData)
{
    std::vector<User> users;
    try {
        if (!db)
            throw SqlError(QStringLiteral("the database handle is gone"));
        UserQueries queries(*db);
        auto heal = queries.healUsersTable();
        co_await std::move(heal);
        if (!db)
            throw SqlError(QStringLiteral("the database handle is gone"));
        auto fallback = queries.getSafeActiveUsersFallback();
        users = co_await std::move(fallback);
    } catch (...) {
        users.clear();
    }
    if (*stopped || !onData)
        co_return;
    onData(std::move(users));
}

} // namespace

UserQueries::UserQueries(AppDatabase& db) : m_db(&db) {}

std::optional<User> UserQueries::getUserByUsername(SqlConnection& connection,
                                                   const QString& username)
{
    return singleUser(connection, QStringLiteral("SELECT * FROM users WHERE username = ? LIMIT 2"),
                      {username});
}

std::optional<User> UserQueries::getUserById(SqlConnection& connection, qint64 id)
{
    return singleUser(connection, QStringLiteral("SELECT * FROM users WHERE id = ?"), {id});
}

qint64 UserQueries::addUser(SqlConnection& connection, const UsersCompanion& entry)
{
    return insertRow(connection, entry);
}

int UserQueries::userCount(SqlConnection& connection)
{
    return connection.scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt();
}

std::vector<User> UserQueries::getAllUsers(SqlConnection& connection)
{
    // The default collation compares bytes, so capitals come before small letters.
    return selectRows<User>(connection, QStringLiteral("SELECT * FROM users ORDER BY username"));
}

bool UserQueries::updateUser(SqlConnection& connection, const UsersCompanion& entry)
{
    return replaceRow(connection, entry);
}

int UserQueries::updateUserColumns(SqlConnection& connection, qint64 id,
                                   const UsersCompanion& fields)
{
    UsersCompanion columns = fields;
    columns.id = Value<qint64>::absent();
    return updateRows(connection, columns, QStringLiteral("id = ?"), {id});
}

std::vector<User> UserQueries::getActiveUsers(SqlConnection& connection)
{
    return selectRows<User>(connection,
                            QStringLiteral("SELECT * FROM users WHERE active = 1 ORDER BY id"));
}

std::vector<User> UserQueries::activeUsersForLogin(SqlConnection& connection)
{
    std::vector<User> users = selectRows<User>(
        connection, QStringLiteral("SELECT * FROM users WHERE active = 1 ORDER BY sort_order, id"));
    std::erase_if(users, [](const User& user) { return user.username.startsWith(retiredPrefix); });
    return users;
}

std::vector<User> UserQueries::getSafeActiveUsersFallback(SqlConnection& connection)
{
    try {
        const qint64 now = Clock::current().nowSeconds();
        // substr, not LIKE: "_" is a wildcard there and would hide names like "a_deleted".
        const QString sql =
            QStringLiteral(
                "SELECT id, username, password_hash, default_warehouse_id, allowed_warehouse_ids, "
                "password_salt, role, allowed_pages, active, pin_hash, login_mode, display_name, "
                "avatar_preset, avatar_color, sort_order, recovery_pin_hash, kitchen_station_id, "
                "assigned_table_ids, email, %1, %2, %3 FROM users "
                "WHERE active = 1 AND substr(username, 1, 9) <> '__deleted' ORDER BY sort_order, "
                "id")
                .arg(secondsOf(QStringLiteral("created_at"), QStringLiteral("?")),
                     secondsOf(QStringLiteral("last_login_at"), QStringLiteral("NULL")),
                     secondsOf(QStringLiteral("updated_at_sync"), QStringLiteral("NULL")));
        std::vector<User> users;
        connection.query(sql, {now}, [&](const SqlCursor& c) {
            User user;
            if (c.isNull(0))
                throw SqlError(QStringLiteral("Null value in the column users.id"));
            user.id = c.int64(0);
            user.username = requiredText(c, 1, "username");
            user.passwordHash = requiredText(c, 2, "password_hash");
            user.defaultWarehouseId = optionalInteger(c, 3);
            user.allowedWarehouseIds = optionalText(c, 4);
            user.passwordSalt = optionalText(c, 5);
            user.role = requiredText(c, 6, "role");
            user.allowedPages = requiredText(c, 7, "allowed_pages");
            user.active = !c.isNull(8) && c.int64(8) == 1;
            user.pinHash = optionalText(c, 9);
            user.loginMode = textOr(c, 10, QStringLiteral("pin"));
            user.displayName = optionalText(c, 11);
            user.avatarPreset = textOr(c, 12, QStringLiteral("cashier"));
            user.avatarColor = textOr(c, 13, QStringLiteral("blue"));
            user.sortOrder = c.isNull(14) ? 0 : c.int64(14);
            user.recoveryPinHash = optionalText(c, 15);
            user.kitchenStationId = optionalInteger(c, 16);
            user.assignedTableIds = textOr(c, 17, QString());
            user.email = optionalText(c, 18);
            user.createdAt = c.isNull(19) ? now : c.int64(19);
            user.lastLoginAt = optionalInteger(c, 20);
            user.updatedAtSync = optionalInteger(c, 21);
            users.push_back(std::move(user));
        });
        return users;
    } catch (const std::exception& e) {
        printLine(QStringLiteral("⚠️ getSafeActiveUsersFallback failed: ")
                  + QString::fromUtf8(e.what()));
        return {};
    }
}

int UserQueries::healUsersTable(SqlConnection& connection)
{
    try {
        const QString sql =
            QStringLiteral("UPDATE users SET %1, %2, %3 WHERE typeof(created_at) = 'text' "
                           "OR typeof(updated_at_sync) = 'text' OR typeof(last_login_at) = 'text'")
                .arg(healedDate(QStringLiteral("created_at"), QStringLiteral("?")),
                     healedDate(QStringLiteral("updated_at_sync"), QStringLiteral("NULL")),
                     healedDate(QStringLiteral("last_login_at"), QStringLiteral("NULL")));
        return connection.execute(sql, {Clock::current().nowSeconds()});
    } catch (const std::exception& e) {
        printLine(QStringLiteral("⚠️ healUsersTable failed: ") + QString::fromUtf8(e.what()));
        return 0;
    }
}

QCoro::Task<std::optional<User>> UserQueries::getUserByUsername(QString username)
{
    return m_db->read([username](SqlConnection& c) { return getUserByUsername(c, username); });
}

QCoro::Task<std::optional<User>> UserQueries::getUserById(qint64 id)
{
    return m_db->read([id](SqlConnection& c) { return getUserById(c, id); });
}

QCoro::Task<qint64> UserQueries::addUser(UsersCompanion entry)
{
    return m_db->write([entry](SqlConnection& c) { return addUser(c, entry); }, {kUsers});
}

QCoro::Task<int> UserQueries::userCount()
{
    return m_db->read([](SqlConnection& c) { return userCount(c); });
}

QCoro::Task<std::vector<User>> UserQueries::getAllUsers()
{
    return m_db->read([](SqlConnection& c) { return getAllUsers(c); });
}

std::shared_ptr<Subscription> UserQueries::watchUsers(StreamListener<std::vector<User>> listener)
{
    return m_db->watch(
        QStringList{kUsers}, [](SqlConnection& c) { return getAllUsers(c); }, std::move(listener));
}

QCoro::Task<bool> UserQueries::updateUser(UsersCompanion entry)
{
    return m_db->write([entry](SqlConnection& c) { return updateUser(c, entry); }, {kUsers});
}

QCoro::Task<int> UserQueries::updateUserColumns(qint64 id, UsersCompanion fields)
{
    return m_db->write([id, fields](SqlConnection& c) { return updateUserColumns(c, id, fields); },
                       {kUsers});
}

QCoro::Task<std::vector<User>> UserQueries::getActiveUsers()
{
    return m_db->read([](SqlConnection& c) { return getActiveUsers(c); });
}

std::shared_ptr<Subscription> UserQueries::watchActiveUsersForLogin(
    StreamListener<std::vector<User>> listener)
{
    auto subscription = std::make_shared<LoginListSubscription>();
    QPointer<AppDatabase> db(m_db);
    StreamListener<std::vector<User>> inner;
    inner.onData = listener.onData;
    inner.onDone = listener.onDone;
    inner.onError = [db, stopped = subscription->stopped, onData = listener.onData](QString error) {
        printLine(QStringLiteral("⚠️ watchActiveUsersForLogin Stream error: ") + error
                  + QStringLiteral(" — Healing table..."));
        runDetached(QStringLiteral("users/loginList"), deliverFallback(db, stopped, onData));
    };
    subscription->inner = m_db->watch(
        QStringList{kUsers}, [](SqlConnection& c) { return activeUsersForLogin(c); },
        std::move(inner));
    return subscription;
}

QCoro::Task<std::vector<User>> UserQueries::getSafeActiveUsersFallback()
{
    try {
        auto task = m_db->read([](SqlConnection& c) { return getSafeActiveUsersFallback(c); });
        co_return co_await std::move(task);
    } catch (const std::exception& e) {
        printLine(QStringLiteral("⚠️ getSafeActiveUsersFallback failed: ")
                  + QString::fromUtf8(e.what()));
    }
    co_return std::vector<User>{};
}

QCoro::Task<> UserQueries::healUsersTable()
{
    try {
        auto task = m_db->write([](SqlConnection& c) { return healUsersTable(c); });
        const int changed = co_await std::move(task);
        // Only a real change wakes the watches: waking them after a repair that found
        // nothing would send a login list that still fails into the repair again and again.
        if (changed > 0)
            m_db->markTablesUpdated({kUsers});
    } catch (const std::exception& e) {
        printLine(QStringLiteral("⚠️ healUsersTable failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace varnek
