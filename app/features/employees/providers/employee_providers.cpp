#include "features/employees/providers/employee_providers.h"

#include "core/database/queries/user_queries.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "shared/widgets/password_confirm_dialog.h"

namespace varnek {

namespace {

// The shared password confirmation, checked against the signed-in user; a cancel is a no.
QCoro::Task<bool> confirmWithPassword(QWidget* context, ProviderContainer* container, QString title,
                                      QString message, QString confirmLabel)
{
    auto asking = PasswordConfirmDialog::show(context, *container, std::move(title),
                                              std::move(message), std::move(confirmLabel));
    const std::optional<bool> answer = co_await std::move(asking);
    co_return answer.value_or(false);
}

ClearOpResult unavailable()
{
    ClearOpResult result;
    result.message = QStringLiteral(
        "Failed to clear employees: the data management service is not available");
    return result;
}

QCoro::Task<ClearOpResult> clearingUnavailable() { co_return unavailable(); }

enum class Retired { without, only };

// Streams the users table, keeping either the current or the retired accounts.
void streamUsers(Ref& ref, StreamEmitter<std::vector<User>> emit, Retired which)
{
    std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
    if (!db) {
        emit.error(QStringLiteral("no store database is open"));
        return;
    }
    StreamListener<std::vector<User>> listener;
    listener.onData = [emit, which](std::vector<User> users) {
        std::erase_if(users, [which](const User& user) {
            return EmployeeRepository::isDeletedUser(user) != (which == Retired::only);
        });
        emit.data(std::move(users));
    };
    listener.onError = [emit](QString message) { emit.error(std::move(message)); };
    std::shared_ptr<Subscription> subscription = UserQueries(*db).watchUsers(std::move(listener));
    ref.onDispose([subscription, db]() { subscription->cancel(); });
}

} // namespace

const Provider<EmployeeCloudPush> employeeCloudPushProvider(
    QStringLiteral("employeeCloudPushProvider"), [](Ref& ref) {
        // The row push is the session's own hook; tombstones and remote deletes wait for the
        // cloud sync to provide them.
        EmployeeCloudPush push;
        UserPushHook pushUser = ref.watch(syncUserPushProvider);
        if (pushUser)
            push.pushUser = [pushUser](User row) { pushUser(row); };
        return push;
    });

const Provider<PasswordConfirmPrompt> passwordConfirmPromptProvider(
    QStringLiteral("passwordConfirmPromptProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        return PasswordConfirmPrompt(
            [container](QWidget* context, QString title, QString message, QString confirmLabel) {
                return confirmWithPassword(context, container, std::move(title), std::move(message),
                                           std::move(confirmLabel));
            });
    });

const Provider<ClearEmployeesAction> clearEmployeesActionProvider(
    QStringLiteral("clearEmployeesActionProvider"),
    [](Ref&) { return ClearEmployeesAction(&clearingUnavailable); });

const Provider<std::shared_ptr<EmployeeRepository>> employeeRepositoryProvider(
    QStringLiteral("employeeRepositoryProvider"), [](Ref& ref) {
        return std::make_shared<EmployeeRepository>(ref.watch(databaseProvider),
                                                    ref.watch(employeeCloudPushProvider));
    });

const StreamProvider<std::vector<User>> employeesStreamProvider(
    QStringLiteral("employeesStreamProvider"), [](Ref& ref, StreamEmitter<std::vector<User>> emit) {
        streamUsers(ref, std::move(emit), Retired::without);
    });

const StreamProvider<std::vector<User>> deletedEmployeesStreamProvider(
    QStringLiteral("deletedEmployeesStreamProvider"),
    [](Ref& ref, StreamEmitter<std::vector<User>> emit) {
        streamUsers(ref, std::move(emit), Retired::only);
    });

} // namespace varnek
