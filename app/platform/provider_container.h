#pragma once

// The app's state container. A provider is a named recipe for one piece of app-wide state
// (a repository, a settings record, a list of carts); a ProviderContainer builds each one
// the first time it is read and keeps it. A provider that watches another is rebuilt after
// that one changes or is invalidated, and everything a rebuilt provider had registered with
// onDispose runs first. Tests build their own container with overrides.
//
//   inline const Provider<std::shared_ptr<OrdersRepository>> ordersRepositoryProvider(
//       "ordersRepositoryProvider",
//       [](Ref& ref) { return std::make_shared<OrdersRepository>(ref.watch(appDatabaseProvider)); });

#include <QObject>
#include <QString>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace varnek {

class ProviderContainer;
class Ref;
struct ProviderElement;

// What notifier providers hold: a QObject whose `changed` tells watchers to look again.
class NotifierBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void changed();
};

// Holds one immutable state record and announces every replacement of it.
template <class State>
class Notifier : public NotifierBase
{
public:
    using StateType = State;

    explicit Notifier(State initial = State{})
        : m_state(std::make_shared<const State>(std::move(initial)))
    {}

    const State& state() const { return *m_state; }

protected:
    // Replaces the state; watchers hear of it unless the new record equals the old one.
    void setState(State next)
    {
        if constexpr (requires(const State& a, const State& b) { a == b; }) {
            if (next == *m_state)
                return;
        }
        m_state = std::make_shared<const State>(std::move(next));
        Q_EMIT changed();
    }

    template <class Fn>
    void update(Fn&& fn)
    {
        setState(std::forward<Fn>(fn)(*m_state));
    }

private:
    std::shared_ptr<const State> m_state;
};

// Identity and type-erased recipe of a provider. Providers are long-lived objects (usually
// globals); the container keys its elements by their address.
class ProviderBase
{
public:
    using Erased = std::shared_ptr<void>;
    using ErasedCreate = std::function<Erased(Ref&)>;

    explicit ProviderBase(QString name) : m_name(std::move(name)) {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;

    const QString& name() const { return m_name; }

    // Builds the provider's value (never null).
    virtual Erased create(Ref& ref) const = 0;
    // The notifier inside a value this provider built, or nullptr for plain values.
    virtual NotifierBase* notifierOf(const Erased&) const { return nullptr; }

private:
    QString m_name;
};

// Replaces a provider's recipe inside one container (tests, previews).
struct ProviderOverride
{
    const ProviderBase* provider = nullptr;
    ProviderBase::ErasedCreate create;
};

// A plain value: a repository, a service, a derived record.
template <class T>
class Provider final : public ProviderBase
{
public:
    using ValueType = T;
    using Create = std::function<T(Ref&)>;

    Provider(QString name, Create create)
        : ProviderBase(std::move(name)), m_create(std::move(create))
    {}

    Erased create(Ref& ref) const override { return std::make_shared<T>(m_create(ref)); }

    ProviderOverride overrideWith(Create create) const
    {
        return {this, [create = std::move(create)](Ref& ref) -> Erased {
                    return std::make_shared<T>(create(ref));
                }};
    }
    ProviderOverride overrideWithValue(T value) const
    {
        return {this,
                [value = std::move(value)](Ref&) -> Erased { return std::make_shared<T>(value); }};
    }

    // For the container: the value inside an erased holder.
    static const T& unwrap(const Erased& erased) { return *static_cast<const T*>(erased.get()); }

private:
    Create m_create;
};

// A notifier and its state. Watching it gives the state; the notifier itself is read with
// ProviderContainer::notifier or Ref::notifier to call its methods.
template <class N>
class NotifierProvider final : public ProviderBase
{
public:
    using NotifierType = N;
    using ValueType = typename N::StateType;
    using Create = std::function<std::shared_ptr<N>(Ref&)>;

    NotifierProvider(QString name, Create create)
        : ProviderBase(std::move(name)), m_create(std::move(create))
    {}

    Erased create(Ref& ref) const override { return m_create(ref); }
    NotifierBase* notifierOf(const Erased& erased) const override
    {
        return static_cast<N*>(erased.get());
    }

    ProviderOverride overrideWith(Create create) const
    {
        return {this, [create = std::move(create)](Ref& ref) -> Erased { return create(ref); }};
    }

    static const ValueType& unwrap(const Erased& erased)
    {
        return static_cast<const N*>(erased.get())->state();
    }
    static std::shared_ptr<N> notifierFrom(const Erased& erased)
    {
        return std::static_pointer_cast<N>(erased);
    }

private:
    Create m_create;
};

// One provider per argument, made on first use and kept: `orderDetailProvider(orderId)`.
// The recipe takes the argument right after the Ref:
//   ProviderFamily<Provider<Order>, qint64> orderProvider("orderProvider",
//       [](Ref& ref, qint64 id) { ... });
template <class P, class Arg>
class ProviderFamily
{
public:
    template <class Fn>
    ProviderFamily(QString name, Fn create)
        : m_name(std::move(name)),
          m_make([create = std::move(create)](const QString& memberName, const Arg& arg) {
              return std::make_unique<P>(memberName, [create, arg](Ref& ref, auto&&... rest) {
                  return create(ref, arg, std::forward<decltype(rest)>(rest)...);
              });
          })
    {}

    const P& operator()(const Arg& arg) const
    {
        auto it = m_members.find(arg);
        if (it == m_members.end())
            it = m_members
                     .emplace(
                         arg,
                         m_make(m_name + QLatin1Char('(') + describe(arg) + QLatin1Char(')'), arg))
                     .first;
        return *it->second;
    }

private:
    static QString describe(const Arg& arg)
    {
        if constexpr (std::is_convertible_v<Arg, QString>)
            return QString(arg);
        else if constexpr (std::is_arithmetic_v<Arg>)
            return QString::number(arg);
        else
            return QStringLiteral("...");
    }

    QString m_name;
    std::function<std::unique_ptr<P>(const QString&, const Arg&)> m_make;
    mutable std::map<Arg, std::unique_ptr<P>> m_members;
};

// Keeps a container listener alive; dropping it stops the calls.
class ProviderSubscription
{
public:
    ProviderSubscription() = default;
    ProviderSubscription(ProviderContainer* container, std::weak_ptr<int> lifetime, quint64 id)
        : m_container(container), m_lifetime(std::move(lifetime)), m_id(id)
    {}
    ~ProviderSubscription() { cancel(); }
    ProviderSubscription(ProviderSubscription&& other) noexcept { *this = std::move(other); }
    ProviderSubscription& operator=(ProviderSubscription&& other) noexcept;
    ProviderSubscription(const ProviderSubscription&) = delete;
    ProviderSubscription& operator=(const ProviderSubscription&) = delete;

    void cancel();

private:
    ProviderContainer* m_container = nullptr;
    // Expires with the container, so a subscription may outlive it harmlessly.
    std::weak_ptr<int> m_lifetime;
    quint64 m_id = 0;
};

// Handed to a provider's recipe while it builds: what it watches, reads and must dispose.
// It may be copied into callbacks that the provider's value owns (a timer that calls
// invalidateSelf): it stays valid for as long as the container lives.
class Ref
{
public:
    // Returns the value and rebuilds this provider when that one changes.
    template <class P>
    typename P::ValueType watch(const P& provider);
    // Returns the value without depending on it.
    template <class P>
    typename P::ValueType read(const P& provider);
    template <class N>
    std::shared_ptr<N> notifier(const NotifierProvider<N>& provider);

    // Runs when this provider's value is thrown away (rebuild, invalidation, container end).
    void onDispose(std::function<void()> callback);
    // Throws the value away; it is built again the next time someone reads it.
    void invalidateSelf();

    ProviderContainer& container() { return *m_container; }

private:
    friend class ProviderContainer;
    Ref(ProviderContainer* container, ProviderElement* element)
        : m_container(container), m_element(element)
    {}

    ProviderContainer* m_container;
    ProviderElement* m_element;
};

class ProviderContainer
{
public:
    explicit ProviderContainer(std::vector<ProviderOverride> overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    template <class P>
    typename P::ValueType read(const P& provider)
    {
        return P::unwrap(valueOf(provider, nullptr));
    }

    template <class N>
    std::shared_ptr<N> notifier(const NotifierProvider<N>& provider)
    {
        return NotifierProvider<N>::notifierFrom(valueOf(provider, nullptr));
    }

    // Calls `onChange` with the new value after every change or rebuild of the provider,
    // and builds it again right away when it is invalidated. With `fireImmediately` the
    // current value is delivered at once. Without it, a value that arrived while the
    // provider was being built (a fast first result) is part of the current state, not a
    // change: listeners that need it ask for `fireImmediately`.
    template <class P>
    [[nodiscard]] ProviderSubscription listen(
        const P& provider, std::function<void(const typename P::ValueType&)> onChange,
        bool fireImmediately = false)
    {
        auto erasedListener = [onChange = std::move(onChange)](const ProviderBase::Erased& value) {
            onChange(P::unwrap(value));
        };
        return addListener(provider, std::move(erasedListener), fireImmediately);
    }

    // Throws the provider's value away (its dispose hooks run) and the values of everything
    // that watches it; each is built again when next read (at once when listened to).
    void invalidate(const ProviderBase& provider);

    bool exists(const ProviderBase& provider) const;

private:
    friend class Ref;
    friend class ProviderSubscription;

    const ProviderBase::Erased& valueOf(const ProviderBase& provider, ProviderElement* dependent);
    ProviderElement& elementFor(const ProviderBase& provider);
    void build(ProviderElement& element);
    void dispose(ProviderElement& element);
    void markChanged(ProviderElement& element);
    void invalidateElement(ProviderElement& element, std::vector<ProviderElement*>& toRefresh);
    void refresh(const std::vector<ProviderElement*>& elements);
    ProviderSubscription addListener(const ProviderBase& provider,
                                     std::function<void(const ProviderBase::Erased&)> listener,
                                     bool fireImmediately);
    void removeListener(quint64 id);

    std::unordered_map<const ProviderBase*, ProviderBase::ErasedCreate> m_overrides;
    // Elements are never erased before the container ends: Refs and signal connections
    // may point at them.
    std::unordered_map<const ProviderBase*, std::unique_ptr<ProviderElement>> m_elements;
    std::unordered_map<quint64, ProviderElement*> m_listenerOwners;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    quint64 m_nextListenerId = 1;
    quint64 m_nextBuildOrder = 1;
};

template <class P>
typename P::ValueType Ref::watch(const P& provider)
{
    return P::unwrap(m_container->valueOf(provider, m_element));
}

template <class P>
typename P::ValueType Ref::read(const P& provider)
{
    return P::unwrap(m_container->valueOf(provider, nullptr));
}

template <class N>
std::shared_ptr<N> Ref::notifier(const NotifierProvider<N>& provider)
{
    return NotifierProvider<N>::notifierFrom(m_container->valueOf(provider, nullptr));
}

} // namespace varnek
