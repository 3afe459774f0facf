#include "core/auth/financial_unlock.h"

#include <vector>

#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/providers/auth_provider.h"
#include "core/security/login_throttle.h"
#include "core/security/password_hasher.h"

namespace varnek {

namespace {

// Each administrator's password, then PIN, whatever the account's login mode; the hashing
// runs on the worker pool.
QCoro::Task<bool> anyAdminAccepts(std::vector<User> admins, QString code)
{
    for (const User& admin : admins) {
        if (!admin.passwordHash.isEmpty()) {
            auto password = PasswordHasher::verifyAsync(code, admin.passwordHash,
                                                        admin.passwordSalt);
            if (co_await std::move(password))
                co_return true;
        }
        if (admin.pinHash && !admin.pinHash->isEmpty()) {
            auto pin = PasswordHasher::verifyPinAsync(code, *admin.pinHash);
            if (co_await std::move(pin))
                co_return true;
        }
    }
    co_return false;
}

} // namespace

void FinancialsUnlockedNotifier::_sessionUser(const std::optional<QString>& username)
{
    if (m_seen && username != m_username)
        setState(false);
    m_seen = true;
    m_username = username;
}

const NotifierProvider<FinancialsUnlockedNotifier> financialsUnlockedProvider(
    QStringLiteral("financialsUnlockedProvider"), [](Ref& ref) {
        auto notifier = std::make_shared<FinancialsUnlockedNotifier>();
        // Only a change of the user name locks again, not every change of the session
        // record (a refresh of the same user's pages keeps the figures shown).
        std::weak_ptr<FinancialsUnlockedNotifier> target = notifier;
        auto subscription = std::make_shared<ProviderSubscription>(ref.container().listen(
            authProvider,
            [target](const AuthState& state) {
                if (auto flag = target.lock())
                    flag->_sessionUser(state.username);
            },
            true));
        ref.onDispose([subscription] { subscription->cancel(); });
        return notifier;
    });

QCoro::Task<bool> verifyAdminCode(std::shared_ptr<AppDatabase> db, QString code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    UserQueries users(*db);
    auto read = users.getActiveUsers();
    const std::vector<User> active = co_await std::move(read);
    std::vector<User> admins;
    for (const User& user : active) {
        if (user.active && user.role == QLatin1String("admin"))
            admins.push_back(user);
    }
    // A supervisor code is a secret like a login's: wrong guesses count toward the
    // throttle, and a blocked key refuses without checking.
    auto attempt = LoginThrottle::guard(db, LoginThrottle::kFinancialUnlockKey, [admins, trimmed] {
        return anyAdminAccepts(admins, trimmed);
    });
    const ThrottleAnswer answer = co_await std::move(attempt);
    co_return answer.accepted();
}

} // namespace varnek
