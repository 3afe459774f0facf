#pragma once

// Calm streams over table watches, for the lists and totals that reload when their tables
// change. A burst of writes (a sale touches orders, stock and the till at once) must not
// make a screen reload once per row, yet a screen must never wait long for fresh data.
// Both adaptors follow their source through errors and ends: they subscribe to a new one
// 2 s later, so a list never stops updating for good.

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/database/app_database.h"
#include "platform/async_providers.h"
#include "platform/clock.h"

namespace varnek {

// Where the adaptors' timers come from; tests pass one they step by hand with a FixedClock.
class Scheduler
{
public:
    virtual ~Scheduler() = default;
    // Calls `fn` on this thread after `delayMs`. Cancelling or dropping the answer stops it.
    virtual std::shared_ptr<Subscription> schedule(qint64 delayMs, std::function<void()> fn) = 0;
    // Qt timers on the calling thread.
    static Scheduler& qtTimers();
};

// One event at once and one after each committed write that names one of `tables`: a
// watch of "SELECT 1" on them.
StreamSource<SqlRows> tableChanges(AppDatabase& db, QStringList tables);

namespace tick_timing {
constexpr qint64 quietMs = 2000;   // a change this long after the last tick ticks at once
constexpr qint64 debounceMs = 900; // otherwise a tick follows this long after the last change
constexpr qint64 reviveMs = 2000;  // a failed or ended source is replaced after this long
} // namespace tick_timing

// Turns the change events of `source` into ticks on `output` (the local time of the
// tick); the first event ticks at once. A source error reaches `output` and the source is
// replaced 2 s later. `registerDispose` receives, once, the clean-up that stops it all.
void tableTick(StreamSource<SqlRows> source,
               const std::function<void(std::function<void()>)>& registerDispose,
               StreamListener<QDateTime> output, Scheduler& scheduler = Scheduler::qtTimers());

// The same for a stream provider's recipe: stops when the provider is disposed.
//   StreamProvider<QDateTime> ordersTick("ordersStreamProvider", [](Ref& ref, auto emit) {
//       debouncedTableTick(tableChanges(*ref.watch(databaseProvider), {"orders"}), ref, emit);
//   });
void debouncedTableTick(StreamSource<SqlRows> source, Ref& ref, StreamEmitter<QDateTime> output,
                        Scheduler& scheduler = Scheduler::qtTimers());

namespace list_timing {
constexpr qint64 quietMs = 1500;
constexpr qint64 debounceMs = 600;
constexpr qint64 reviveMs = 2000;
} // namespace list_timing

namespace detail {
void logListMaxWait();
void logListRevive(const QString& reason);
QString listErrorReason(const QString& error);
QString listEndReason();
} // namespace detail

// Passes on the lists of a source (a watch of product rows), calmed like the ticks with
// 1.5 s and 600 ms, and leaves out a list whose fingerprint equals the last one sent, so
// a screen does not redraw for a change in a field it does not show. Source errors never
// reach the listener: its last list stays, and the source is replaced 2 s later.
template <class List>
class DebouncedListStream : public std::enable_shared_from_this<DebouncedListStream<List>>
{
public:
    using Fingerprint = std::function<quint64(const List&)>;

    static std::shared_ptr<DebouncedListStream> create(StreamSource<List> source,
                                                       Fingerprint fingerprint,
                                                       Scheduler& scheduler = Scheduler::qtTimers())
    {
        return std::shared_ptr<DebouncedListStream>(
            new DebouncedListStream(std::move(source), std::move(fingerprint), scheduler));
    }

    // The one listener; the source is subscribed now, not before.
    void listen(std::function<void(List)> onList)
    {
        m_output = std::move(onList);
        m_cancelled = false;
        subscribe();
    }

    // For good: no list, timer or new source after this.
    void cancel()
    {
        m_cancelled = true;
        stop(m_debounce);
        stop(m_revival);
        stop(m_subscription);
        m_output = nullptr;
    }

private:
    DebouncedListStream(StreamSource<List> source, Fingerprint fingerprint, Scheduler& scheduler)
        : m_source(std::move(source)), m_fingerprint(std::move(fingerprint)), m_scheduler(scheduler)
    {}

    static void stop(std::shared_ptr<Subscription>& subscription)
    {
        if (auto current = std::exchange(subscription, nullptr))
            current->cancel();
    }

    void subscribe()
    {
        std::weak_ptr<DebouncedListStream> weak = this->weak_from_this();
        StreamListener<List> listener;
        listener.onData = [weak](List list) {
            if (auto self = weak.lock())
                self->onList(std::move(list));
        };
        listener.onError = [weak](QString error) {
            if (auto self = weak.lock())
                self->revive(detail::listErrorReason(error));
        };
        listener.onDone = [weak] {
            if (auto self = weak.lock())
                self->revive(detail::listEndReason());
        };
        m_subscription = m_source(std::move(listener));
    }

    void onList(List list)
    {
        const qint64 now = Clock::current().elapsedMs();
        if (m_firstEvent && m_lastSentMs && now - *m_lastSentMs < list_timing::quietMs) {
            stop(m_debounce);
            std::weak_ptr<DebouncedListStream> weak = this->weak_from_this();
            m_debounce = m_scheduler.schedule(list_timing::debounceMs,
                                              [weak, list = std::move(list)]() mutable {
                                                  if (auto self = weak.lock())
                                                      self->send(std::move(list));
                                              });
            return;
        }
        if (m_firstEvent) {
            stop(m_debounce);
            detail::logListMaxWait();
        }
        m_firstEvent = true;
        send(std::move(list));
    }

    void send(List list)
    {
        // The clock restarts even for a list left out: the source is still busy.
        m_lastSentMs = Clock::current().elapsedMs();
        const quint64 fingerprint = m_fingerprint(list);
        if (m_lastFingerprint == fingerprint)
            return;
        m_lastFingerprint = fingerprint;
        if (m_output)
            m_output(std::move(list));
    }

    void revive(const QString& reason)
    {
        if (m_cancelled)
            return;
        stop(m_debounce);
        stop(m_subscription);
        detail::logListRevive(reason);
        stop(m_revival);
        std::weak_ptr<DebouncedListStream> weak = this->weak_from_this();
        m_revival = m_scheduler.schedule(list_timing::reviveMs, [weak] {
            auto self = weak.lock();
            if (!self || self->m_cancelled)
                return;
            self->m_firstEvent = false;
            self->subscribe();
        });
    }

    StreamSource<List> m_source;
    Fingerprint m_fingerprint;
    Scheduler& m_scheduler;
    std::function<void(List)> m_output;
    std::shared_ptr<Subscription> m_subscription;
    std::shared_ptr<Subscription> m_debounce;
    std::shared_ptr<Subscription> m_revival;
    bool m_firstEvent = false;
    bool m_cancelled = false;
    std::optional<qint64> m_lastSentMs;
    // Survives revivals: a list unchanged since before a revival is not sent again.
    std::optional<quint64> m_lastFingerprint;
};

// The list stream for a stream provider's recipe: it listens at once and cancels when
// the provider is disposed. The fingerprint covers the fields the screen shows.
template <class List>
void debouncedList(Ref& ref, StreamEmitter<List> output, StreamSource<List> source,
                   typename DebouncedListStream<List>::Fingerprint fingerprint,
                   Scheduler& scheduler = Scheduler::qtTimers())
{
    auto stream = DebouncedListStream<List>::create(std::move(source), std::move(fingerprint),
                                                    scheduler);
    stream->listen([output](List list) { output.data(std::move(list)); });
    ref.onDispose([stream] { stream->cancel(); });
}

} // namespace varnek
