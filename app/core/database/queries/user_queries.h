#pragma once

// The people who log in: lookups, the full list, writes, and the login list with the
// repair that keeps it readable when an older file stored its dates as text. Hashes and
// the salt never go into a printed line or an error text.

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/users_table.h"

namespace varnek {

class UserQueries
{
public:
    // A retired user's name begins with this; the login list never shows one.
    static inline const QString retiredPrefix = QStringLiteral("__deleted");

    explicit UserQueries(AppDatabase& db);

    // Exact match, same case.
    QCoro::Task<std::optional<User>> getUserByUsername(QString username);
    QCoro::Task<std::optional<User>> getUserById(qint64 id);
    // Absent columns take their defaults; an existing name fails on the unique constraint.
    QCoro::Task<qint64> addUser(UsersCompanion entry);
    // Every row, retired and inactive users included.
    QCoro::Task<int> userCount();
    // Ordered by name in byte order (capitals first).
    QCoro::Task<std::vector<User>> getAllUsers();
    std::shared_ptr<Subscription> watchUsers(StreamListener<std::vector<User>> listener);
    // Writes the present columns over the row with the entry's id; the entry must carry
    // the id, the name and the password hash. True when that row existed.
    QCoro::Task<bool> updateUser(UsersCompanion entry);
    // Writes only the present columns of `fields` into the row with that id (a login stamp,
    // a rewritten hash). The number of rows changed.
    QCoro::Task<int> updateUserColumns(qint64 id, UsersCompanion fields);
    // Every active row, retired ones included, by id.
    QCoro::Task<std::vector<User>> getActiveUsers();

    // The login list: active, non-retired users by sort order, then id. It never delivers
    // an error: an unreadable table is repaired and read by the tolerant query instead.
    std::shared_ptr<Subscription> watchActiveUsersForLogin(
        StreamListener<std::vector<User>> listener);
    // The login list read once by the tolerant query; empty instead of failing.
    QCoro::Task<std::vector<User>> getSafeActiveUsersFallback();
    // Rewrites text dates as unix seconds and wakes the watches of `users` when it changed
    // anything. Never fails.
    QCoro::Task<> healUsersTable();

    static std::optional<User> getUserByUsername(SqlConnection& connection,
                                                 const QString& username);
    static std::optional<User> getUserById(SqlConnection& connection, qint64 id);
    static qint64 addUser(SqlConnection& connection, const UsersCompanion& entry);
    static int userCount(SqlConnection& connection);
    static std::vector<User> getAllUsers(SqlConnection& connection);
    static bool updateUser(SqlConnection& connection, const UsersCompanion& entry);
    static int updateUserColumns(SqlConnection& connection, qint64 id,
                                 const UsersCompanion& fields);
    static std::vector<User> getActiveUsers(SqlConnection& connection);
    // The typed read behind the login list, retired users already left out; fails on a
    // date it cannot read.
    static std::vector<User> activeUsersForLogin(SqlConnection& connection);
    static std::vector<User> getSafeActiveUsersFallback(SqlConnection& connection);
    // The number of rows rewritten; 0 after a failure, which is printed.
    static int healUsersTable(SqlConnection& connection);

private:
    AppDatabase* m_db;
};

} // namespace varnek
