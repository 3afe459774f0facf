#include "core/security/login_throttle.h"

#include <QMutex>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/open_time/raw_sql_tables.h"
#include "platform/clock.h"

namespace varnek {

namespace {

constexpr qint64 kWindowMs = LoginThrottle::kWindowSeconds * 1000;

// Tells this run's tries, aged on its monotonic clock, from an earlier run's.
QMutex g_tokenMutex;
QString& processTokenSlot()
{
    static QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return token;
}

QString processToken()
{
    QMutexLocker lock(&g_tokenMutex);
    return processTokenSlot();
}

// "Now" read once on the calling thread and handed to the writer.
struct Moment
{
    qint64 wallMs;
    qint64 elapsedMs;
    QString token;

    static Moment now()
    {
        const Clock& clock = Clock::current();
        return {clock.now().toMSecsSinceEpoch(), clock.elapsedMs(), processToken()};
    }
};

struct Count
{
    int live = 0;
    qint64 retryAfterMs = 0;
};

// The key's tries still inside the window, the expired ones deleted and an earlier run's
// brought onto this run's clock. Runs inside the writer's transaction.
Count countLive(SqlConnection& c, const QString& key, const Moment& at)
{
    open_time::createLoginThrottleTries(c);
    std::vector<qint64> ages;
    std::vector<qint64> expired;
    struct Adopted
    {
        qint64 id;
        qint64 ageMs;
    };
    std::vector<Adopted> adopted;
    c.query(QStringLiteral("SELECT id, tried_at_ms, process_token, elapsed_ms "
                           "FROM login_throttle_tries WHERE throttle_key = ?"),
            {key}, [&](SqlCursor& row) {
                const qint64 id = row.int64(0);
                qint64 age = 0;
                if (row.text(2) == at.token) {
                    age = at.elapsedMs - row.int64(3);
                } else {
                    // Seen for the first time in this run: its wall time is all there is,
                    // and a time ahead of ours (the clock was put back) is taken as now.
                    age = at.wallMs - row.int64(1);
                    adopted.push_back({id, std::max<qint64>(age, 0)});
                }
                age = std::max<qint64>(age, 0);
                if (age > kWindowMs)
                    expired.push_back(id);
                else
                    ages.push_back(age);
            });
    for (const qint64 id : expired)
        c.execute(QStringLiteral("DELETE FROM login_throttle_tries WHERE id = ?"), {id});
    for (const Adopted& a : adopted) {
        if (a.ageMs > kWindowMs)
            continue;
        c.execute(QStringLiteral("UPDATE login_throttle_tries SET process_token = ?, "
                                 "elapsed_ms = ?, tried_at_ms = ? WHERE id = ?"),
                  {at.token, at.elapsedMs - a.ageMs, at.wallMs - a.ageMs, a.id});
    }
    Count count;
    count.live = int(ages.size());
    if (count.live >= LoginThrottle::kMaxFailures) {
        // The block lifts once all but four of the live tries are older than the window.
        std::sort(ages.begin(), ages.end(), std::greater<>());
        const qint64 deciding = ages[std::size_t(count.live - LoginThrottle::kMaxFailures)];
        count.retryAfterMs = std::max<qint64>(kWindowMs - deciding, 1);
    }
    return count;
}

qint64 wholeSeconds(qint64 ms) { return std::max<qint64>((ms + 999) / 1000, 1); }

} // namespace

QString LoginThrottle::passwordKey(qint64 userId)
{
    return QStringLiteral("pwd:") + QString::number(userId);
}

QString LoginThrottle::pinKey(qint64 userId)
{
    return QStringLiteral("pin:") + QString::number(userId);
}

QCoro::Task<LoginThrottle::Try> LoginThrottle::begin(std::shared_ptr<AppDatabase> db, QString key)
{
    const Moment at = Moment::now();
    QCoro::Task<Try> taking = db->transaction([key, at](Transaction& tx) {
        SqlConnection& c = tx.connection();
        const Count count = countLive(c, key, at);
        Try taken;
        if (count.live >= kMaxFailures) {
            taken.retryAfterSeconds = wholeSeconds(count.retryAfterMs);
            return taken;
        }
        c.execute(QStringLiteral("INSERT INTO login_throttle_tries (throttle_key, tried_at_ms, "
                                 "process_token, elapsed_ms) VALUES (?, ?, ?, ?)"),
                  {key, at.wallMs, at.token, at.elapsedMs});
        taken.slot = c.lastInsertRowId();
        return taken;
    });
    co_return co_await std::move(taking);
}

QCoro::Task<> LoginThrottle::succeeded(std::shared_ptr<AppDatabase> db, QString key, Try taken,
                                       SuccessClears clears)
{
    QCoro::Task<> giving = db->transaction([key, taken, clears](Transaction& tx) {
        SqlConnection& c = tx.connection();
        open_time::createLoginThrottleTries(c);
        if (clears == SuccessClears::key)
            c.execute(QStringLiteral("DELETE FROM login_throttle_tries WHERE throttle_key = ?"),
                      {key});
        else if (taken.slot)
            c.execute(QStringLiteral("DELETE FROM login_throttle_tries WHERE id = ?"),
                      {*taken.slot});
    });
    co_await std::move(giving);
}

QCoro::Task<> LoginThrottle::withdraw(std::shared_ptr<AppDatabase> db, Try taken)
{
    if (!taken.slot)
        co_return;
    const qint64 slot = *taken.slot;
    QCoro::Task<> giving = db->transaction([slot](Transaction& tx) {
        SqlConnection& c = tx.connection();
        open_time::createLoginThrottleTries(c);
        c.execute(QStringLiteral("DELETE FROM login_throttle_tries WHERE id = ?"), {slot});
    });
    co_await std::move(giving);
}

QCoro::Task<std::optional<qint64>> LoginThrottle::blockedFor(std::shared_ptr<AppDatabase> db,
                                                             QString key)
{
    const Moment at = Moment::now();
    QCoro::Task<std::optional<qint64>> reading = db->transaction(
        [key, at](Transaction& tx) -> std::optional<qint64> {
            const Count count = countLive(tx.connection(), key, at);
            if (count.live < kMaxFailures)
                return std::nullopt;
            return wholeSeconds(count.retryAfterMs);
        });
    co_return co_await std::move(reading);
}

QCoro::Task<bool> LoginThrottle::isBlocked(std::shared_ptr<AppDatabase> db, QString key)
{
    QCoro::Task<std::optional<qint64>> reading = blockedFor(std::move(db), std::move(key));
    const std::optional<qint64> left = co_await std::move(reading);
    co_return left.has_value();
}

QCoro::Task<> LoginThrottle::recordFailure(std::shared_ptr<AppDatabase> db, QString key)
{
    QCoro::Task<Try> taking = begin(std::move(db), std::move(key));
    co_await std::move(taking);
}

QCoro::Task<ThrottleAnswer> LoginThrottle::guard(std::shared_ptr<AppDatabase> db, QString key,
                                                 std::function<QCoro::Task<bool>()> check,
                                                 SuccessClears clears)
{
    QCoro::Task<Try> taking = begin(db, key);
    const Try taken = co_await std::move(taking);
    ThrottleAnswer answer;
    if (taken.blocked()) {
        answer.verdict = ThrottleAnswer::Verdict::blocked;
        answer.retryAfterSeconds = taken.retryAfterSeconds;
        co_return answer;
    }
    bool ok = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> running = check();
        ok = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QCoro::Task<> giving = withdraw(db, taken);
        co_await std::move(giving);
        std::rethrow_exception(failure);
    }
    if (ok) {
        QCoro::Task<> giving = succeeded(db, key, taken, clears);
        co_await std::move(giving);
        answer.verdict = ThrottleAnswer::Verdict::accepted;
    }
    co_return answer;
}

void LoginThrottle::startNewProcessForTesting()
{
    QMutexLocker lock(&g_tokenMutex);
    processTokenSlot() = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace varnek
