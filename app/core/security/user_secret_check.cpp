#include "core/security/user_secret_check.h"

#include <functional>

#include "core/security/login_throttle.h"
#include "core/security/password_hasher.h"

namespace varnek {

QCoro::Task<bool> checkUserPassword(User user, QString secret)
{
    const QString stored = user.passwordHash;
    const std::optional<QString> salt = user.passwordSalt;
    std::function<QCoro::Task<bool>()> check = [secret, stored, salt] {
        return PasswordHasher::verifyAsync(secret, stored, salt);
    };
    QCoro::Task<bool> guarded = LoginThrottle::guard(LoginThrottle::passwordKey(user.username),
                                                     std::move(check));
    const bool ok = co_await std::move(guarded);
    co_return ok;
}

QCoro::Task<bool> checkUserPin(User user, QString secret)
{
    const QString stored = user.pinHash.value_or(QString());
    std::function<QCoro::Task<bool>()> check = [secret, stored] {
        return PasswordHasher::verifyPinAsync(secret, stored);
    };
    QCoro::Task<bool> guarded = LoginThrottle::guard(LoginThrottle::pinKey(user.id),
                                                     std::move(check));
    const bool ok = co_await std::move(guarded);
    co_return ok;
}

} // namespace varnek
