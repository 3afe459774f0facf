#pragma once

// Counts failed secret checks per key and refuses a key that failed 5 times within a
// sliding window of 900 seconds. The tries are rows of the store's own table, so a restart
// keeps them and two checks of one key cannot both slip past: a try takes its slot in the
// same writer transaction that counts the slots already taken, before its secret is
// checked, and gives the slot back only when the secret was right. Each store keeps its
// own tries: the keys name its users by id, and the badge map and PINs are its own.
//
// A try's age is measured on the process's monotonic clock while the process lives, so
// moving the wall clock neither lifts a block nor makes one last. A try recorded by an
// earlier run is aged by the wall clock once, when it is first seen (a try "in the future"
// counts as made right then), and is monotonic from there on: no block outlives the window
// from the moment it is seen.
//
// Every place that checks a typed secret goes through the throttle:
//   - password logins and the password re-checks: passwordKey(user id)
//   - PIN logins (also the bare-PIN and credential badge forms): pinKey(user id)
//   - the badge forms that name no user (a bound code, a bare PIN, an unknown scan):
//     kBadgeKey, which a good login never clears (one user's success says nothing about
//     the guesses made before it)
//   - the financial unlock dialog: kFinancialUnlockKey
//   - the lock screen: the locked user's keys, and kBadgeKey for what it scans
//     const auto answer = co_await LoginThrottle::guard(db, key, std::move(check));

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace varnek {

class AppDatabase;

// What a throttled check answered; a blocked one says when a try is taken again.
struct ThrottleAnswer
{
    enum class Verdict { accepted, refused, blocked };
    Verdict verdict = Verdict::refused;
    // Blocked only: seconds until the key takes a try again (at least 1).
    qint64 retryAfterSeconds = 0;

    bool accepted() const { return verdict == Verdict::accepted; }
    bool blocked() const { return verdict == Verdict::blocked; }
    // Whole minutes to tell a person, rounded up.
    qint64 retryAfterMinutes() const { return (retryAfterSeconds + 59) / 60; }
};

// What a right secret does to the key's earlier failures.
enum class SuccessClears {
    // The user proved the secret of this key: its failures are forgotten.
    key,
    // A key shared by everybody on the device: only the successful try itself is dropped.
    ownTryOnly,
};

class LoginThrottle
{
public:
    static constexpr qint64 kWindowSeconds = 900;
    static constexpr int kMaxFailures = 5;
    static inline const QString kFinancialUnlockKey = QStringLiteral("unlock:financial");
    static inline const QString kBadgeKey = QStringLiteral("badge:device");

    // "pwd:" and the user's id in decimal: two users whose names differ only in letter case
    // are two users, each with a counter of their own.
    static QString passwordKey(qint64 userId);
    // "pin:" and the user id in decimal.
    static QString pinKey(qint64 userId);

    // A slot taken by one try; none when the key was blocked.
    struct Try
    {
        std::optional<qint64> slot;
        qint64 retryAfterSeconds = 0;
        bool blocked() const { return !slot.has_value(); }
    };

    // Takes a slot for one try, counted as a failure until `succeeded` gives it back.
    static QCoro::Task<Try> begin(std::shared_ptr<AppDatabase> db, QString key);
    static QCoro::Task<> succeeded(std::shared_ptr<AppDatabase> db, QString key, Try taken,
                                   SuccessClears clears);
    // The check could not run (it threw): its slot is given back, nothing is counted.
    static QCoro::Task<> withdraw(std::shared_ptr<AppDatabase> db, Try taken);
    // Seconds until the key takes a try again; none when it is free.
    static QCoro::Task<std::optional<qint64>> blockedFor(std::shared_ptr<AppDatabase> db,
                                                         QString key);
    static QCoro::Task<bool> isBlocked(std::shared_ptr<AppDatabase> db, QString key);
    // One failure, as a wrong secret would leave it.
    static QCoro::Task<> recordFailure(std::shared_ptr<AppDatabase> db, QString key);

    // One throttled attempt: refused as blocked at once while the key is blocked (nothing
    // run, nothing recorded); otherwise its slot is taken, the check runs and a right
    // secret gives the slot back. A check that throws records nothing.
    static QCoro::Task<ThrottleAnswer> guard(std::shared_ptr<AppDatabase> db, QString key,
                                             std::function<QCoro::Task<bool>()> check,
                                             SuccessClears clears = SuccessClears::key);

    // Tests: what this process recorded is from now on seen as an earlier run's.
    static void startNewProcessForTesting();
};

} // namespace varnek
