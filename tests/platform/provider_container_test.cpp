#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "platform/async_providers.h"
#include "platform/provider_container.h"
#include "support/wait.h"

namespace varnek {
namespace {

struct Counter
{
    int value = 0;
    bool operator==(const Counter&) const = default;
};

class CounterNotifier : public Notifier<Counter>
{
public:
    void increment()
    {
        update([](Counter c) {
            ++c.value;
            return c;
        });
    }
    void set(int v) { setState(Counter{v}); }
};

// A small graph: a notifier, a value derived from it, and a value derived from that.
// Every recipe counts its builds and disposals so tests can see what was rebuilt.
struct Graph
{
    int derivedBuilds = 0;
    int derivedDisposals = 0;
    int labelBuilds = 0;
    std::vector<QString> disposalOrder;

    NotifierProvider<CounterNotifier> counterProvider{
        "counterProvider", [this](Ref& ref) {
            ref.onDispose([this] { disposalOrder.push_back("counter"); });
            return std::make_shared<CounterNotifier>();
        }};
    Provider<int> doubledProvider{"doubledProvider", [this](Ref& ref) {
                                      ++derivedBuilds;
                                      ref.onDispose([this] {
                                          ++derivedDisposals;
                                          disposalOrder.push_back("doubled");
                                      });
                                      return ref.watch(counterProvider).value * 2;
                                  }};
    Provider<QString> labelProvider{"labelProvider", [this](Ref& ref) {
                                        ++labelBuilds;
                                        ref.onDispose([this] { disposalOrder.push_back("label"); });
                                        return QStringLiteral("x%1").arg(
                                            ref.watch(doubledProvider));
                                    }};
};

TEST(ProviderContainerTest, BuildsLazilyOnceAndRebuildsWatchersAfterAChange)
{
    Graph g;
    ProviderContainer container;
    EXPECT_EQ(g.derivedBuilds, 0);
    EXPECT_FALSE(container.exists(g.doubledProvider));

    EXPECT_EQ(container.read(g.labelProvider), QStringLiteral("x0"));
    EXPECT_EQ(container.read(g.labelProvider), QStringLiteral("x0"));
    EXPECT_EQ(g.derivedBuilds, 1);
    EXPECT_EQ(g.labelBuilds, 1);

    container.notifier(g.counterProvider)->increment();
    // Both watchers down the chain were thrown away, with their dispose hooks run once...
    EXPECT_EQ(g.derivedDisposals, 1);
    EXPECT_FALSE(container.exists(g.labelProvider));
    // ...and come back with the new state when read.
    EXPECT_EQ(container.read(g.labelProvider), QStringLiteral("x2"));
    EXPECT_EQ(g.derivedBuilds, 2);
    EXPECT_EQ(g.labelBuilds, 2);
}

TEST(ProviderContainerTest, EqualStateDoesNotDisturbWatchers)
{
    Graph g;
    ProviderContainer container;
    container.read(g.doubledProvider);
    container.notifier(g.counterProvider)->set(0);
    EXPECT_TRUE(container.exists(g.doubledProvider));
    EXPECT_EQ(g.derivedBuilds, 1);
}

TEST(ProviderContainerTest, ReadDoesNotMakeADependency)
{
    CounterNotifier* seen = nullptr;
    NotifierProvider<CounterNotifier> counter("counter", [&](Ref&) {
        auto n = std::make_shared<CounterNotifier>();
        seen = n.get();
        return n;
    });
    int builds = 0;
    Provider<int> snapshot("snapshot", [&](Ref& ref) {
        ++builds;
        return ref.read(counter).value;
    });
    ProviderContainer container;
    container.read(snapshot);
    seen->increment();
    EXPECT_EQ(container.read(snapshot), 0);
    EXPECT_EQ(builds, 1);
}

TEST(ProviderContainerTest, InvalidateRebuildsTheProviderAndItsWatchers)
{
    Graph g;
    ProviderContainer container;
    container.read(g.labelProvider);
    container.invalidate(g.doubledProvider);
    EXPECT_EQ(g.derivedDisposals, 1);
    EXPECT_FALSE(container.exists(g.labelProvider));
    EXPECT_TRUE(container.exists(g.counterProvider)); // what it watched stays
    container.read(g.labelProvider);
    EXPECT_EQ(g.derivedBuilds, 2);
}

TEST(ProviderContainerTest, ListenersHearChangesAndRebuildsUntilCancelled)
{
    Graph g;
    ProviderContainer container;
    std::vector<QString> heard;
    auto subscription = container.listen(
        g.labelProvider, [&](const QString& v) { heard.push_back(v); }, true);
    container.notifier(g.counterProvider)->increment();
    container.notifier(g.counterProvider)->increment();
    // A listened provider is rebuilt at once, not when next read.
    EXPECT_TRUE(container.exists(g.labelProvider));
    subscription.cancel();
    container.notifier(g.counterProvider)->increment();
    EXPECT_EQ(heard, (std::vector<QString>{"x0", "x2", "x4"}));
}

TEST(ProviderContainerTest, ListeningToANotifierGivesItsState)
{
    Graph g;
    ProviderContainer container;
    std::vector<int> heard;
    auto subscription = container.listen(g.counterProvider,
                                         [&](const Counter& c) { heard.push_back(c.value); });
    container.notifier(g.counterProvider)->set(5);
    container.notifier(g.counterProvider)->set(5);
    container.notifier(g.counterProvider)->set(7);
    EXPECT_EQ(heard, (std::vector<int>{5, 7}));
}

TEST(ProviderContainerTest, SubscriptionMayOutliveItsContainer)
{
    Graph g;
    ProviderSubscription subscription;
    {
        ProviderContainer container;
        subscription = container.listen(g.labelProvider, [](const QString&) {});
    }
    subscription.cancel(); // must not touch the dead container
    SUCCEED();
}

TEST(ProviderContainerTest, OverridesReplaceTheRecipe)
{
    Graph g;
    ProviderContainer container({g.doubledProvider.overrideWithValue(42)});
    EXPECT_EQ(container.read(g.labelProvider), QStringLiteral("x42"));
    EXPECT_EQ(g.derivedBuilds, 0);

    ProviderContainer withNotifier({g.counterProvider.overrideWith([](Ref&) {
        auto n = std::make_shared<CounterNotifier>();
        n->set(10);
        return n;
    })});
    EXPECT_EQ(withNotifier.read(g.doubledProvider), 20);
}

TEST(ProviderContainerTest, EndOfContainerDisposesWatchersFirst)
{
    Graph g;
    {
        ProviderContainer container;
        container.read(g.labelProvider);
    }
    EXPECT_EQ(g.disposalOrder, (std::vector<QString>{"label", "doubled", "counter"}));
}

TEST(ProviderContainerTest, FailedBuildLeavesNothingBehindAndIsRetried)
{
    int attempts = 0;
    int disposals = 0;
    Provider<int> flaky("flaky", [&](Ref& ref) {
        ref.onDispose([&] { ++disposals; });
        if (++attempts == 1)
            throw std::runtime_error("database not ready");
        return 7;
    });
    ProviderContainer container;
    EXPECT_THROW(container.read(flaky), std::runtime_error);
    EXPECT_EQ(disposals, 1);
    EXPECT_FALSE(container.exists(flaky));
    EXPECT_EQ(container.read(flaky), 7);
}

// A provider whose rebuild throws, after a change heard from a click or a timer, does not
// take the program down: its listeners hear the error, a read throws it, and the next change
// that lets it build brings the listeners a value again. What watches it fails alike.
TEST(ProviderContainerTest, ARebuildThatThrowsReachesTheListenersAsAnError)
{
    Graph g;
    Provider<int> picky("pickyProvider", [&](Ref& ref) {
        const int value = ref.watch(g.counterProvider).value;
        if (value == 1)
            throw std::runtime_error("one is not allowed");
        return value;
    });
    Provider<int> above("aboveProvider", [&](Ref& ref) { return ref.watch(picky) + 100; });
    ProviderContainer container;
    std::vector<QString> heard;
    const auto sub = container.listen(
        picky, [&](const int& v) { heard.push_back(QString::number(v)); }, false,
        [&](const QString& error) { heard.push_back(QStringLiteral("error: ") + error); });
    std::vector<QString> heardAbove;
    const auto subAbove = container.listen(
        above, [&](const int& v) { heardAbove.push_back(QString::number(v)); }, false,
        [&](const QString& error) { heardAbove.push_back(QStringLiteral("error: ") + error); });

    // Emitted from a queued call, as a click's handler would.
    QTimer::singleShot(0, [&] { container.notifier(g.counterProvider)->increment(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, (std::vector<QString>{"error: one is not allowed"}));
    EXPECT_EQ(heardAbove, (std::vector<QString>{"error: one is not allowed"}));
    EXPECT_THROW(container.read(picky), std::runtime_error);

    container.notifier(g.counterProvider)->increment();
    EXPECT_EQ(heard, (std::vector<QString>{"error: one is not allowed", "2"}));
    EXPECT_EQ(heardAbove, (std::vector<QString>{"error: one is not allowed", "102"}));
    EXPECT_EQ(container.read(above), 102);
}

// When something a provider watches changes while that provider is still being built (a
// provider it reads later in its recipe changes a setting it read earlier), the value it
// was building is stale: it is built again, and its listeners hear the fresh one.
TEST(ProviderContainerTest, AChangeDuringTheBuildBuildsAgainWithTheNewValue)
{
    Graph g;
    int sideEffectRuns = 0;
    Provider<int> sideEffect("sideEffectProvider", [&](Ref& ref) {
        ++sideEffectRuns;
        ref.read(g.counterProvider);
        ref.container().notifier(g.counterProvider)->set(5);
        return 0;
    });
    Provider<int> reader("readerProvider", [&](Ref& ref) {
        const int seen = ref.watch(g.counterProvider).value;
        ref.watch(sideEffect);
        return seen;
    });
    ProviderContainer container;
    EXPECT_EQ(container.read(reader), 5);
    EXPECT_EQ(sideEffectRuns, 1);

    // The same through a listener: it hears the value that holds once the build is over.
    std::vector<int> heard;
    const auto sub = container.listen(
        reader, [&](const int& v) { heard.push_back(v); }, true);
    container.notifier(g.counterProvider)->set(7);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), container.read(reader));
    EXPECT_EQ(container.read(reader), container.read(g.counterProvider).value);
}

TEST(ProviderContainerTest, CycleIsRefusedInsteadOfRecursingForever)
{
    const Provider<int>* second = nullptr;
    Provider<int> first("first", [&](Ref& ref) { return ref.watch(*second) + 1; });
    Provider<int> back("back", [&](Ref& ref) { return ref.watch(first) + 1; });
    second = &back;
    ProviderContainer container;
    EXPECT_THROW(container.read(first), std::logic_error);
}

TEST(ProviderContainerTest, InvalidateSelfFromAKeptRef)
{
    int builds = 0;
    std::function<void()> expire;
    Provider<int> token("token", [&](Ref& ref) {
        expire = [ref]() mutable { ref.invalidateSelf(); };
        return ++builds;
    });
    ProviderContainer container;
    EXPECT_EQ(container.read(token), 1);
    expire();
    EXPECT_EQ(container.read(token), 2);
}

TEST(ProviderFamilyTest, OneProviderPerArgument)
{
    int builds = 0;
    ProviderFamily<Provider<QString>, qint64> orderLabel(
        "orderLabelProvider", [&](Ref&, qint64 id) {
            ++builds;
            return QStringLiteral("order %1").arg(id);
        });
    EXPECT_EQ(&orderLabel(3), &orderLabel(3));
    EXPECT_NE(&orderLabel(3), &orderLabel(4));
    EXPECT_EQ(orderLabel(3).name(), QStringLiteral("orderLabelProvider(3)"));

    ProviderContainer container;
    EXPECT_EQ(container.read(orderLabel(3)), QStringLiteral("order 3"));
    EXPECT_EQ(container.read(orderLabel(4)), QStringLiteral("order 4"));
    container.read(orderLabel(3));
    EXPECT_EQ(builds, 2);
}

// Ends the current turn of the event loop: the container's sweep runs, then the family's
// that it may have asked for.
void endTurn()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

// A family of order labels with the ways a member can be watched: listened to, watched
// by a plain provider that follows a selection, watched by a plain provider that stays,
// and watched by a member of another family. Builds and disposals are counted per order.
struct FamilyGraph
{
    std::map<qint64, int> builds;
    std::map<qint64, int> disposals;
    int lineDisposals = 0;

    ProviderFamily<Provider<QString>, qint64> label{
        "orderLabelProvider", [this](Ref& ref, qint64 id) {
            const int build = ++builds[id];
            ref.onDispose([this, id] { ++disposals[id]; });
            return QStringLiteral("order %1 #%2").arg(id).arg(build);
        }};
    NotifierProvider<CounterNotifier> selection{"selectedOrderProvider", [](Ref&) {
                                                    auto n = std::make_shared<CounterNotifier>();
                                                    n->set(1);
                                                    return n;
                                                }};
    Provider<QString> shown{"shownOrderProvider", [this](Ref& ref) {
                                return ref.watch(label(ref.watch(selection).value));
                            }};
    Provider<QString> firstOrder{"firstOrderProvider",
                                 [this](Ref& ref) { return ref.watch(label(1)); }};
    ProviderFamily<Provider<QString>, qint64> line{
        "orderLineProvider", [this](Ref& ref, qint64 id) {
            ref.onDispose([this] { ++lineDisposals; });
            return QStringLiteral("line of ") + ref.watch(label(id));
        }};
};

struct WatchCase
{
    const char* name;
    // Makes order 1 watched in one way and answers how that watcher goes.
    std::function<std::function<void()>(FamilyGraph&, ProviderContainer&)> watchOrderOne;
    std::size_t membersLeft = 0; // still watched once order 1 is freed
};

void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.name; }

class FamilyMemberTest : public ::testing::TestWithParam<WatchCase>
{};

TEST_P(FamilyMemberTest, IsFreedAtTheEndOfTheTurnItLostItsLastWatcher)
{
    FamilyGraph g;
    ProviderContainer container;
    const std::function<void()> stopWatching = GetParam().watchOrderOne(g, container);
    endTurn();
    EXPECT_EQ(g.disposals[1], 0) << "kept while watched";
    EXPECT_TRUE(container.exists(g.label(1)));

    stopWatching();
    EXPECT_EQ(g.disposals[1], 0) << "not before the end of the turn";
    endTurn();
    EXPECT_EQ(g.disposals[1], 1);
    EXPECT_EQ(g.label.size(), GetParam().membersLeft);
    EXPECT_FALSE(container.exists(g.label(1)));

    EXPECT_EQ(container.read(g.label(1)), QStringLiteral("order 1 #2")) << "built afresh";
}

INSTANTIATE_TEST_SUITE_P(
    Watchers, FamilyMemberTest,
    ::testing::Values(WatchCase{"lastOfTwoListenersCancelled",
                                [](FamilyGraph& g, ProviderContainer& c) -> std::function<void()> {
                                    auto first = std::make_shared<ProviderSubscription>(
                                        c.listen(g.label(1), [](const QString&) {}));
                                    auto second = std::make_shared<ProviderSubscription>(
                                        c.listen(g.label(1), [](const QString&) {}));
                                    first->cancel(); // one listener left keeps it
                                    return [second] { second->cancel(); };
                                }},
                      WatchCase{"watcherRebuiltOnAnotherOrder",
                                [](FamilyGraph& g, ProviderContainer& c) -> std::function<void()> {
                                    auto shown = std::make_shared<ProviderSubscription>(
                                        c.listen(g.shown, [](const QString&) {}));
                                    return [&g, &c, shown] { c.notifier(g.selection)->set(2); };
                                },
                                1},
                      WatchCase{"watcherDisposedAndNotRebuilt",
                                [](FamilyGraph& g, ProviderContainer& c) -> std::function<void()> {
                                    c.read(g.firstOrder);
                                    return [&g, &c] { c.invalidate(g.firstOrder); };
                                }},
                      WatchCase{"watchedByAFreedMemberOfAnotherFamily",
                                [](FamilyGraph& g, ProviderContainer& c) -> std::function<void()> {
                                    auto line = std::make_shared<ProviderSubscription>(
                                        c.listen(g.line(1), [](const QString&) {}));
                                    return [&g, line] {
                                        line->cancel();
                                        EXPECT_EQ(g.lineDisposals, 0);
                                    };
                                }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ProviderFamilyTest, ReadWithoutWatchingLastsUntilTheEndOfTheTurn)
{
    FamilyGraph g;
    Graph plain;
    ProviderContainer container;
    EXPECT_EQ(container.read(g.label(1)), QStringLiteral("order 1 #1"));
    EXPECT_EQ(container.read(g.label(1)), QStringLiteral("order 1 #1"));
    container.read(plain.labelProvider);
    endTurn();
    EXPECT_EQ(g.disposals[1], 1);
    EXPECT_EQ(g.label.size(), 0U);
    EXPECT_EQ(container.read(g.label(1)), QStringLiteral("order 1 #2"));
    EXPECT_TRUE(container.exists(plain.labelProvider)) << "providers outside a family stay";
    EXPECT_EQ(plain.derivedDisposals, 0);

    // Asked for and never handed to a container, a member goes all the same.
    g.label(7);
    EXPECT_EQ(g.label.size(), 2U);
    endTurn();
    endTurn();
    EXPECT_EQ(g.label.size(), 0U);
}

TEST(ProviderFamilyTest, WatchedAgainWithinTheTurnStaysAsItIs)
{
    FamilyGraph g;
    ProviderContainer container;
    auto subscription = container.listen(g.label(5), [](const QString&) {});
    subscription.cancel();
    subscription = container.listen(g.label(5), [](const QString&) {});

    // Its watcher thrown away and rebuilt at once watching it again.
    auto shown = container.listen(g.shown, [](const QString&) {});
    container.invalidate(g.shown);
    endTurn();
    EXPECT_EQ(g.builds, (std::map<qint64, int>{{1, 1}, {5, 1}}));
    EXPECT_EQ(g.disposals[1] + g.disposals[5], 0);
}

TEST(ProviderFamilyTest, FamilySharedByContainersKeepsAMemberWhileEitherHoldsIt)
{
    FamilyGraph g;
    const ProviderBase* member = &g.label(1);
    auto first = std::make_unique<ProviderContainer>();
    auto second = std::make_unique<ProviderContainer>();
    auto inFirst = first->listen(g.label(1), [](const QString&) {});
    auto inSecond = second->listen(g.label(1), [](const QString&) {});

    inFirst.cancel();
    endTurn();
    EXPECT_EQ(g.disposals[1], 1) << "the first container's value went";
    EXPECT_EQ(g.label.size(), 1U);
    EXPECT_EQ(&g.label(1), member) << "the member itself stayed";
    EXPECT_EQ(second->read(g.label(1)), QStringLiteral("order 1 #2"));

    second.reset();
    EXPECT_EQ(g.label.size(), 1U) << "not before the end of the turn";
    endTurn();
    EXPECT_EQ(g.label.size(), 0U);
    inSecond.cancel(); // after its container and its member are gone

    // An override names its member for the container's life.
    ProviderContainer overriding({g.label(3).overrideWithValue(QStringLiteral("fixed"))});
    EXPECT_EQ(overriding.read(g.label(3)), QStringLiteral("fixed"));
    endTurn();
    EXPECT_EQ(g.label.size(), 1U);
    EXPECT_EQ(overriding.read(g.label(3)), QStringLiteral("fixed"));
}

// What outlives a freed member's element must not reach into it: a Ref the value kept, the
// notifier someone still holds, a subscription.
TEST(ProviderFamilyTest, FreedMemberLeavesNothingPointingAtIt)
{
    std::function<void()> expire;
    std::function<void(std::function<void()>)> addDisposer;
    int keptRefBuilds = 0;
    ProviderFamily<Provider<int>, qint64> token("tokenProvider", [&](Ref& ref, qint64) {
        expire = [ref]() mutable { ref.invalidateSelf(); };
        addDisposer = [ref](std::function<void()> f) mutable { ref.onDispose(std::move(f)); };
        return ++keptRefBuilds;
    });
    ProviderFamily<NotifierProvider<CounterNotifier>, qint64> counter(
        "counterProvider", [](Ref&, qint64) { return std::make_shared<CounterNotifier>(); });

    ProviderContainer container;
    container.read(token(1));
    std::shared_ptr<CounterNotifier> held = container.notifier(counter(1));
    ProviderSubscription subscription = container.listen(counter(2), [](const Counter&) {});
    endTurn();
    subscription.cancel();
    endTurn();
    ASSERT_EQ(token.size(), 0U);
    ASSERT_EQ(counter.size(), 0U);

    expire(); // does nothing
    bool ranAtOnce = false;
    addDisposer([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
    held->increment(); // no container hears it
    subscription.cancel();
    EXPECT_EQ(keptRefBuilds, 1);
    EXPECT_EQ(container.read(counter(1)).value, 0) << "a fresh notifier";
}

TEST(StreamProviderTest, ValuesArriveAndTheSourceStopsWithTheProvider)
{
    std::optional<StreamEmitter<int>> source;
    int stops = 0;
    StreamProvider<int> ticks("ticksProvider", [&](Ref& ref, StreamEmitter<int> emit) {
        source = emit;
        ref.onDispose([&] { ++stops; });
    });
    ProviderContainer container;
    std::vector<int> heard;
    auto subscription = container.listen(
        ticks, [&](const AsyncValue<int>& v) { heard.push_back(v.valueOr(-1)); });
    EXPECT_TRUE(container.read(ticks).isLoading());

    source->data(1);
    source->error(QStringLiteral("disk full"));
    const AsyncValue<int> failed = container.read(ticks);
    EXPECT_TRUE(failed.hasError());
    EXPECT_EQ(failed.value, 1); // the last value stays visible beside the error
    source->data(2);
    EXPECT_EQ(heard, (std::vector<int>{1, 1, 2}));

    auto stale = *source;
    container.invalidate(ticks);
    EXPECT_EQ(stops, 1);
    stale.data(99); // a value from the old source goes nowhere
    EXPECT_TRUE(container.read(ticks).isLoading());
}

QCoro::Task<int> answerLater(int value, bool fail)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    if (fail)
        throw std::runtime_error("service unavailable");
    co_return value;
}

TEST(FutureProviderTest, SettlesToDataOrError)
{
    FutureProvider<int> good("good", [](Ref&) { return answerLater(5, false); });
    FutureProvider<int> bad("bad", [](Ref&) { return answerLater(0, true); });
    ProviderContainer container;
    EXPECT_TRUE(container.read(good).isLoading());
    EXPECT_TRUE(container.read(bad).isLoading());
    ASSERT_TRUE(testing::waitUntil(
        [&] { return !container.read(good).isLoading() && !container.read(bad).isLoading(); }));
    EXPECT_EQ(container.read(good).value, 5);
    EXPECT_TRUE(container.read(bad).hasError());
    EXPECT_EQ(container.read(bad).error, QStringLiteral("service unavailable"));
}

TEST(FutureProviderTest, ResultAfterDisposalIsDropped)
{
    FutureProvider<int> slow("slow", [](Ref&) { return answerLater(5, false); });
    {
        ProviderContainer container;
        container.read(slow);
    }
    testing::pumpEvents(50);
    SUCCEED(); // reaching here without touching the freed notifier is the point
}

} // namespace

} // namespace varnek
