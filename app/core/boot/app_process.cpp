#include "core/boot/app_process.h"

#include <QElapsedTimer>
#include <QMutex>

namespace varnek {
namespace {

QMutex g_mutex;
QString g_version = QStringLiteral("1.0.0");
qint64 g_bootMs = 0;
RootContextResolver g_resolver;

QElapsedTimer& stopwatch()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

} // namespace

QString appVersion()
{
    QMutexLocker lock(&g_mutex);
    return g_version;
}

void setAppVersion(const QString& version)
{
    QMutexLocker lock(&g_mutex);
    g_version = version;
}

qint64 bootElapsedMs()
{
    QMutexLocker lock(&g_mutex);
    return g_bootMs;
}

void setBootElapsedMs(qint64 ms)
{
    QMutexLocker lock(&g_mutex);
    g_bootMs = ms;
}

void startBootStopwatch() { stopwatch(); }

qint64 bootStopwatchMs() { return stopwatch().elapsed(); }

RootContextResolver rootContextResolver()
{
    QMutexLocker lock(&g_mutex);
    return g_resolver;
}

void setRootContextResolver(RootContextResolver resolver)
{
    QMutexLocker lock(&g_mutex);
    g_resolver = std::move(resolver);
}

} // namespace varnek
