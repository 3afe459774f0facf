#include "core/database/table_tick.h"

#include <QDebug>
#include <QTimer>

namespace varnek {
namespace {

class QtTimer final : public Subscription
{
public:
    QtTimer(qint64 delayMs, std::function<void()> fn) : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(fn));
        m_timer->start(int(delayMs));
    }
    ~QtTimer() override { cancel(); }

    void cancel() override
    {
        if (!m_timer)
            return;
        m_timer->stop();
        // A timer may be dropped from inside its own timeout.
        m_timer->deleteLater();
        m_timer = nullptr;
    }

private:
    QTimer* m_timer;
};

class QtTimers final : public Scheduler
{
public:
    std::shared_ptr<Subscription> schedule(qint64 delayMs, std::function<void()> fn) override
    {
        return std::make_shared<QtTimer>(delayMs, std::move(fn));
    }
};

void stop(std::shared_ptr<Subscription>& subscription)
{
    if (auto current = std::exchange(subscription, nullptr))
        current->cancel();
}

class TickStream final : public std::enable_shared_from_this<TickStream>
{
public:
    TickStream(StreamSource<SqlRows> source, StreamListener<QDateTime> output, Scheduler& scheduler)
        : m_source(std::move(source)), m_output(std::move(output)), m_scheduler(scheduler)
    {}

    void subscribe()
    {
        std::weak_ptr<TickStream> weak = weak_from_this();
        StreamListener<SqlRows> listener;
        listener.onData = [weak](SqlRows) {
            if (auto self = weak.lock())
                self->onEvent();
        };
        listener.onError = [weak](QString error) {
            if (auto self = weak.lock())
                self->onError(std::move(error));
        };
        listener.onDone = [weak] {
            if (auto self = weak.lock())
                self->revive();
        };
        m_subscription = m_source(std::move(listener));
    }

    void dispose()
    {
        m_disposed = true;
        stop(m_debounce);
        stop(m_revival);
        stop(m_subscription);
        m_output = {};
    }

private:
    void onEvent()
    {
        const qint64 now = Clock::current().elapsedMs();
        if (m_firstEvent && m_lastTickMs && now - *m_lastTickMs < tick_timing::quietMs) {
            stop(m_debounce);
            std::weak_ptr<TickStream> weak = weak_from_this();
            m_debounce = m_scheduler.schedule(tick_timing::debounceMs, [weak] {
                if (auto self = weak.lock())
                    self->sendTick();
            });
            return;
        }
        if (m_firstEvent)
            stop(m_debounce);
        m_firstEvent = true;
        sendTick();
    }

    void sendTick()
    {
        m_lastTickMs = Clock::current().elapsedMs();
        if (m_disposed || !m_output.onData)
            return;
        m_output.onData(Clock::current().now());
    }

    void onError(QString error)
    {
        if (!m_disposed && m_output.onError)
            m_output.onError(std::move(error));
        revive();
    }

    // A pending tick is left to fire: it reports changes the old source saw.
    void revive()
    {
        if (m_disposed)
            return;
        stop(m_revival);
        std::weak_ptr<TickStream> weak = weak_from_this();
        m_revival = m_scheduler.schedule(tick_timing::reviveMs, [weak] {
            auto self = weak.lock();
            if (!self || self->m_disposed)
                return;
            self->m_firstEvent = false;
            stop(self->m_subscription);
            self->subscribe();
        });
    }

    StreamSource<SqlRows> m_source;
    StreamListener<QDateTime> m_output;
    Scheduler& m_scheduler;
    std::shared_ptr<Subscription> m_subscription;
    std::shared_ptr<Subscription> m_debounce;
    std::shared_ptr<Subscription> m_revival;
    bool m_firstEvent = false;
    bool m_disposed = false;
    std::optional<qint64> m_lastTickMs;
};

} // namespace

Scheduler& Scheduler::qtTimers()
{
    static QtTimers timers;
    return timers;
}

StreamSource<SqlRows> tableChanges(AppDatabase& db, QStringList tables)
{
    QPointer<AppDatabase> handle(&db);
    return [handle, tables](StreamListener<SqlRows> listener) -> std::shared_ptr<Subscription> {
        if (!handle) {
            if (listener.onError)
                listener.onError(QStringLiteral("the database handle is gone"));
            return nullptr;
        }
        return handle->watchRows(QStringLiteral("SELECT 1"), {}, tables, std::move(listener));
    };
}

void tableTick(StreamSource<SqlRows> source,
               const std::function<void(std::function<void()>)>& registerDispose,
               StreamListener<QDateTime> output, Scheduler& scheduler)
{
    auto stream = std::make_shared<TickStream>(std::move(source), std::move(output), scheduler);
    // Subscribed now, not when someone listens: ticks wait in the provider's state.
    stream->subscribe();
    registerDispose([stream] { stream->dispose(); });
}

void debouncedTableTick(StreamSource<SqlRows> source, Ref& ref, StreamEmitter<QDateTime> output,
                        Scheduler& scheduler)
{
    StreamListener<QDateTime> listener;
    listener.onData = [output](QDateTime at) { output.data(std::move(at)); };
    listener.onError = [output](QString error) { output.error(std::move(error)); };
    tableTick(
        std::move(source),
        [&ref](std::function<void()> cleanUp) { ref.onDispose(std::move(cleanUp)); },
        std::move(listener), scheduler);
}

namespace detail {

void logListMaxWait()
{
    qDebug().noquote() << QStringLiteral(
        "⏱️ [vn_debounce_maxwait] المصدرُ لم يهدأ — بثٌّ قسريّ");
}

void logListRevive(const QString& reason)
{
    qDebug().noquote() << QStringLiteral("🔻 [vn_stream_revive] مجرى الكتالوج ") + reason
                              + QStringLiteral(" — إحياءٌ بعد ")
                              + QString::number(list_timing::reviveMs) + QStringLiteral("مل");
}

QString listErrorReason(const QString& error) { return QStringLiteral("خطأ: ") + error; }

QString listEndReason() { return QStringLiteral("انتهى المصدر"); }

} // namespace detail
} // namespace varnek
