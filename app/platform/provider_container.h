#pragma once

// The app's state container. A provider is a named recipe for one piece of app-wide state
// (a repository, a settings record, a list of carts); a ProviderContainer builds each one
// the first time it is read and keeps it (the members of a family only while they are
// watched: see ProviderFamily). A provider that watches another is rebuilt after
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
#include <set>
#include <unordered_map>
#include <vector>

namespace varnek {

class FamilyMembers;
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
    friend class FamilyMembers;
    friend class ProviderContainer;

    QString m_name;
    // Set on the members of a family, which containers free once nothing watches them.
    std::weak_ptr<FamilyMembers> m_family;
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

// What a family shares with the containers that hold its members: how many containers
// hold each one, so that the family lets go of those none holds. Members and families are
// used from the thread of the app's event loop, as the containers are.
class FamilyMembers : public std::enable_shared_from_this<FamilyMembers>
{
public:
    FamilyMembers() = default;
    virtual ~FamilyMembers() = default;
    FamilyMembers(const FamilyMembers&) = delete;
    FamilyMembers& operator=(const FamilyMembers&) = delete;

    // A container took an element for `member`, or ended it.
    void hold(const ProviderBase& member);
    void letGo(const ProviderBase& member);

protected:
    bool held(const ProviderBase& member) const { return m_holders.count(&member) != 0; }
    // Marks `member` as one of this family's, so that containers report to it.
    void adopt(ProviderBase& member);
    // Has sweep() run once control is back in the event loop (never without an app).
    void scheduleSweep();
    // Frees the members that no container holds.
    virtual void sweep() = 0;

private:
    std::unordered_map<const ProviderBase*, int> m_holders;
    bool m_sweepScheduled = false;
};

// One provider per argument, made on first use: `orderDetailProvider(orderId)`.
// The recipe takes the argument right after the Ref:
//   ProviderFamily<Provider<Order>, qint64> orderProvider("orderProvider",
//       [](Ref& ref, qint64 id) { ... });
//
// Members free themselves, so that families keyed by product, customer or order do not grow
// for as long as the app runs. In a container, a member's value is disposed and its element
// dropped at the end of the event-loop turn in which nothing watches it any more (its last
// listener cancelled, the last provider watching it disposed or rebuilt without watching it
// again); a member only ever read, never watched, goes at the end of the turn it was read
// in. Watched again before then, it stays as it is. The family drops the member itself at
// the end of the turn after no container holds it (an overridden member is held for the
// container's life), and asking for the same argument later makes a fresh one. So a
// reference from operator() is good for the current turn: hand it to a container at once
// and ask again after an await rather than keep it.
template <class P, class Arg>
class ProviderFamily
{
public:
    template <class Fn>
    ProviderFamily(QString name, Fn create)
        : m_members(std::make_shared<Members>(
            std::move(name),
            [create = std::move(create)](const QString& memberName, const Arg& arg) {
                return std::make_unique<P>(memberName, [create, arg](Ref& ref, auto&&... rest) {
                    return create(ref, arg, std::forward<decltype(rest)>(rest)...);
                });
            }))
    {}

    const P& operator()(const Arg& arg) const { return m_members->member(arg); }

    // The members alive now: held by a container, or asked for in this turn.
    std::size_t size() const { return m_members->size(); }

private:
    class Members final : public FamilyMembers
    {
    public:
        using Make = std::function<std::unique_ptr<P>(const QString&, const Arg&)>;

        Members(QString name, Make make) : m_name(std::move(name)), m_make(std::move(make)) {}

        const P& member(const Arg& arg)
        {
            auto it = m_byArg.find(arg);
            if (it == m_byArg.end()) {
                it = m_byArg
                         .emplace(arg, m_make(m_name + QLatin1Char('(') + describe(arg)
                                                  + QLatin1Char(')'),
                                              arg))
                         .first;
                adopt(*it->second);
                // Asked for and then handed to no container, it must not stay for ever.
                scheduleSweep();
            }
            return *it->second;
        }

        std::size_t size() const { return m_byArg.size(); }

    protected:
        void sweep() override
        {
            std::erase_if(m_byArg, [this](const auto& entry) { return !held(*entry.second); });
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
        Make m_make;
        std::map<Arg, std::unique_ptr<P>> m_byArg;
    };

    std::shared_ptr<Members> m_members;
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
// invalidateSelf): it stays valid for as long as the container lives. Once the container
// has dropped the provider's element (a family member nothing watches), invalidateSelf
// does nothing, watch only reads, and onDispose runs its callback at once.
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
    Ref(ProviderContainer* container, ProviderElement* element,
        std::weak_ptr<ProviderElement> elementLifetime)
        : m_container(container), m_element(element), m_elementLifetime(std::move(elementLifetime))
    {}

    // The element this Ref builds, or nullptr once the container has dropped it.
    ProviderElement* liveElement() const
    {
        return m_elementLifetime.expired() ? nullptr : m_element;
    }

    ProviderContainer* m_container;
    ProviderElement* m_element;
    std::weak_ptr<ProviderElement> m_elementLifetime;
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
    // A rebuild that throws (its own recipe or one it watches) is not let through to
    // whoever changed the state: `onError` hears the error's text, the provider keeps no
    // value (a read builds it again, and throws), and the next change tries again.
    template <class P>
    [[nodiscard]] ProviderSubscription listen(
        const P& provider, std::function<void(const typename P::ValueType&)> onChange,
        bool fireImmediately = false, std::function<void(const QString&)> onError = {})
    {
        auto erasedListener = [onChange = std::move(onChange)](const ProviderBase::Erased& value) {
            onChange(P::unwrap(value));
        };
        return addListener(provider, std::move(erasedListener), fireImmediately,
                           std::move(onError));
    }

    // Throws the provider's value away (its dispose hooks run) and the values of everything
    // that watches it; each is built again when next read (at once when listened to).
    void invalidate(const ProviderBase& provider);

    bool exists(const ProviderBase& provider) const;

private:
    friend class Ref;
    friend class ProviderSubscription;
    class Busy;

    const ProviderBase::Erased& valueOf(const ProviderBase& provider, ProviderElement* dependent);
    ProviderElement& elementFor(const ProviderBase& provider);
    void build(ProviderElement& element);
    void dispose(ProviderElement& element);
    void markChanged(ProviderElement& element);
    void invalidateElement(ProviderElement& element, std::vector<ProviderElement*>& toRefresh);
    void refresh(const std::vector<ProviderElement*>& elements);
    ProviderSubscription addListener(const ProviderBase& provider,
                                     std::function<void(const ProviderBase::Erased&)> listener,
                                     bool fireImmediately,
                                     std::function<void(const QString&)> onError);
    void removeListener(quint64 id);
    // A family member's element may have lost its last watcher: look again at the end of
    // the event-loop turn.
    void noteMaybeUnwatched(ProviderElement& element);
    void scheduleSweep();
    void sweepUnwatched();

    std::unordered_map<const ProviderBase*, ProviderBase::ErasedCreate> m_overrides;
    // Overridden family members stay for the container's life: the override names them.
    std::vector<std::pair<const ProviderBase*, std::shared_ptr<FamilyMembers>>> m_heldOverrides;
    // Only the elements of family members are erased before the container ends, once
    // nothing watches them (Refs and signal connections to them are cut first); every
    // other element stays, since Refs and signal connections may point at it.
    std::unordered_map<const ProviderBase*, std::shared_ptr<ProviderElement>> m_elements;
    std::unordered_map<quint64, ProviderElement*> m_listenerOwners;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    quint64 m_nextListenerId = 1;
    quint64 m_nextBuildOrder = 1;

    // Family members to look at in the next sweep.
    std::set<const ProviderBase*> m_maybeUnwatched;
    // The sweep is posted to this object, so that a pending one ends with the container.
    std::unique_ptr<QObject> m_sweepContext;
    bool m_sweepPosted = false;
    // Calls into the container under way (a recipe or listener may run a nested event
    // loop); a sweep that comes then waits until they are over.
    int m_busy = 0;
    bool m_sweepWhenIdle = false;
    bool m_ending = false;
};

template <class P>
typename P::ValueType Ref::watch(const P& provider)
{
    return P::unwrap(m_container->valueOf(provider, liveElement()));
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
