#pragma once

// Creates, changes, retires, restores and finally deletes the app's login accounts (the
// screens call them employees). Refusals come back as an EmployeeOpResult code; only an
// unexpected database failure is thrown. Every change goes on to the shop's cloud without
// ever making the local operation fail.

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/database/app_database.h"
#include "core/database/tables/users_table.h"
#include "features/employees/domain/employee_op_result.h"

namespace varnek {

// How account changes reach the shop's cloud, where a user row is keyed by its username.
// Any member may be empty: that step is then skipped. None of them may throw.
struct EmployeeCloudPush
{
    // Started without being waited for.
    std::function<void(User row)> pushUser;
    // Pushes `row` under `name` as an inactive row.
    std::function<QCoro::Task<>(User row, QString name)> pushUserAsTombstone;
    // Deletes the cloud rows keyed by `username`.
    std::function<QCoro::Task<>(QString username)> deleteUserRemote;
};

// What the form hands over for one account.
struct EmployeeFields
{
    QString username;                   // trimmed by the repository
    std::optional<QString> displayName; // none: null on create, the stored one on update
    QString email;
    QString role;
    QString loginMode;               // "pin" or "password"
    std::optional<QString> password; // none or empty: no new password
    std::optional<QString> pin;      // none or empty: no new PIN
    QString avatarPreset;
    QString avatarColor;
    QStringList allowedPages;
    bool active = true;
};

class EmployeeRepository
{
public:
    static inline const QString deletedPrefix = QStringLiteral("__deleted_");

    EmployeeRepository(std::shared_ptr<AppDatabase> db, EmployeeCloudPush cloud);

    QCoro::Task<EmployeeOpResult> createEmployee(std::optional<QString> actingRole,
                                                 EmployeeFields fields);
    QCoro::Task<EmployeeOpResult> updateEmployee(qint64 id, std::optional<QString> actingRole,
                                                 EmployeeFields fields);
    // Retires the account: renamed into its retired form and switched inactive.
    QCoro::Task<EmployeeOpResult> deleteEmployee(qint64 id, std::optional<QString> actingRole);
    QCoro::Task<EmployeeOpResult> restoreEmployee(qint64 id);
    // Removes a retired account's row for good.
    QCoro::Task<EmployeeOpResult> permanentlyDeleteEmployee(qint64 id,
                                                            std::optional<QString> actingRole);

    static bool isDeletedUser(const User& user);
    // The name to show: for a retired account, the name it had before.
    static QString displayUsername(const User& user);
    static QString displayUsername(const QString& storedUsername);
    // "__deleted_", the milliseconds, "__", the name.
    static QString retiredUsername(const QString& username, qint64 epochMs);

private:
    // Through the one hasher, on its worker pool: the password form is deliberately slow.
    static QCoro::Task<QString> _hashPassword(QString password);
    static QCoro::Task<QString> _hashPin(QString pin);
    QCoro::Task<> _syncByUsername(QString username);
    QCoro::Task<> _deleteRemote(QString username);
    // Renames the row and sets its active flag, pushes it under the new name and drops the
    // cloud row of the old one.
    QCoro::Task<> _renameEverywhere(qint64 id, QString from, QString to, bool active);
    QCoro::Task<std::optional<User>> _findById(qint64 id);

    std::shared_ptr<AppDatabase> m_db;
    EmployeeCloudPush m_cloud;
};

} // namespace varnek
