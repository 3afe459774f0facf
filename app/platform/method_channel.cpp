#include "platform/method_channel.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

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
    const QString channel = m_name;
    // One turn of the event loop first: the answer never arrives inside the caller's frame.
    QTimer hop;
    hop.setSingleShot(true);
    hop.start(0);
    co_await hop;
    if (!messenger)
        co_return MethodResult::notImplemented();
    co_return messenger->send(channel, MethodCall{std::move(method), std::move(arguments)});
}

MethodResult MethodChannel::invokeMethodNow(const QString& method, const QVariant& arguments) const
{
    return m_messenger->send(m_name, MethodCall{method, arguments});
}

} // namespace varnek
