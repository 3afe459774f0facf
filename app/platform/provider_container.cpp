#include "platform/provider_container.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace varnek {

struct ProviderElement
{
    const ProviderBase* provider = nullptr;
    ProviderBase::ErasedCreate overrideCreate;
    ProviderBase::Erased value;
    bool building = false;
    quint64 buildOrder = 0;
    std::set<ProviderElement*> dependencies;
    std::set<ProviderElement*> dependents;
    std::vector<std::function<void()>> disposers;
    QMetaObject::Connection notifierConnection;
    std::map<quint64, std::function<void(const ProviderBase::Erased&)>> listeners;
};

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

void Ref::onDispose(std::function<void()> callback)
{
    m_element->disposers.push_back(std::move(callback));
}

void Ref::invalidateSelf() { m_container->invalidate(*m_element->provider); }

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides)
{
    for (ProviderOverride& o : overrides)
        m_overrides[o.provider] = std::move(o.create);
}

ProviderContainer::~ProviderContainer()
{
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
        slot = std::make_unique<ProviderElement>();
        slot->provider = &provider;
        if (auto it = m_overrides.find(&provider); it != m_overrides.end())
            slot->overrideCreate = it->second;
    }
    return *slot;
}

const ProviderBase::Erased& ProviderContainer::valueOf(const ProviderBase& provider,
                                                       ProviderElement* dependent)
{
    ProviderElement& element = elementFor(provider);
    if (!element.value)
        build(element);
    if (dependent && dependent != &element) {
        dependent->dependencies.insert(&element);
        element.dependents.insert(dependent);
    }
    return element.value;
}

void ProviderContainer::build(ProviderElement& element)
{
    if (element.building) {
        throw std::logic_error("provider " + element.provider->name().toStdString()
                               + " depends on itself while it builds");
    }
    element.building = true;
    Ref ref(this, &element);
    ProviderBase::Erased value;
    try {
        value = element.overrideCreate ? element.overrideCreate(ref)
                                       : element.provider->create(ref);
    } catch (...) {
        element.building = false;
        // Undo what the failed build registered, so a later read starts clean.
        dispose(element);
        throw;
    }
    element.building = false;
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
    QObject::disconnect(element.notifierConnection);
    std::vector<std::function<void()>> disposers;
    disposers.swap(element.disposers);
    for (auto it = disposers.rbegin(); it != disposers.rend(); ++it)
        (*it)();
    for (ProviderElement* dependency : element.dependencies)
        dependency->dependents.erase(&element);
    element.dependencies.clear();
    element.value.reset();
}

void ProviderContainer::invalidateElement(ProviderElement& element,
                                          std::vector<ProviderElement*>& toRefresh)
{
    if (!element.value)
        return;
    const std::set<ProviderElement*> dependents = std::move(element.dependents);
    element.dependents.clear();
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
        if (!element->value)
            build(*element);
        // A listener may cancel itself or others while it runs.
        const auto listeners = element->listeners;
        for (const auto& [id, listener] : listeners) {
            if (element->listeners.count(id) && element->value)
                listener(element->value);
        }
    }
}

void ProviderContainer::markChanged(ProviderElement& element)
{
    std::vector<ProviderElement*> toRefresh{&element};
    const std::set<ProviderElement*> dependents = std::move(element.dependents);
    element.dependents.clear();
    for (ProviderElement* dependent : dependents)
        invalidateElement(*dependent, toRefresh);
    refresh(toRefresh);
}

void ProviderContainer::invalidate(const ProviderBase& provider)
{
    auto it = m_elements.find(&provider);
    if (it == m_elements.end())
        return;
    std::vector<ProviderElement*> toRefresh;
    invalidateElement(*it->second, toRefresh);
    refresh(toRefresh);
}

ProviderSubscription ProviderContainer::addListener(
    const ProviderBase& provider, std::function<void(const ProviderBase::Erased&)> listener,
    bool fireImmediately)
{
    ProviderElement& element = elementFor(provider);
    const quint64 id = m_nextListenerId++;
    const ProviderBase::Erased& value = valueOf(provider, nullptr);
    element.listeners.emplace(id, listener);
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
    it->second->listeners.erase(id);
    m_listenerOwners.erase(it);
}

} // namespace varnek
