#include "platform/method_channel.h"

#include <QPointer>

#include <QPromise>
#include <QThread>

#include <qcoro/qcorofuture.h>

#include <exception>

namespace varnek {

MethodResult MethodResult::error(QString code, QString message, QVariant details)
{
    MethodResult result(Kind::Error, std::move(details));
    result.m_errorCode = std::move(code);
    result.m_errorMessage = std::move(message);
    return result;
}

ChannelMessenger::ChannelMessenger(QObject* parent) : QObject(parent) {}

void ChannelMessenger::setHandler(const QString& channel, MethodCallHandler handler)
{
    QMutexLocker lock(&m_mutex);
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool ChannelMessenger::hasHandler(const QString& channel) const
{
    QMutexLocker lock(&m_mutex);
    return m_handlers.contains(channel);
}

MethodResult ChannelMessenger::send(const QString& channel, const MethodCall& call) const
{
    if (QThread::currentThread() != thread()) {
        // Handlers belong to the messenger's thread; this caller waits for the answer.
        MethodResult result;
        QMetaObject::invokeMethod(
            const_cast<ChannelMessenger*>(this),
            [this, &result, &channel, &call] { result = sendHere(channel, call); },
            Qt::BlockingQueuedConnection);
        return result;
    }
    return sendHere(channel, call);
}

MethodResult ChannelMessenger::sendHere(const QString& channel, const MethodCall& call) const
{
    MethodCallHandler handler;
    {
        QMutexLocker lock(&m_mutex);
        handler = m_handlers.value(channel);
    }
    if (!handler)
        return MethodResult::notImplemented();
    try {
        return handler(call);
    } catch (const std::exception& e) {
        return MethodResult::error(QStringLiteral("handler-failed"), QString::fromUtf8(e.what()));
    } catch (...) {
        return MethodResult::error(QStringLiteral("handler-failed"));
    }
}

MethodChannel::MethodChannel(ChannelMessenger& messenger, QString name)
    : m_messenger(&messenger), m_name(std::move(name))
{}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    m_messenger->setHandler(m_name, std::move(handler));
}

QCoro::Task<MethodResult> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    QPointer<ChannelMessenger> messenger = m_messenger;
    // Always through the messenger's event loop, even from its own thread: the answer never
    // arrives inside the caller's frame, and the handler runs where the messenger lives.
    auto promise = std::make_shared<QPromise<MethodResult>>();
    QFuture<MethodResult> answer = promise->future();
    promise->start();
    const bool posted = messenger
                        && QMetaObject::invokeMethod(
                            messenger.data(),
                            [messenger, promise, channel = m_name,
                             call = MethodCall{std::move(method), std::move(arguments)}] {
                                promise->addResult(messenger ? messenger->sendHere(channel, call)
                                                             : MethodResult::notImplemented());
                                promise->finish();
                            },
                            Qt::QueuedConnection);
    if (!posted)
        co_return MethodResult::notImplemented();
    co_await qCoro(answer).waitForFinished();
    // A messenger gone before the call ran drops it: nobody is there to answer.
    if (answer.isCanceled() || answer.resultCount() == 0)
        co_return MethodResult::notImplemented();
    co_return answer.result();
}

MethodResult MethodChannel::invokeMethodNow(const QString& method, const QVariant& arguments) const
{
    return m_messenger->send(m_name, MethodCall{method, arguments});
}

} // namespace varnek
