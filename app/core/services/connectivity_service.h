#pragma once

// Whether the device is offline (no network interface up), on a network without a working
// internet connection (limited), or online. The platform's list of interfaces is combined
// with a name-resolution probe, evaluated at start, 1.2 s after the last interface change
// and every 25 s, one evaluation at a time; every change of status is announced.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/services/service_timer.h"
#include "platform/async_providers.h"
#include "platform/provider_container.h"

namespace varnek {

enum class NetStatus { offline, limited, online };

QString netStatusName(NetStatus status);

// Resolves a host name through the system's resolver. Calls `done` once with true when at
// least one address came back and the first is a real address; `cancel` stops a lookup
// that is no longer wanted (its `done` is then never called).
class HostResolver
{
public:
    virtual ~HostResolver() = default;
    virtual int lookup(const QString& hostName, std::function<void(bool resolved)> done) = 0;
    virtual void cancel(int lookupId) = 0;
};

// QHostInfo.
std::unique_ptr<HostResolver> makeSystemHostResolver();

// Whether any network interface other than the loopback is up and running.
bool anyNetworkInterfaceUp();

// What the service asks of the platform; tests replace each part.
struct ConnectivityPlatform
{
    std::function<bool()> networkUp = anyNetworkInterfaceUp;
    std::shared_ptr<HostResolver> resolver;
    ServiceTimerFactory timers;
    // Calls `changed` on every change of the network interfaces; empty: the platform's
    // report when it has one (without one the 25 s poll still notices).
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> changed)>
        watchInterfaces;
};

class ConnectivityService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kChangeDebounce{1200};
    static constexpr std::chrono::milliseconds kPollInterval{25000};
    static constexpr std::chrono::milliseconds kProbeLimit{4000};
    // A name every network can resolve.
    static inline const QString kProbeHost = QStringLiteral("google.com");

    using Platform = ConnectivityPlatform;

    explicit ConnectivityService(Platform platform = {}, QObject* parent = nullptr);
    ~ConnectivityService() override;

    NetStatus status() const { return m_status; }
    // Evaluates once, then follows interface changes and polls. Runs once.
    void start();
    // The platform saw the network interfaces change: evaluate 1.2 s after the last change.
    void interfacesChanged();
    // Stops the timers and the probes; nothing is announced after it.
    void dispose();
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    // Each change of status (never the starting online).
    void statusChanged(varnek::NetStatus status);

private:
    // Runs `then` once this evaluation has set the status; a request while one is under
    // way waits for it and then evaluates once more.
    void evaluate(std::function<void()> then = {});
    void finishEvaluation(NetStatus status, std::function<void()> then);
    void probe(std::function<void(bool)> done);
    void emitStatus(NetStatus status);
    void watchInterfaces();

    struct Probe
    {
        std::function<void(bool)> done;
        std::unique_ptr<ServiceTimer> limit;
        int lookupId = -1;
        bool finished = false;
    };

    Platform m_platform;
    std::vector<std::shared_ptr<Probe>> m_probes;
    NetStatus m_status = NetStatus::online;
    std::unique_ptr<ServiceTimer> m_debounce;
    std::unique_ptr<ServiceTimer> m_poll;
    bool m_evaluating = false;
    bool m_evaluateAgain = false;
    std::vector<std::function<void()>> m_thenAfterNext;
    bool m_started = false;
    bool m_disposed = false;
    // Keeps probe callbacks from reaching a service that is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    QMetaObject::Connection m_interfaceWatch;
};

// The timers every service of this folder uses; tests override it with manual timers.
extern const Provider<ServiceTimerFactory> serviceTimerFactoryProvider;
// The resolver of the connectivity probe; tests override it.
extern const Provider<std::shared_ptr<HostResolver>> hostResolverProvider;
// The one connectivity service, started when first read.
extern const Provider<std::shared_ptr<ConnectivityService>> connectivityServiceProvider;
// The status changes; no value until the first change.
extern const StreamProvider<NetStatus> netStatusProvider;

} // namespace varnek
