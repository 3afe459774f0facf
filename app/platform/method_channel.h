#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>

namespace varnek {

struct MethodCall
{
    QString method;
    // Null when the call carries no argument; otherwise a bool, number, text, list or map.
    QVariant arguments;
};

// What a handler answers: a value, an error, or that it does not know the method.
class MethodResult
{
public:
    enum class Kind { Success, Error, NotImplemented };

    MethodResult() : m_kind(Kind::NotImplemented) {}

    static MethodResult success(QVariant value = {})
    {
        return MethodResult(Kind::Success, std::move(value));
    }
    static MethodResult error(QString code, QString message = {}, QVariant details = {});
    static MethodResult notImplemented() { return MethodResult(Kind::NotImplemented, {}); }

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }
    const QVariant& value() const { return m_value; }
    const QString& errorCode() const { return m_errorCode; }
    const QString& errorMessage() const { return m_errorMessage; }
    const QVariant& errorDetails() const { return m_value; }

private:
    MethodResult(Kind kind, QVariant value) : m_kind(kind), m_value(std::move(value)) {}
    Kind m_kind;
    QVariant m_value;
    QString m_errorCode;
    QString m_errorMessage;
};

using MethodCallHandler = std::function<MethodResult(const MethodCall&)>;

// The switchboard between the app and the program that carries it: one handler per
// channel name. Handlers run on the thread that owns the messenger.
class ChannelMessenger : public QObject
{
    Q_OBJECT
public:
    explicit ChannelMessenger(QObject* parent = nullptr);

    // Replaces the channel's handler; an empty handler removes it.
    void setHandler(const QString& channel, MethodCallHandler handler);
    bool hasHandler(const QString& channel) const;

    // Runs the call now: at once on the messenger's thread; from another thread, on the
    // messenger's thread while the caller waits (that thread's event loop must be running).
    // A channel without a handler answers "not implemented"; a handler that throws
    // answers the error "handler-failed".
    MethodResult send(const QString& channel, const MethodCall& call) const;

private:
    friend class MethodChannel;
    // On the messenger's thread.
    MethodResult sendHere(const QString& channel, const MethodCall& call) const;

    mutable QMutex m_mutex;
    QHash<QString, MethodCallHandler> m_handlers;
};

// A named channel on a messenger: the side that answers installs a handler, the side
// that asks awaits invokeMethod.
class MethodChannel
{
public:
    MethodChannel(ChannelMessenger& messenger, QString name);

    const QString& name() const { return m_name; }
    void setMethodCallHandler(MethodCallHandler handler);

    // Delivered on the messenger's thread from its event loop, never inside the caller's
    // stack, so a handler that closes a window cannot pull the caller's frame away; the
    // answer comes back on the caller's thread.
    QCoro::Task<MethodResult> invokeMethod(QString method, QVariant arguments = {}) const;

    // For callers that need the answer now (see ChannelMessenger::send).
    MethodResult invokeMethodNow(const QString& method, const QVariant& arguments = {}) const;

private:
    ChannelMessenger* m_messenger;
    QString m_name;
};

} // namespace varnek
