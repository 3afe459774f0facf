#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace varnek {

// Where "now" comes from. Everything that reads the time or starts a timer takes it from
// Clock::current(), so tests can pin the date and step it.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds on a monotonic scale, for measuring intervals.
    virtual qint64 elapsedMs() const = 0;

    qint64 nowSeconds() const { return now().toSecsSinceEpoch(); }

    static Clock& current();
    // Installs `clock` as the current clock (not owned); nullptr restores the system clock.
    static void setCurrent(Clock* clock);
};

// A clock that only moves when told to.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime start) : m_now(std::move(start)) {}
    QDateTime now() const override { return m_now; }
    qint64 elapsedMs() const override { return m_elapsedMs; }

    void set(QDateTime when)
    {
        m_elapsedMs += m_now.msecsTo(when);
        m_now = std::move(when);
    }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_elapsedMs += ms;
    }

private:
    QDateTime m_now;
    qint64 m_elapsedMs = 0;
};

// Installs a clock for the life of a scope and puts the previous one back.
class ScopedClock
{
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_previous;
};

} // namespace varnek
