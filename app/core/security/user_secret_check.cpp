#include "core/security/user_secret_check.h"

#include <functional>

#include "core/security/password_hasher.h"

namespace varnek {

namespace {

QCoro::Task<ThrottleAnswer> throttled(std::shared_ptr<AppDatabase> db, QString key,
                                      std::function<QCoro::Task<bool>()> check, SecretTry how)
{
    if (how == SecretTry::counted) {
        QCoro::Task<ThrottleAnswer> guarded = LoginThrottle::guard(db, key, std::move(check));
        co_return co_await std::move(guarded);
    }
    ThrottleAnswer answer;
    QCoro::Task<std::optional<qint64>> probing = LoginThrottle::blockedFor(db, key);
    if (const std::optional<qint64> left = co_await std::move(probing)) {
        answer.verdict = ThrottleAnswer::Verdict::blocked;
        answer.retryAfterSeconds = *left;
        co_return answer;
    }
    QCoro::Task<bool> running = check();
    if (co_await std::move(running)) {
        QCoro::Task<> clearing = LoginThrottle::succeeded(db, key, {}, SuccessClears::key);
        co_await std::move(clearing);
        answer.verdict = ThrottleAnswer::Verdict::accepted;
    }
    co_return answer;
}

} // namespace

QCoro::Task<ThrottleAnswer> checkUserPassword(std::shared_ptr<AppDatabase> db, User user,
                                              QString secret, SecretTry how)
{
    const QString stored = user.passwordHash;
    const std::optional<QString> salt = user.passwordSalt;
    std::function<QCoro::Task<bool>()> check = [secret, stored, salt] {
        return PasswordHasher::verifyAsync(secret, stored, salt);
    };
    QCoro::Task<ThrottleAnswer> guarded = throttled(db, LoginThrottle::passwordKey(user.id),
                                                    std::move(check), how);
    co_return co_await std::move(guarded);
}

QCoro::Task<ThrottleAnswer> checkUserPin(std::shared_ptr<AppDatabase> db, User user, QString secret,
                                         SecretTry how)
{
    const QString stored = user.pinHash.value_or(QString());
    std::function<QCoro::Task<bool>()> check = [secret, stored] {
        return PasswordHasher::verifyPinAsync(secret, stored);
    };
    QCoro::Task<ThrottleAnswer> guarded = throttled(db, LoginThrottle::pinKey(user.id),
                                                    std::move(check), how);
    co_return co_await std::move(guarded);
}

} // namespace varnek
