#include "platform/detached_task.h"

#include <QDebug>
#include <QMutex>

#include <exception>

namespace varnek {
namespace {

QMutex g_sinkMutex;
BackgroundErrorSink g_sink;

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
    QMutexLocker lock(&g_sinkMutex);
    g_sink = std::move(sink);
}

void reportBackgroundError(const QString& source, const QString& message)
{
    BackgroundErrorSink sink;
    {
        QMutexLocker lock(&g_sinkMutex);
        sink = g_sink;
    }
    if (sink) {
        try {
            sink(source, message);
            return;
        } catch (...) {
            // A failing sink must not take the program down; fall through to the debug output.
        }
    }
    qWarning().noquote() << "[Background]" << source << message;
}

void runDetached(QString source, QCoro::Task<> task)
{
    // Dropping the returned task is deliberate: the coroutine finishes on its own and
    // frees itself.
    [[maybe_unused]] auto running = guarded(std::move(source), std::move(task));
}

} // namespace varnek
