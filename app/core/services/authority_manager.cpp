#include "core/services/authority_manager.h"

#include <QDebug>

#include <algorithm>

#include "core/services/connectivity_service.h"
#include "platform/preferences.h"

namespace varnek {

QString authorityName(Authority authority)
{
    switch (authority) {
    case Authority::host: return QStringLiteral("host");
    case Authority::cloud: return QStringLiteral("cloud");
    case Authority::offline: break;
    }
    return QStringLiteral("offline");
}

AuthorityManager::AuthorityManager(std::chrono::milliseconds debounce, ServiceTimerFactory timers,
                                   QObject* parent)
    : QObject(parent), m_debounce(debounce),
      m_timers(timers ? std::move(timers) : qtServiceTimers())
{}

AuthorityManager::~AuthorityManager() { dispose(); }

void AuthorityManager::setHostReachable(bool reachable)
{
    if (m_disposed || reachable == m_hostReachable)
        return;
    m_hostReachable = reachable;
    settle();
}

void AuthorityManager::setInternetReachable(bool reachable)
{
    if (m_disposed || reachable == m_internetReachable)
        return;
    m_internetReachable = reachable;
    settle();
}

bool AuthorityManager::hasPendingChange() const { return m_pending && m_pending->isActive(); }

void AuthorityManager::dispose()
{
    m_disposed = true;
    m_pending.reset();
}

Authority AuthorityManager::wanted() const
{
    if (m_hostReachable)
        return Authority::host;
    return m_internetReachable ? Authority::cloud : Authority::offline;
}

void AuthorityManager::settle()
{
    // A flap that comes back to the committed lead within the debounce commits nothing.
    m_pending.reset();
    if (wanted() == m_committed)
        return;
    m_pending = m_timers();
    m_pending->start(m_debounce, TimerRepeat::Once, [this] { commit(); });
}

void AuthorityManager::commit()
{
    // The timer object is still running this call: let it go once the call is over.
    if (m_pending)
        m_pending->stop();
    const Authority next = wanted();
    if (m_disposed || next == m_committed)
        return;
    m_committed = next;
    Q_EMIT changes(next);
}

std::chrono::seconds authorityDebounceFrom(const Preferences* preferences)
{
    qint64 seconds = AuthorityManager::kDefaultDebounceSeconds;
    if (preferences)
        seconds =
            preferences->getInt(QStringLiteral("authority_debounce_seconds")).value_or(seconds);
    return std::chrono::seconds(std::clamp<qint64>(seconds, 3, 120));
}

bool cloudGateOpen(const Preferences* preferences, Authority committed, bool hostLinkAlive)
{
    const bool suppress =
        preferences
            ? preferences->getBool(QStringLiteral("authority_suppress_client_cloud")).value_or(true)
            : true;
    if (!suppress || committed == Authority::cloud)
        return true;
    if (hostLinkAlive)
        return false;
    qDebug().noquote() << QStringLiteral("🩹 [gate] موجَّهٌ للمضيف لكنّ الوصلةَ ميتة — البوّابةُ تبقى "
                                         "مفتوحةً كي لا "
                                         "يُعتَّم المخزونُ بصمت");
    return true;
}

const Provider<std::shared_ptr<AuthorityManager>> authorityManagerProvider(
    QStringLiteral("authorityManagerProvider"), [](Ref& ref) {
        // The preferences holder does not exist yet: "not loaded" gives the default debounce.
        auto manager = std::make_shared<AuthorityManager>(authorityDebounceFrom(nullptr),
                                                          ref.watch(serviceTimerFactoryProvider));
        const std::shared_ptr<ConnectivityService> connectivity = ref.watch(
            connectivityServiceProvider);
        manager->setInternetReachable(connectivity->status() == NetStatus::online);
        const QMetaObject::Connection statusLink = QObject::connect(
            connectivity.get(), &ConnectivityService::statusChanged, manager.get(),
            [target = manager.get()](NetStatus status) {
                target->setInternetReachable(status == NetStatus::online);
            });
        ref.onDispose([statusLink, manager] {
            QObject::disconnect(statusLink);
            manager->dispose();
        });
        return manager;
    });

} // namespace varnek
