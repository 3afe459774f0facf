#include "platform/provider_container.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

namespace varnek {

struct ProviderElement : std::enable_shared_from_this<ProviderElement>
{
    const ProviderBase* provider = nullptr;
    // Set for a family member: the family's bookkeeping, which keeps the member alive while
    // this element holds it.
    std::shared_ptr<FamilyMembers> family;
    ProviderBase::ErasedCreate overrideCreate;
    ProviderBase::Erased value;
    bool building = false;
    // Something it watches changed while it was being built: the value is stale.
    bool staleWhileBuilding = false;
    // Its last build threw. It keeps no value but still watches what that build read, so
    // that a change there builds it again.
    bool failed = false;
    quint64 buildOrder = 0;
    std::set<ProviderElement*> dependencies;
    std::set<ProviderElement*> dependents;
    std::vector<std::function<void()>> disposers;
    QMetaObject::Connection notifierConnection;
    struct Listener
    {
        std::function<void(const ProviderBase::Erased&)> onValue;
        std::function<void(const QString&)> onError;
    };
    std::map<quint64, Listener> listeners;
};

namespace {

// A recipe built again this many times in a row because what it watches kept changing
// under it keeps its last value: something is changing on every build.
constexpr int kMaxStaleRebuilds = 8;

void runDisposers(ProviderElement& element)
{
    QObject::disconnect(element.notifierConnection);
    std::vector<std::function<void()>> disposers;
    disposers.swap(element.disposers);
    for (auto it = disposers.rbegin(); it != disposers.rend(); ++it)
        (*it)();
}

QString textOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

ProviderSubscription& ProviderSubscription::operator=(ProviderSubscription&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_container = std::exchange(other.m_container, nullptr);
        m_lifetime = std::move(other.m_lifetime);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void ProviderSubscription::cancel()
{
    if (m_container && !m_lifetime.expired())
        m_container->removeListener(m_id);
    m_container = nullptr;
    m_lifetime.reset();
}

void FamilyMembers::hold(const ProviderBase& member) { ++m_holders[&member]; }

void FamilyMembers::letGo(const ProviderBase& member)
{
    const auto it = m_holders.find(&member);
    if (it == m_holders.end() || --it->second > 0)
        return;
    m_holders.erase(it);
    scheduleSweep();
}

void FamilyMembers::adopt(ProviderBase& member) { member.m_family = weak_from_this(); }

void FamilyMembers::scheduleSweep()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (m_sweepScheduled || !app)
        return;
    m_sweepScheduled = true;
    // Not now: whoever let the member go or asked for it may still hold a reference to it.
    QMetaObject::invokeMethod(
        app,
        [family = weak_from_this()] {
            if (const std::shared_ptr<FamilyMembers> self = family.lock()) {
                self->m_sweepScheduled = false;
                self->sweep();
            }
        },
        Qt::QueuedConnection);
}

// Counts a call into the container that may run a recipe, a listener or a dispose hook.
class ProviderContainer::Busy
{
public:
    explicit Busy(ProviderContainer& container) : m_container(container) { ++m_container.m_busy; }
    ~Busy()
    {
        if (--m_container.m_busy == 0 && std::exchange(m_container.m_sweepWhenIdle, false))
            m_container.scheduleSweep();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    ProviderContainer& m_container;
};

void Ref::onDispose(std::function<void()> callback)
{
    if (ProviderElement* element = liveElement())
        element->disposers.push_back(std::move(callback));
    else
        callback(); // the value it belongs to has already gone
}

void Ref::invalidateSelf()
{
    if (ProviderElement* element = liveElement())
        m_container->invalidate(*element->provider);
}

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides)
    : m_sweepContext(std::make_unique<QObject>())
{
    for (ProviderOverride& o : overrides) {
        if (std::shared_ptr<FamilyMembers> family = o.provider->m_family.lock()) {
            family->hold(*o.provider);
            m_heldOverrides.emplace_back(o.provider, std::move(family));
        }
        m_overrides[o.provider] = std::move(o.create);
    }
}

ProviderContainer::~ProviderContainer()
{
    m_ending = true;
    m_sweepContext.reset(); // a pending sweep has nothing left to do
    // Watchers were built after what they watch: dispose in reverse order of building.
    std::vector<ProviderElement*> built;
    for (auto& [provider, element] : m_elements) {
        if (element->value)
            built.push_back(element.get());
    }
    std::sort(built.begin(), built.end(), [](const ProviderElement* a, const ProviderElement* b) {
        return a->buildOrder > b->buildOrder;
    });
    for (ProviderElement* element : built)
        dispose(*element);
    for (auto& [provider, element] : m_elements)
        if (element->family)
            element->family->letGo(*provider);
    for (auto& [provider, family] : m_heldOverrides)
        family->letGo(*provider);
}

bool ProviderContainer::exists(const ProviderBase& provider) const
{
    auto it = m_elements.find(&provider);
    return it != m_elements.end() && it->second->value;
}

ProviderElement& ProviderContainer::elementFor(const ProviderBase& provider)
{
    auto& slot = m_elements[&provider];
    if (!slot) {
        slot = std::make_shared<ProviderElement>();
        slot->provider = &provider;
        if (auto it = m_overrides.find(&provider); it != m_overrides.end())
            slot->overrideCreate = it->second;
        slot->family = provider.m_family.lock();
        if (slot->family) {
            slot->family->hold(provider);
            // Only read, never watched, it goes at the end of this turn.
            noteMaybeUnwatched(*slot);
        }
    }
    return *slot;
}

const ProviderBase::Erased& ProviderContainer::valueOf(const ProviderBase& provider,
                                                       ProviderElement* dependent)
{
    const Busy busy(*this);
    ProviderElement& element = elementFor(provider);
    // Linked before the build: when it throws, the watcher fails too and hears of the
    // change that lets both build again.
    if (dependent && dependent != &element) {
        dependent->dependencies.insert(&element);
        element.dependents.insert(dependent);
    }
    if (!element.value)
        build(element);
    return element.value;
}

void ProviderContainer::build(ProviderElement& element)
{
    if (element.building) {
        throw std::logic_error("provider " + element.provider->name().toStdString()
                               + " depends on itself while it builds");
    }
    ProviderBase::Erased value;
    for (int attempt = 0;; ++attempt) {
        element.building = true;
        element.staleWhileBuilding = false;
        Ref ref(this, &element, element.weak_from_this());
        try {
            value = element.overrideCreate ? element.overrideCreate(ref)
                                           : element.provider->create(ref);
        } catch (...) {
            element.building = false;
            // Undo what the failed build registered, so a later read starts clean, but go
            // on watching what it read.
            runDisposers(element);
            element.failed = true;
            throw;
        }
        element.building = false;
        element.failed = false;
        if (!element.staleWhileBuilding)
            break;
        if (attempt + 1 >= kMaxStaleRebuilds) {
            qWarning().noquote() << "provider" << element.provider->name()
                                 << "keeps seeing what it watches change while it builds";
            break;
        }
        // What it read first has changed since: build it again from the new state.
        dispose(element);
        value.reset();
    }
    if (!value)
        throw std::logic_error("provider " + element.provider->name().toStdString()
                               + " built no value");
    element.value = std::move(value);
    element.buildOrder = m_nextBuildOrder++;
    if (NotifierBase* notifier = element.provider->notifierOf(element.value)) {
        ProviderElement* target = &element;
        element.notifierConnection = QObject::connect(notifier, &NotifierBase::changed, notifier,
                                                      [this, target] { markChanged(*target); });
    }
}

void ProviderContainer::dispose(ProviderElement& element)
{
    runDisposers(element);
    element.failed = false;
    for (ProviderElement* dependency : element.dependencies) {
        dependency->dependents.erase(&element);
        if (dependency->dependents.empty())
            noteMaybeUnwatched(*dependency);
    }
    element.dependencies.clear();
    element.value.reset();
}

void ProviderContainer::invalidateElement(ProviderElement& element,
                                          std::vector<ProviderElement*>& toRefresh)
{
    if (element.building) {
        element.staleWhileBuilding = true;
        return;
    }
    if (!element.value && !element.failed)
        return;
    const std::set<ProviderElement*> dependents = std::move(element.dependents);
    element.dependents.clear();
    noteMaybeUnwatched(element);
    dispose(element);
    if (!element.listeners.empty())
        toRefresh.push_back(&element);
    for (ProviderElement* dependent : dependents)
        invalidateElement(*dependent, toRefresh);
}

void ProviderContainer::refresh(const std::vector<ProviderElement*>& elements)
{
    for (ProviderElement* element : elements) {
        if (element->listeners.empty())
            continue;
        std::exception_ptr failure;
        if (!element->value) {
            try {
                build(*element);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // A listener may cancel itself or others while it runs.
        const auto listeners = element->listeners;
        for (const auto& [id, listener] : listeners) {
            if (!element->listeners.count(id))
                continue;
            // Whoever changed the state is up the stack (a click, a timer): nothing a
            // recipe or a listener throws may reach it.
            try {
                if (failure) {
                    if (listener.onError)
                        listener.onError(textOf(failure));
                } else if (element->value) {
                    listener.onValue(element->value);
                }
            } catch (...) {
                qCritical().noquote() << "a listener of provider" << element->provider->name()
                                      << "failed:" << textOf(std::current_exception());
            }
        }
        if (failure)
            qCritical().noquote() << "provider" << element->provider->name()
                                  << "failed to build:" << textOf(failure);
    }
}

void ProviderContainer::markChanged(ProviderElement& element)
{
    const Busy busy(*this);
    std::vector<ProviderElement*> toRefresh{&element};
    const std::set<ProviderElement*> dependents = std::move(element.dependents);
    element.dependents.clear();
    // Its watchers are rebuilt now or when next read; those that watch it again keep it.
    noteMaybeUnwatched(element);
    for (ProviderElement* dependent : dependents)
        invalidateElement(*dependent, toRefresh);
    refresh(toRefresh);
}

void ProviderContainer::invalidate(const ProviderBase& provider)
{
    auto it = m_elements.find(&provider);
    if (it == m_elements.end())
        return;
    const Busy busy(*this);
    std::vector<ProviderElement*> toRefresh;
    invalidateElement(*it->second, toRefresh);
    refresh(toRefresh);
}

ProviderSubscription ProviderContainer::addListener(
    const ProviderBase& provider, std::function<void(const ProviderBase::Erased&)> listener,
    bool fireImmediately, std::function<void(const QString&)> onError)
{
    const Busy busy(*this);
    ProviderElement& element = elementFor(provider);
    const quint64 id = m_nextListenerId++;
    const ProviderBase::Erased& value = valueOf(provider, nullptr);
    element.listeners.emplace(id, ProviderElement::Listener{listener, std::move(onError)});
    m_listenerOwners.emplace(id, &element);
    if (fireImmediately)
        listener(value);
    return ProviderSubscription(this, m_lifetime, id);
}

void ProviderContainer::removeListener(quint64 id)
{
    auto it = m_listenerOwners.find(id);
    if (it == m_listenerOwners.end())
        return;
    ProviderElement& element = *it->second;
    element.listeners.erase(id);
    m_listenerOwners.erase(it);
    if (element.listeners.empty())
        noteMaybeUnwatched(element);
}

void ProviderContainer::noteMaybeUnwatched(ProviderElement& element)
{
    if (!element.family || m_ending)
        return;
    m_maybeUnwatched.insert(element.provider);
    scheduleSweep();
}

void ProviderContainer::scheduleSweep()
{
    if (m_sweepPosted || m_ending)
        return;
    m_sweepPosted = true;
    // At the end of the turn, not now: a provider rebuilt in this turn may watch the member
    // again, and a caller may still be using the value it just read.
    QMetaObject::invokeMethod(
        m_sweepContext.get(), [this] { sweepUnwatched(); }, Qt::QueuedConnection);
}

void ProviderContainer::sweepUnwatched()
{
    if (m_busy > 0) {
        // A nested event loop inside a recipe or listener: elements are in use up the stack.
        m_sweepPosted = false;
        m_sweepWhenIdle = true;
        return;
    }
    const Busy busy(*this);
    const auto unwatched = [](const ProviderElement& e) {
        return e.listeners.empty() && e.dependents.empty() && !e.building;
    };
    // Disposing a member may leave what it watched unwatched in turn: go on until none is.
    while (!m_maybeUnwatched.empty()) {
        std::vector<ProviderElement*> candidates;
        for (const ProviderBase* provider : std::exchange(m_maybeUnwatched, {})) {
            const auto it = m_elements.find(provider);
            if (it != m_elements.end() && unwatched(*it->second))
                candidates.push_back(it->second.get());
        }
        // Watchers before what they watch, as at the container's end.
        std::sort(candidates.begin(), candidates.end(),
                  [](const ProviderElement* a, const ProviderElement* b) {
                      return a->buildOrder > b->buildOrder;
                  });
        std::vector<const ProviderBase*> keys;
        for (ProviderElement* element : candidates)
            keys.push_back(element->provider);
        for (const ProviderBase* provider : keys) {
            // Looked up again: a dispose hook may have read providers and moved the table.
            auto it = m_elements.find(provider);
            if (it == m_elements.end() || !unwatched(*it->second))
                continue;
            if (it->second->value || it->second->failed)
                dispose(*it->second);
            it = m_elements.find(provider);
            if (it == m_elements.end() || !unwatched(*it->second) || it->second->value)
                continue; // a dispose hook watched it again
            const std::shared_ptr<FamilyMembers> family = it->second->family;
            m_elements.erase(it);
            m_maybeUnwatched.erase(provider);
            family->letGo(*provider);
        }
    }
    m_sweepPosted = false;
}

} // namespace varnek
