#include <gtest/gtest.h>

#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include "core/database/table_tick.h"
#include "support/qt_printers.h"
#include "support/temp_folders.h"
#include "support/wait.h"

using namespace varnek;
namespace vt = varnek::testing;

namespace {

// Timers that fire only when the test moves time on; the clock moves with them, so the
// adaptors' stopwatch and their timers agree.
class ManualScheduler final : public Scheduler
{
public:
    explicit ManualScheduler(FixedClock& clock) : m_clock(clock) {}

    std::shared_ptr<Subscription> schedule(qint64 delayMs, std::function<void()> fn) override
    {
        auto timer = std::make_shared<Timer>();
        timer->due = m_clock.elapsedMs() + delayMs;
        timer->order = m_nextOrder++;
        timer->fn = std::move(fn);
        m_timers.push_back(timer);
        return timer;
    }

    // Fires every timer due up to `ms` (on the clock's scale), in time order.
    void advanceTo(qint64 ms)
    {
        for (;;) {
            std::shared_ptr<Timer> next;
            for (const auto& timer : m_timers) {
                if (!timer->done && timer->due <= ms
                    && (!next || timer->due < next->due
                        || (timer->due == next->due && timer->order < next->order)))
                    next = timer;
            }
            if (!next)
                break;
            m_clock.advanceMs(next->due - m_clock.elapsedMs());
            next->done = true;
            next->fn();
        }
        m_clock.advanceMs(ms - m_clock.elapsedMs());
    }

    int pending() const
    {
        return int(std::count_if(m_timers.begin(), m_timers.end(),
                                 [](const auto& t) { return !t->done; }));
    }

private:
    struct Timer final : Subscription
    {
        qint64 due = 0;
        quint64 order = 0;
        bool done = false;
        std::function<void()> fn;
        void cancel() override { done = true; }
    };

    FixedClock& m_clock;
    std::vector<std::shared_ptr<Timer>> m_timers;
    quint64 m_nextOrder = 0;
};

// A source the test drives by hand; it keeps every subscription it handed out.
template <class T>
class FakeSource
{
public:
    struct Handle final : Subscription
    {
        StreamListener<T> listener;
        bool cancelled = false;
        void cancel() override { cancelled = true; }
    };

    StreamSource<T> source()
    {
        return [this](StreamListener<T> listener) -> std::shared_ptr<Subscription> {
            auto handle = std::make_shared<Handle>();
            handle->listener = std::move(listener);
            subscriptions.push_back(handle);
            return handle;
        };
    }

    Handle& current() { return *subscriptions.back(); }
    void emit(T value = T{}) { current().listener.onData(std::move(value)); }
    void fail(const QString& error) { current().listener.onError(error); }
    void end() { current().listener.onDone(); }

    std::vector<std::shared_ptr<Handle>> subscriptions;
};

class TimedStreamTest : public ::testing::Test
{
protected:
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC)};
    ScopedClock useClock{clock};
    ManualScheduler scheduler{clock};
};

// ---- Ticks ----

class TableTickTest : public TimedStreamTest
{
protected:
    void start()
    {
        StreamListener<QDateTime> output;
        output.onData = [this](QDateTime at) {
            ticks.push_back(clock.elapsedMs());
            EXPECT_EQ(at, clock.now());
        };
        output.onError = [this](QString error) {
            errors << QString::number(clock.elapsedMs()) + QLatin1Char(' ') + error;
        };
        tableTick(
            source.source(),
            [this](std::function<void()> cleanUp) { dispose = std::move(cleanUp); }, output,
            scheduler);
    }

    FakeSource<SqlRows> source;
    std::function<void()> dispose;
    std::vector<qint64> ticks;
    QStringList errors;
};

TEST_F(TableTickTest, ChangesBecomeCalmTicks)
{
    const struct
    {
        const char* name;
        std::vector<qint64> events;
        std::vector<qint64> ticks;
    } cases[] = {
        {"a burst yields one trailing tick", {0, 300, 600}, {0, 1500}},
        {"a change long after the last tick ticks at once", {0, 300, 600, 6500}, {0, 1500, 6500}},
        {"a steady stream still ticks every 2 s",
         {0, 300, 600, 900, 1200, 1500, 1800, 2100, 2400, 2700, 3000},
         {0, 2100, 3900}},
        {"changes 2 s apart each tick at once", {0, 2000, 4000}, {0, 2000, 4000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source.subscriptions.clear();
        ticks.clear();
        const qint64 base = clock.elapsedMs();
        start();
        for (const qint64 at : c.events) {
            scheduler.advanceTo(base + at);
            source.emit();
        }
        scheduler.advanceTo(base + 20000);
        std::vector<qint64> relative;
        for (const qint64 at : ticks)
            relative.push_back(at - base);
        EXPECT_EQ(relative, c.ticks);
        dispose();
    }
}

TEST_F(TableTickTest, ASourceErrorIsPassedOnAndANewSourceFollows2sLater)
{
    start();
    source.emit(); // tick at 0
    scheduler.advanceTo(1900);
    source.emit(); // within 2 s: a tick is due at 2800
    scheduler.advanceTo(1950);
    source.fail(QStringLiteral("disk I/O error"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("1950 disk I/O error")});

    scheduler.advanceTo(3949);
    ASSERT_EQ(source.subscriptions.size(), 1u);
    // The tick that was due still comes.
    EXPECT_EQ(ticks, (std::vector<qint64>{0, 2800}));
    scheduler.advanceTo(3950);
    ASSERT_EQ(source.subscriptions.size(), 2u);
    EXPECT_TRUE(source.subscriptions[0]->cancelled);
    // The new source's first event ticks at once, however recent the last tick.
    source.emit();
    EXPECT_EQ(ticks, (std::vector<qint64>{0, 2800, 3950}));
    dispose();
}

TEST_F(TableTickTest, AnEndedSourceIsReplacedWithoutAnError)
{
    start();
    source.emit();
    source.end();
    scheduler.advanceTo(2000);
    EXPECT_EQ(source.subscriptions.size(), 2u);
    EXPECT_TRUE(errors.isEmpty());
    dispose();
}

TEST_F(TableTickTest, DisposingStopsAPendingTickAndAPendingRevival)
{
    start();
    source.emit();
    scheduler.advanceTo(300);
    source.emit(); // a tick due at 1200
    dispose();
    scheduler.advanceTo(10000);
    EXPECT_EQ(ticks, std::vector<qint64>{0});
    EXPECT_TRUE(source.current().cancelled);
    EXPECT_EQ(scheduler.pending(), 0);

    source.subscriptions.clear();
    start();
    source.fail(QStringLiteral("gone"));
    dispose();
    scheduler.advanceTo(20000);
    EXPECT_EQ(source.subscriptions.size(), 1u);
}

// A real handle: the watch of "SELECT 1" ticks for its tables, through a provider.
TEST(TableTickDatabaseTest, AProviderTicksAfterWritesToItsTables)
{
    vt::TempFolders folders;
    AppDatabase db;
    QCoro::waitFor(db.execute(QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY)")));
    AppDatabase* handle = &db;
    StreamProvider<QDateTime> ordersTick(
        QStringLiteral("ordersTick"), [handle](Ref& ref, StreamEmitter<QDateTime> emit) {
            debouncedTableTick(tableChanges(*handle, {QStringLiteral("orders")}), ref, emit);
        });
    int ticks = 0;
    ProviderContainer container;
    // From the current state on: the first tick may land while the provider is being built
    // (a fast reader answers before the watch awaits it).
    auto subscription = container.listen(
        ordersTick,
        [&](const AsyncValue<QDateTime>& value) {
            if (value.hasValue())
                ++ticks;
        },
        true);
    container.read(ordersTick);
    ASSERT_TRUE(vt::waitUntil([&] { return ticks == 1; }));
    QCoro::waitFor(db.execute(QStringLiteral("INSERT INTO orders DEFAULT VALUES"), {},
                              {QStringLiteral("orders")}));
    // Within 2 s of the first tick: the real timer adds 900 ms.
    EXPECT_TRUE(vt::waitUntil([&] { return ticks == 2; }));
}

// ---- Lists with fingerprints ----

struct Item
{
    int id = 0;
    QString name;
    QString description;
};
using Items = QList<Item>;

quint64 namesOnly(const Items& items)
{
    quint64 value = quint64(items.size());
    for (const Item& item : items)
        value = qHashMulti(value, item.id, item.name);
    return value;
}

quint64 namesAndDescriptions(const Items& items)
{
    quint64 value = namesOnly(items);
    for (const Item& item : items)
        value = qHashMulti(value, item.description);
    return value;
}

Items items(const QString& name, const QString& description = {})
{
    return {Item{1, name, description}};
}

class DebouncedListTest : public TimedStreamTest
{
protected:
    void SetUp() override
    {
        s_lines = &lines;
        m_previousHandler = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) {
                *s_lines << message;
            });
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        s_lines = nullptr;
    }

    void start(DebouncedListStream<Items>::Fingerprint fingerprint = namesOnly)
    {
        stream = DebouncedListStream<Items>::create(source.source(), std::move(fingerprint),
                                                    scheduler);
        stream->listen([this](Items list) {
            sent << QStringLiteral("%1 %2%3")
                        .arg(clock.elapsedMs())
                        .arg(list.first().name, list.first().description);
        });
    }

    void at(qint64 ms, Items list)
    {
        scheduler.advanceTo(ms);
        source.emit(std::move(list));
    }

    static inline QStringList* s_lines = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
    QStringList lines;
    FakeSource<Items> source;
    std::shared_ptr<DebouncedListStream<Items>> stream;
    QStringList sent;

    const QString maxWaitLine = QStringLiteral(
        "⏱️ [vn_debounce_maxwait] المصدرُ لم يهدأ — بثٌّ قسريّ");
};

TEST_F(DebouncedListTest, NothingIsSubscribedBeforeTheListenerArrives)
{
    auto waiting = DebouncedListStream<Items>::create(source.source(), namesOnly, scheduler);
    EXPECT_TRUE(source.subscriptions.empty());
    waiting->listen([](Items) {});
    EXPECT_EQ(source.subscriptions.size(), 1u);
}

TEST_F(DebouncedListTest, ListsAreCalmedAndUnchangedOnesLeftOut)
{
    start();
    at(0, items(QStringLiteral("a")));
    at(500, items(QStringLiteral("b")));
    at(900, items(QStringLiteral("c"))); // replaces b; sent 600 ms later
    at(2000, items(QStringLiteral("c"), QStringLiteral("new description"))); // same fingerprint
    // 2 s after the last list sent but 900 ms after the left-out one: the source is still
    // busy, so this one waits too.
    at(3500, items(QStringLiteral("d")));
    scheduler.advanceTo(10000);
    EXPECT_EQ(sent, (QStringList{QStringLiteral("0 a"), QStringLiteral("1500 c"),
                                 QStringLiteral("4100 d")}));
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(DebouncedListTest, TheSameListLongAfterIsNotSentButTheMaxWaitLineIsPrinted)
{
    start();
    at(0, items(QStringLiteral("a")));
    at(5000, items(QStringLiteral("a")));
    EXPECT_EQ(sent, QStringList{QStringLiteral("0 a")});
    EXPECT_EQ(lines, QStringList{maxWaitLine});
}

TEST_F(DebouncedListTest, TheFingerprintDecidesWhichFieldsCount)
{
    const struct
    {
        const char* name;
        DebouncedListStream<Items>::Fingerprint fingerprint;
        int sentCount;
    } cases[] = {
        {"field outside the fingerprint", namesOnly, 1},
        {"field inside the fingerprint", namesAndDescriptions, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        source.subscriptions.clear();
        const qint64 base = clock.elapsedMs();
        start(c.fingerprint);
        at(base, items(QStringLiteral("a"), QStringLiteral("one")));
        at(base + 3000, items(QStringLiteral("a"), QStringLiteral("two")));
        EXPECT_EQ(sent.size(), c.sentCount);
        stream->cancel();
    }
}

TEST_F(DebouncedListTest, AnEndedOrFailedSourceIsRevivedQuietlyAndKeepsTheLastFingerprint)
{
    start();
    at(0, items(QStringLiteral("a")));
    at(300, items(QStringLiteral("b"))); // due at 900, dropped by the revival
    source.end();
    EXPECT_EQ(lines, QStringList{QStringLiteral(
                         "🔻 [vn_stream_revive] مجرى الكتالوج انتهى المصدر — إحياءٌ بعد 2000مل")});
    EXPECT_TRUE(source.subscriptions[0]->cancelled);
    scheduler.advanceTo(2299);
    EXPECT_EQ(source.subscriptions.size(), 1u);
    scheduler.advanceTo(2300);
    ASSERT_EQ(source.subscriptions.size(), 2u);
    // The new source's first list equals the last one sent: nothing reaches the listener.
    source.emit(items(QStringLiteral("a")));
    EXPECT_EQ(sent, QStringList{QStringLiteral("0 a")});

    source.fail(QStringLiteral("database is locked"));
    EXPECT_EQ(lines.last(),
              QStringLiteral(
                  "🔻 [vn_stream_revive] مجرى الكتالوج خطأ: database is locked — إحياءٌ بعد 2000مل"));
    scheduler.advanceTo(4300);
    ASSERT_EQ(source.subscriptions.size(), 3u);
    source.emit(items(QStringLiteral("e")));
    EXPECT_EQ(sent, (QStringList{QStringLiteral("0 a"), QStringLiteral("4300 e")}));
}

TEST_F(DebouncedListTest, CancellingDuringAPendingRevivalSubscribesNothingMore)
{
    start();
    at(0, items(QStringLiteral("a")));
    source.fail(QStringLiteral("boom"));
    stream->cancel();
    scheduler.advanceTo(10000);
    EXPECT_EQ(source.subscriptions.size(), 1u);
    EXPECT_EQ(scheduler.pending(), 0);
}

TEST_F(DebouncedListTest, AProviderShowsTheListsAndStopsWithIt)
{
    StreamProvider<Items> products(
        QStringLiteral("productsStreamProvider"), [this](Ref& ref, StreamEmitter<Items> emit) {
            debouncedList<Items>(ref, emit, source.source(), namesOnly, scheduler);
        });
    {
        ProviderContainer container;
        EXPECT_TRUE(container.read(products).isLoading());
        source.emit(items(QStringLiteral("a")));
        ASSERT_TRUE(container.read(products).hasValue());
        EXPECT_EQ(container.read(products).value->first().name, QStringLiteral("a"));
        // An error never reaches the provider's state.
        source.fail(QStringLiteral("boom"));
        EXPECT_FALSE(container.read(products).hasError());
    }
    scheduler.advanceTo(10000);
    EXPECT_EQ(source.subscriptions.size(), 1u);
}

} // namespace
