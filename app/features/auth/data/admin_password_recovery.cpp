#include "features/auth/data/admin_password_recovery.h"

#include <exception>
#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/security/password_hasher.h"
#include "platform/clock.h"

namespace varnek {
namespace {

const QString kAdminRole = QStringLiteral("admin");

bool isRetired(const User& user) { return user.username.startsWith(UserQueries::retiredPrefix); }

} // namespace

QString AdminPasswordRecovery::newPasswordProblem(const QString& password,
                                                  const QString& confirmation)
{
    if (password.size() < kMinPasswordLength) {
        return currentLocalizations().authRecoveryPasswordTooShort();
    }
    if (confirmation != password) {
        return currentLocalizations().authRecoveryPasswordsDiffer();
    }
    return {};
}

std::optional<User> AdminPasswordRecovery::chooseTarget(const std::vector<User>& usersByName)
{
    const User* firstAdmin = nullptr;
    const User* firstUser = nullptr;
    for (const User& user : usersByName) {
        if (isRetired(user))
            continue;
        if (!firstUser)
            firstUser = &user;
        if (user.role != kAdminRole)
            continue;
        if (user.active)
            return user;
        if (!firstAdmin)
            firstAdmin = &user;
    }
    if (firstAdmin)
        return *firstAdmin;
    if (firstUser)
        return *firstUser;
    return std::nullopt;
}

QCoro::Task<> AdminPasswordRecovery::applyNewPassword(std::shared_ptr<AppDatabase> db,
                                                      QString newPassword,
                                                      std::function<void(const User&)> pushUser)
{
    if (!db)
        throw std::runtime_error("No database is open.");
    UserQueries users(*db);
    auto reading = users.getAllUsers();
    const std::vector<User> all = co_await std::move(reading);
    const std::optional<User> target = chooseTarget(all);
    if (!target) {
        throw std::runtime_error(currentLocalizations().authRecoveryNoAccount().toStdString());
    }

    auto hashing = PasswordHasher::hashPbkdf2Async(newPassword);
    const QString hash = co_await std::move(hashing);

    UsersCompanion entry;
    entry.id = target->id;
    entry.username = target->username;
    entry.passwordHash = hash;
    entry.passwordSalt = std::optional<QString>();
    entry.active = true;
    entry.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
    auto writing = users.updateUser(entry);
    if (!co_await std::move(writing))
        throw std::runtime_error("The account disappeared before its password was saved.");

    // The push is a courtesy to the other devices; the password is already saved here.
    try {
        auto rereading = users.getUserByUsername(target->username);
        const std::optional<User> written = co_await std::move(rereading);
        if (written && pushUser)
            pushUser(*written);
    } catch (...) {}
}

} // namespace varnek
