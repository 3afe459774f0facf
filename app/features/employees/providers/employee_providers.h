#pragma once

// The employees feature's state holders: the repository over the active store, the two
// live lists of accounts (current and retired), and the hooks through which it reaches
// parts of the app that other features provide.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/database/tables/users_table.h"
#include "features/employees/data/employee_repository.h"
#include "platform/async_providers.h"
#include "platform/provider_container.h"

class QWidget;

namespace varnek {

// ---- Hooks of neighbouring parts ----

// How account changes reach the shop's cloud. Default: nothing leaves the device.
extern const Provider<EmployeeCloudPush> employeeCloudPushProvider;

// Asks the signed-in user to type their password again before a sensitive action: the
// context, the title, the message and the confirm label; true only when verified.
// Default: the shared password confirmation dialog over the signed-in user's secret.
using PasswordConfirmPrompt = std::function<QCoro::Task<bool>(
    QWidget* context, QString title, QString message, QString confirmLabel)>;
extern const Provider<PasswordConfirmPrompt> passwordConfirmPromptProvider;

// Deletes every account but the kept admin one, after an automatic backup; the cloud is
// left alone. Answers whether it worked and a message to show.
struct ClearOpResult
{
    bool success = false;
    QString message;
};
using ClearEmployeesAction = std::function<QCoro::Task<ClearOpResult>()>;
// Default: refuses with a message, nothing is deleted.
extern const Provider<ClearEmployeesAction> clearEmployeesActionProvider;

// ---- State holders ----

extern const Provider<std::shared_ptr<EmployeeRepository>> employeeRepositoryProvider;
// Every account in ascending username order, inactive ones included, retired ones left out.
extern const StreamProvider<std::vector<User>> employeesStreamProvider;
// The same list keeping only the retired accounts.
extern const StreamProvider<std::vector<User>> deletedEmployeesStreamProvider;

} // namespace varnek
