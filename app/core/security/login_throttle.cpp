#include "core/security/login_throttle.h"

#include <QHash>
#include <QList>

#include "platform/clock.h"

namespace varnek {

namespace {

// Times (Unix seconds) of each key's failures, oldest first; a key is present only while
// its list is not empty. Touched from the UI thread only.
QHash<QString, QList<qint64>>& attempts()
{
    static QHash<QString, QList<qint64>> map;
    return map;
}

} // namespace

QString LoginThrottle::passwordKey(const QString& username)
{
    return QStringLiteral("pwd:") + username.toLower();
}

QString LoginThrottle::pinKey(qint64 userId)
{
    return QStringLiteral("pin:") + QString::number(userId);
}

void LoginThrottle::_prune(const QString& key)
{
    auto it = attempts().find(key);
    if (it == attempts().end())
        return;
    const qint64 oldest = Clock::current().nowSeconds() - kWindowSeconds;
    it->removeIf([oldest](qint64 when) { return when < oldest; });
    if (it->isEmpty())
        attempts().erase(it);
}

bool LoginThrottle::isBlocked(const QString& key)
{
    _prune(key);
    return attempts().value(key).size() >= kMaxFailures;
}

void LoginThrottle::recordFailure(const QString& key)
{
    _prune(key);
    attempts()[key].append(Clock::current().nowSeconds());
}

void LoginThrottle::recordSuccess(const QString& key) { attempts().remove(key); }

QCoro::Task<bool> LoginThrottle::guard(QString key, std::function<QCoro::Task<bool>()> check)
{
    if (isBlocked(key))
        co_return false;
    QCoro::Task<bool> running = check();
    const bool ok = co_await std::move(running);
    if (ok)
        recordSuccess(key);
    else
        recordFailure(key);
    co_return ok;
}

void LoginThrottle::resetForTesting() { attempts().clear(); }

} // namespace varnek
