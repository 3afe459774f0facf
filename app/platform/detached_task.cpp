#include "platform/detached_task.h"

#include <QDebug>
#include <QMutex>

#include <exception>

namespace varnek {
namespace {

QMutex g_sinkMutex;
BackgroundErrorKindSink g_sink;

QCoro::Task<> guarded(QString source, QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        reportBackgroundError(source, QString::fromUtf8(e.what()));
    } catch (...) {
        reportBackgroundError(source, QStringLiteral("unknown error"));
    }
}

} // namespace

void setBackgroundErrorSink(BackgroundErrorSink sink)
{
    BackgroundErrorKindSink wrapped;
    if (sink)
        wrapped = [sink = std::move(sink)](const QString&, const QString& source,
                                           const QString& message) { sink(source, message); };
    setBackgroundErrorKindSink(std::move(wrapped));
}

void setBackgroundErrorKindSink(BackgroundErrorKindSink sink)
{
    QMutexLocker lock(&g_sinkMutex);
    g_sink = std::move(sink);
}

void reportBackgroundError(const QString& source, const QString& message)
{
    reportBackgroundError(QStringLiteral("background"), source, message);
}

void reportBackgroundError(const QString& kind, const QString& source, const QString& message)
{
    BackgroundErrorKindSink sink;
    {
        QMutexLocker lock(&g_sinkMutex);
        sink = g_sink;
    }
    if (sink) {
        try {
            sink(kind, source, message);
            return;
        } catch (...) {
            // A failing sink must not take the program down; fall through to the debug output.
        }
    }
    qWarning().noquote() << "[Background]" << kind << source << message;
}

void runDetached(QString source, QCoro::Task<> task)
{
    // Dropping the returned task is deliberate: the coroutine finishes on its own and
    // frees itself.
    [[maybe_unused]] auto running = guarded(std::move(source), std::move(task));
}

} // namespace varnek
