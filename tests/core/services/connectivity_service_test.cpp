#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/services/authority_manager.h"
#include "core/services/connectivity_service.h"
#include "platform/provider_container.h"
#include "support/manual_timers.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;

// Answers lookups as told: at once, after a pretend delay on the manual timers, or never.
class FakeResolver final : public HostResolver
{
public:
    enum class Answer { resolves, fails, hangs };

    explicit FakeResolver(testing::ManualTimers& timers) : m_timers(timers) {}

    Answer answer = Answer::resolves;
    std::chrono::milliseconds delay{0};
    QStringList looked;
    QList<int> cancelled;

    int lookup(const QString& hostName, std::function<void(bool)> done) override
    {
        looked.append(hostName);
        const int id = ++m_lastId;
        if (answer == Answer::hangs)
            return id;
        const bool ok = answer == Answer::resolves;
        if (delay.count() == 0) {
            done(ok);
            return id;
        }
        auto timer = m_timers.factory()();
        timer->start(delay, TimerRepeat::Once, [done, ok] { done(ok); });
        m_pending.push_back(std::move(timer));
        return id;
    }
    void cancel(int lookupId) override { cancelled.append(lookupId); }

private:
    testing::ManualTimers& m_timers;
    std::vector<std::unique_ptr<ServiceTimer>> m_pending;
    int m_lastId = 0;
};

class ConnectivityServiceTest : public ::testing::Test
{
protected:
    testing::ManualTimers timers;
    std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>(timers);
    bool networkUp = true;
    std::function<void()> interfaceChanged;
    int watches = 0;

    std::unique_ptr<ConnectivityService> makeService()
    {
        ConnectivityService::Platform platform;
        platform.networkUp = [this] { return networkUp; };
        platform.resolver = resolver;
        platform.timers = timers.factory();
        platform.watchInterfaces = [this](QObject*, std::function<void()> changed) {
            ++watches;
            interfaceChanged = std::move(changed);
            return QMetaObject::Connection();
        };
        return std::make_unique<ConnectivityService>(std::move(platform));
    }

    static QList<NetStatus> sentOf(const QSignalSpy& spy)
    {
        QList<NetStatus> list;
        for (const QList<QVariant>& args : spy)
            list.append(args.at(0).value<NetStatus>());
        return list;
    }
};

TEST_F(ConnectivityServiceTest, UpAndResolvingSendsNothingAndPollsEvery25Seconds)
{
    auto service = makeService();
    QSignalSpy sent(service.get(), &ConnectivityService::statusChanged);
    service->start();
    EXPECT_EQ(service->status(), NetStatus::online);
    EXPECT_EQ(resolver->looked, QStringList{ConnectivityService::kProbeHost});
    EXPECT_EQ(watches, 1);
    timers.advance(24999ms);
    EXPECT_EQ(resolver->looked.size(), 1);
    timers.advance(1ms);
    EXPECT_EQ(resolver->looked.size(), 2);
    timers.advance(50s);
    EXPECT_EQ(resolver->looked.size(), 4);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(ConnectivityServiceTest, ProbeOutcomesGiveTheirStatus)
{
    const struct
    {
        const char* name;
        bool up;
        FakeResolver::Answer answer;
        std::chrono::milliseconds delay;
        std::optional<NetStatus> sent; // nothing: stays online
        std::chrono::milliseconds settledAfter;
    } cases[] = {
        {"resolves", true, FakeResolver::Answer::resolves, 0ms, std::nullopt, 0ms},
        {"resolves late but in time", true, FakeResolver::Answer::resolves, 3999ms, std::nullopt,
         3999ms},
        {"fails", true, FakeResolver::Answer::fails, 0ms, NetStatus::limited, 0ms},
        {"answers after the limit", true, FakeResolver::Answer::resolves, 4500ms,
         NetStatus::limited, 4000ms},
        {"never answers", true, FakeResolver::Answer::hangs, 0ms, NetStatus::limited, 4000ms},
        {"no interface up", false, FakeResolver::Answer::resolves, 0ms, NetStatus::offline, 0ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        networkUp = c.up;
        resolver->answer = c.answer;
        resolver->delay = c.delay;
        resolver->looked.clear();
        resolver->cancelled.clear();
        auto service = makeService();
        QSignalSpy sent(service.get(), &ConnectivityService::statusChanged);
        service->start();
        if (c.settledAfter.count() > 0) {
            timers.advance(c.settledAfter - 1ms);
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_EQ(watches, 0) << "the watch starts only after the first answer";
            timers.advance(1ms);
        }
        EXPECT_EQ(sentOf(sent), c.sent ? QList<NetStatus>{*c.sent} : QList<NetStatus>{});
        EXPECT_EQ(service->status(), c.sent.value_or(NetStatus::online));
        EXPECT_EQ(resolver->looked.size(), c.up ? 1 : 0);
        EXPECT_EQ(watches, 1);
        if (c.answer == FakeResolver::Answer::hangs) {
            EXPECT_EQ(resolver->cancelled.size(), 1);
        }
        // A late answer after the limit changes nothing.
        timers.advance(1s);
        EXPECT_EQ(sent.size(), c.sent ? 1 : 0);
        service->dispose();
        watches = 0;
    }
}

TEST_F(ConnectivityServiceTest, InterfaceChangesAreDebouncedAndOnlyChangesAreSent)
{
    auto service = makeService();
    QSignalSpy sent(service.get(), &ConnectivityService::statusChanged);
    service->start();
    ASSERT_TRUE(interfaceChanged);

    networkUp = false; // the cable is pulled
    interfaceChanged();
    timers.advance(1000ms);
    interfaceChanged(); // a second event restarts the wait
    timers.advance(1199ms);
    EXPECT_TRUE(sent.isEmpty());
    timers.advance(1ms);
    EXPECT_EQ(sentOf(sent), QList<NetStatus>{NetStatus::offline});

    interfaceChanged();
    timers.advance(1200ms);
    EXPECT_EQ(sent.size(), 1); // still offline: nothing new

    networkUp = true;
    resolver->answer = FakeResolver::Answer::fails;
    timers.advance(25s); // the poll notices
    resolver->answer = FakeResolver::Answer::resolves;
    interfaceChanged();
    timers.advance(1200ms);
    EXPECT_EQ(sentOf(sent),
              (QList<NetStatus>{NetStatus::offline, NetStatus::limited, NetStatus::online}));
}

// One evaluation at a time: a request that comes while a probe is out waits for it and
// then looks again, so an answer that started before a change never has the last word.
TEST_F(ConnectivityServiceTest, EvaluationsRunOneAfterAnother)
{
    const struct
    {
        const char* name;
        bool upAtChange;
        FakeResolver::Answer laterAnswer;
        QList<NetStatus> sent;
        NetStatus settled;
    } cases[] = {
        {"cable pulled while the first probe is out",
         false,
         FakeResolver::Answer::resolves,
         {NetStatus::offline},
         NetStatus::offline},
        {"resolution blocked while the first probe is out",
         true,
         FakeResolver::Answer::fails,
         {NetStatus::limited},
         NetStatus::limited},
        {"nothing changed", true, FakeResolver::Answer::resolves, {}, NetStatus::online},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        networkUp = true;
        resolver->answer = FakeResolver::Answer::resolves;
        resolver->delay = 3s;
        resolver->looked.clear();
        auto service = makeService();
        QSignalSpy sent(service.get(), &ConnectivityService::statusChanged);
        service->start(); // the first probe answers "online" at 3 s

        timers.advance(500ms);
        networkUp = c.upAtChange;
        resolver->answer = c.laterAnswer;
        service->interfacesChanged();
        service->interfacesChanged(); // several requests make one more evaluation
        timers.advance(1200ms);
        EXPECT_TRUE(sent.isEmpty()) << "waits for the probe that is out";
        EXPECT_EQ(resolver->looked.size(), 1);

        timers.advance(1300ms); // the first probe answers
        timers.advance(3s);     // the evaluation that waited has answered too
        EXPECT_EQ(sentOf(sent), c.sent);
        EXPECT_EQ(service->status(), c.settled);
        EXPECT_EQ(resolver->looked.size(), c.upAtChange ? 2 : 1);
        service->dispose();
        watches = 0;
    }
}

TEST_F(ConnectivityServiceTest, DisposeStopsTimersProbesAndAnnouncements)
{
    resolver->answer = FakeResolver::Answer::resolves;
    resolver->delay = 2s;
    auto service = makeService();
    QSignalSpy sent(service.get(), &ConnectivityService::statusChanged);
    service->start();
    timers.advance(2s);
    networkUp = false;
    resolver->looked.clear();
    service->interfacesChanged();
    service->dispose();
    timers.advance(120s);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(resolver->looked.isEmpty());
    EXPECT_EQ(service->status(), NetStatus::online);
}

TEST_F(ConnectivityServiceTest, ArbiterFollowsTheServiceThroughTheContainer)
{
    resolver->answer = FakeResolver::Answer::fails;
    ProviderContainer container({
        serviceTimerFactoryProvider.overrideWithValue(timers.factory()),
        hostResolverProvider.overrideWithValue(resolver),
    });
    auto service = container.read(connectivityServiceProvider);
    EXPECT_EQ(service->status(), NetStatus::limited);
    // The stream keeps no history: the holder has no value until the next change.
    EXPECT_FALSE(container.read(netStatusProvider).hasValue());
    auto manager = container.read(authorityManagerProvider);
    EXPECT_EQ(manager->debounce(), 15s);
    QSignalSpy lead(manager.get(), &AuthorityManager::changes);

    resolver->answer = FakeResolver::Answer::resolves;
    timers.advance(25s);
    EXPECT_EQ(container.read(netStatusProvider).valueOr(NetStatus::offline), NetStatus::online);
    timers.advance(15s);
    ASSERT_EQ(lead.size(), 1);
    EXPECT_EQ(lead.at(0).at(0).value<Authority>(), Authority::cloud);
}

} // namespace
} // namespace varnek
