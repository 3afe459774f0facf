#pragma once

// Decides who leads synchronisation: the LAN host while this device is connected to one as
// a client, otherwise the cloud while the internet answers, otherwise nobody. A change only
// counts once it has held for the whole debounce, so a flapping link does not make the lead
// switch back and forth.

#include <QObject>

#include <chrono>
#include <memory>

#include "core/services/service_timer.h"
#include "platform/provider_container.h"

namespace varnek {

class Preferences;

enum class Authority { host, cloud, offline };

QString authorityName(Authority authority);

class AuthorityManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultDebounceSeconds = 15;

    explicit AuthorityManager(std::chrono::milliseconds debounce,
                              ServiceTimerFactory timers = qtServiceTimers(),
                              QObject* parent = nullptr);
    ~AuthorityManager() override;

    void setHostReachable(bool reachable);
    void setInternetReachable(bool reachable);
    Authority committed() const { return m_committed; }
    std::chrono::milliseconds debounce() const { return m_debounce; }
    bool hasPendingChange() const;
    // Stops for good: no timer, no further change is committed or announced.
    void dispose();

Q_SIGNALS:
    // Each committed change of the lead (never the starting offline).
    void changes(varnek::Authority authority);

private:
    Authority wanted() const;
    void settle();
    void commit();

    std::chrono::milliseconds m_debounce;
    ServiceTimerFactory m_timers;
    std::unique_ptr<ServiceTimer> m_pending;
    bool m_hostReachable = false;
    bool m_internetReachable = false;
    Authority m_committed = Authority::offline;
    bool m_disposed = false;
};

// "authority_debounce_seconds" (15 when absent or when the preferences are not loaded),
// held to 3..120 seconds.
std::chrono::seconds authorityDebounceFrom(const Preferences* preferences);

// Whether the sync service may use the cloud now. Only a LAN client whose host link is alive
// while the cloud does not lead is kept away from it, and only while
// "authority_suppress_client_cloud" (yes when absent) allows that.
bool cloudGateOpen(const Preferences* preferences, Authority committed, bool hostLinkAlive);

// The arbiter fed by the connectivity service. Until the mesh coordinator exists, no host
// link is known, so the host is never reachable.
extern const Provider<std::shared_ptr<AuthorityManager>> authorityManagerProvider;

} // namespace varnek
