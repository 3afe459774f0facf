#pragma once

// Counts failed secret checks per key in memory and refuses a key that failed 5 times
// within a sliding window of 900 seconds. The counters are process-wide: a logout or a
// store switch keeps them, an app restart drops them. Times come from Clock::current().
//
// Every place that checks a typed secret goes through the throttle, not only the login:
//   - password logins and the password re-checks: passwordKey(username)
//   - PIN logins (also the bare-PIN and credential badge forms): pinKey(userId)
//   - the administrator prompt: passwordKey("admin") via AuthNotifier::verifyAdminPassword
//   - the financial unlock dialog: kFinancialUnlockKey
//   - the lock screen: passwordKey / pinKey of the locked user
// Callers outside the login wrap their check in `guard`, which refuses a blocked key
// without running the check and records the outcome:
//     const bool ok = co_await LoginThrottle::guard(LoginThrottle::kFinancialUnlockKey,
//                                                   std::move(check));

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace varnek {

class LoginThrottle
{
public:
    static constexpr qint64 kWindowSeconds = 900;
    static constexpr int kMaxFailures = 5;
    static inline const QString kFinancialUnlockKey = QStringLiteral("unlock:financial");

    // "pwd:" and the user name in lower case.
    static QString passwordKey(const QString& username);
    // "pin:" and the user id in decimal.
    static QString pinKey(qint64 userId);

    static bool isBlocked(const QString& key);
    static void recordFailure(const QString& key);
    static void recordSuccess(const QString& key);

    // One throttled attempt: false at once while the key is blocked (nothing recorded);
    // otherwise runs the check and records its outcome. A check that throws records nothing.
    static QCoro::Task<bool> guard(QString key, std::function<QCoro::Task<bool>()> check);

    // Forgets every counter (tests only).
    static void resetForTesting();

private:
    static void _prune(const QString& key);
};

} // namespace varnek
