#pragma once

// Providers whose value arrives later: a stream of values (a watched query, a socket's
// state) or the result of one awaited task. Both are notifier providers whose state is an
// AsyncValue: loading, a value, or an error, keeping the last value while it reloads.

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "platform/detached_task.h"
#include "platform/provider_container.h"

namespace varnek {

template <class T>
struct AsyncValue
{
    enum class Status { Loading, Data, Error };

    Status status = Status::Loading;
    std::optional<T> value; // the latest value, also while loading again or after an error
    QString error;

    static AsyncValue loading(std::optional<T> previous = std::nullopt)
    {
        return {Status::Loading, std::move(previous), {}};
    }
    static AsyncValue data(T v) { return {Status::Data, std::move(v), {}}; }
    static AsyncValue failure(QString message, std::optional<T> previous = std::nullopt)
    {
        return {Status::Error, std::move(previous), std::move(message)};
    }

    bool isLoading() const { return status == Status::Loading; }
    bool hasError() const { return status == Status::Error; }
    bool hasValue() const { return value.has_value(); }
    const T* valueOrNull() const { return value ? &*value : nullptr; }
    T valueOr(T fallback) const { return value ? *value : std::move(fallback); }

    // The formatter of Debian 12 cannot lay out a requires clause.
    // clang-format off
    bool operator==(const AsyncValue& other) const
        requires requires(const T& a, const T& b) { a == b; }
    {
        return status == other.status && value == other.value && error == other.error;
    }
    // clang-format on
};

template <class T>
class AsyncNotifier : public Notifier<AsyncValue<T>>
{
public:
    AsyncNotifier() : Notifier<AsyncValue<T>>(AsyncValue<T>::loading()) {}

    void setData(T value) { this->setState(AsyncValue<T>::data(std::move(value))); }
    void setError(QString message)
    {
        this->setState(AsyncValue<T>::failure(std::move(message), this->state().value));
    }
    void setLoading() { this->setState(AsyncValue<T>::loading(this->state().value)); }
};

// Passed to a stream provider's recipe: the way to hand it values. Safe to keep in any
// callback: after the provider's value is disposed it does nothing.
template <class T>
class StreamEmitter
{
public:
    explicit StreamEmitter(std::weak_ptr<AsyncNotifier<T>> target) : m_target(std::move(target)) {}
    void data(T value) const
    {
        if (auto target = m_target.lock())
            target->setData(std::move(value));
    }
    void error(QString message) const
    {
        if (auto target = m_target.lock())
            target->setError(std::move(message));
    }

private:
    std::weak_ptr<AsyncNotifier<T>> m_target;
};

// A value that keeps arriving: the recipe starts the source, hands values to the emitter
// and stops the source in ref.onDispose.
template <class T>
class StreamProvider final : public ProviderBase
{
public:
    using NotifierType = AsyncNotifier<T>;
    using ValueType = AsyncValue<T>;
    using Create = std::function<void(Ref&, StreamEmitter<T>)>;

    StreamProvider(QString name, Create start)
        : ProviderBase(std::move(name)), m_start(std::move(start))
    {}

    Erased create(Ref& ref) const override
    {
        auto notifier = std::make_shared<AsyncNotifier<T>>();
        m_start(ref, StreamEmitter<T>(notifier));
        return notifier;
    }
    NotifierBase* notifierOf(const Erased& erased) const override
    {
        return static_cast<NotifierType*>(erased.get());
    }

    ProviderOverride overrideWithValue(AsyncValue<T> value) const
    {
        return {this, [value = std::move(value)](Ref&) -> Erased {
                    auto notifier = std::make_shared<AsyncNotifier<T>>();
                    if (value.hasError())
                        notifier->setError(value.error);
                    else if (value.value)
                        notifier->setData(*value.value);
                    return notifier;
                }};
    }

    static const ValueType& unwrap(const Erased& erased)
    {
        return static_cast<const NotifierType*>(erased.get())->state();
    }

private:
    Create m_start;
};

// The result of one task, started when the provider is first read; reading it again after
// an invalidation starts the task anew. A result that arrives after its provider was
// disposed is dropped.
template <class T>
class FutureProvider final : public ProviderBase
{
public:
    using NotifierType = AsyncNotifier<T>;
    using ValueType = AsyncValue<T>;
    using Create = std::function<QCoro::Task<T>(Ref&)>;

    FutureProvider(QString name, Create create)
        : ProviderBase(std::move(name)), m_create(std::move(create))
    {}

    Erased create(Ref& ref) const override
    {
        auto notifier = std::make_shared<AsyncNotifier<T>>();
        runDetached(name(), settle(std::weak_ptr<AsyncNotifier<T>>(notifier), m_create(ref)));
        return notifier;
    }
    NotifierBase* notifierOf(const Erased& erased) const override
    {
        return static_cast<NotifierType*>(erased.get());
    }

    static const ValueType& unwrap(const Erased& erased)
    {
        return static_cast<const NotifierType*>(erased.get())->state();
    }

private:
    static QCoro::Task<> settle(std::weak_ptr<AsyncNotifier<T>> target, QCoro::Task<T> task)
    {
        try {
            T value = co_await std::move(task);
            if (auto notifier = target.lock())
                notifier->setData(std::move(value));
        } catch (const std::exception& e) {
            if (auto notifier = target.lock())
                notifier->setError(QString::fromUtf8(e.what()));
        }
    }

    Create m_create;
};

} // namespace varnek
