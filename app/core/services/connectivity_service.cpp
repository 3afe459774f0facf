#include "core/services/connectivity_service.h"

#include <QHostInfo>
#include <QNetworkInformation>
#include <QNetworkInterface>

#include <utility>

namespace varnek {

QString netStatusName(NetStatus status)
{
    switch (status) {
    case NetStatus::offline: return QStringLiteral("offline");
    case NetStatus::limited: return QStringLiteral("limited");
    case NetStatus::online: break;
    }
    return QStringLiteral("online");
}

namespace {

class SystemHostResolver final : public HostResolver
{
public:
    int lookup(const QString& hostName, std::function<void(bool)> done) override
    {
        return QHostInfo::lookupHost(
            hostName, &m_context, [done = std::move(done)](const QHostInfo& info) {
                const QList<QHostAddress> addresses = info.addresses();
                done(info.error() == QHostInfo::NoError && !addresses.isEmpty()
                     && !addresses.first().isNull());
            });
    }
    void cancel(int lookupId) override { QHostInfo::abortHostLookup(lookupId); }

private:
    // Results for a resolver that is gone are dropped with it.
    QObject m_context;
};

QMetaObject::Connection watchPlatformInterfaces(QObject* context, std::function<void()> changed)
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return {};
    return QObject::connect(QNetworkInformation::instance(),
                            &QNetworkInformation::reachabilityChanged, context,
                            [changed = std::move(changed)] { changed(); });
}

} // namespace

std::unique_ptr<HostResolver> makeSystemHostResolver()
{
    return std::make_unique<SystemHostResolver>();
}

bool anyNetworkInterfaceUp()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& netInterface : interfaces) {
        const auto flags = netInterface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

ConnectivityService::ConnectivityService(Platform platform, QObject* parent)
    : QObject(parent), m_platform(std::move(platform))
{
    if (!m_platform.networkUp)
        m_platform.networkUp = anyNetworkInterfaceUp;
    if (!m_platform.resolver)
        m_platform.resolver = makeSystemHostResolver();
    if (!m_platform.timers)
        m_platform.timers = qtServiceTimers();
    if (!m_platform.watchInterfaces)
        m_platform.watchInterfaces = watchPlatformInterfaces;
}

ConnectivityService::~ConnectivityService() { dispose(); }

void ConnectivityService::start()
{
    if (m_started || m_disposed)
        return;
    m_started = true;
    // Interface events and the poll only begin once the first answer is in.
    evaluate([this] {
        if (m_disposed)
            return;
        watchInterfaces();
        m_poll = m_platform.timers();
        m_poll->start(kPollInterval, TimerRepeat::Every, [this] { evaluate(); });
    });
}

void ConnectivityService::watchInterfaces()
{
    m_interfaceWatch = m_platform.watchInterfaces(this, [this] { interfacesChanged(); });
}

void ConnectivityService::interfacesChanged()
{
    if (m_disposed)
        return;
    if (!m_debounce)
        m_debounce = m_platform.timers();
    m_debounce->start(kChangeDebounce, TimerRepeat::Once, [this] { evaluate(); });
}

void ConnectivityService::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    QObject::disconnect(m_interfaceWatch);
    m_debounce.reset();
    m_poll.reset();
    for (const std::shared_ptr<Probe>& p : m_probes) {
        if (!p->finished && p->lookupId >= 0)
            m_platform.resolver->cancel(p->lookupId);
        p->finished = true;
        p->limit->stop();
    }
    m_alive.reset();
}

void ConnectivityService::evaluate(std::function<void()> then)
{
    if (m_disposed)
        return;
    // One evaluation at a time: a probe that started before a change must not answer after
    // the look that followed it. What comes meanwhile is folded into one more evaluation.
    if (m_evaluating) {
        m_evaluateAgain = true;
        if (then)
            m_thenAfterNext.push_back(std::move(then));
        return;
    }
    m_evaluating = true;
    if (!m_platform.networkUp()) {
        finishEvaluation(NetStatus::offline, std::move(then));
        return;
    }
    std::weak_ptr<int> alive = m_alive;
    probe([this, alive, then = std::move(then)](bool resolved) mutable {
        if (alive.expired())
            return;
        finishEvaluation(resolved ? NetStatus::online : NetStatus::limited, std::move(then));
    });
}

void ConnectivityService::finishEvaluation(NetStatus status, std::function<void()> then)
{
    emitStatus(status);
    m_evaluating = false;
    if (then)
        then();
    if (!m_evaluateAgain || m_disposed)
        return;
    m_evaluateAgain = false;
    evaluate([waiting = std::exchange(m_thenAfterNext, {})] {
        for (const std::function<void()>& next : waiting)
            next();
    });
}

void ConnectivityService::probe(std::function<void(bool)> done)
{
    // Either the answer or the time limit ends the probe, whichever comes first. The service
    // keeps its probes until a later one starts, so a resolver that drops its callback
    // still meets the limit.
    std::erase_if(m_probes, [](const std::shared_ptr<Probe>& p) { return p->finished; });
    auto state = std::make_shared<Probe>();
    m_probes.push_back(state);
    state->done = std::move(done);
    const auto finish = [](const std::shared_ptr<Probe>& probeState, bool resolved) {
        if (probeState->finished)
            return;
        probeState->finished = true;
        auto callback = std::move(probeState->done);
        callback(resolved);
    };
    std::weak_ptr<HostResolver> resolver = m_platform.resolver;
    state->limit = m_platform.timers();
    state->limit->start(kProbeLimit, TimerRepeat::Once,
                        [weak = std::weak_ptr<Probe>(state), resolver, finish] {
                            const std::shared_ptr<Probe> probeState = weak.lock();
                            if (!probeState || probeState->finished)
                                return;
                            if (const auto r = resolver.lock(); r && probeState->lookupId >= 0)
                                r->cancel(probeState->lookupId);
                            finish(probeState, false);
                        });
    state->lookupId = m_platform.resolver->lookup(kProbeHost, [state, finish](bool resolved) {
        // The lookup may answer before `lookup` returns; the limit then has nothing to stop.
        state->limit->stop();
        finish(state, resolved);
    });
}

void ConnectivityService::emitStatus(NetStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    if (!m_disposed)
        Q_EMIT statusChanged(status);
}

const Provider<ServiceTimerFactory> serviceTimerFactoryProvider(
    QStringLiteral("serviceTimerFactoryProvider"), [](Ref&) { return qtServiceTimers(); });

const Provider<std::shared_ptr<HostResolver>> hostResolverProvider(
    QStringLiteral("hostResolverProvider"),
    [](Ref&) { return std::shared_ptr<HostResolver>(makeSystemHostResolver()); });

const Provider<std::shared_ptr<ConnectivityService>> connectivityServiceProvider(
    QStringLiteral("connectivityServiceProvider"), [](Ref& ref) {
        ConnectivityService::Platform platform;
        platform.resolver = ref.read(hostResolverProvider);
        platform.timers = ref.read(serviceTimerFactoryProvider);
        auto service = std::make_shared<ConnectivityService>(std::move(platform));
        ref.onDispose([service] { service->dispose(); });
        service->start();
        return service;
    });

const StreamProvider<NetStatus> netStatusProvider(
    QStringLiteral("netStatusProvider"), [](Ref& ref, StreamEmitter<NetStatus> emit) {
        const std::shared_ptr<ConnectivityService> service = ref.watch(connectivityServiceProvider);
        const QMetaObject::Connection link = QObject::connect(
            service.get(), &ConnectivityService::statusChanged,
            [emit](NetStatus status) { emit.data(status); });
        ref.onDispose([link] { QObject::disconnect(link); });
    });

} // namespace varnek
