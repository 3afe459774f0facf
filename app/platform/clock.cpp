#include "platform/clock.h"

#include <QElapsedTimer>

#include <atomic>

namespace varnek {
namespace {

class SystemClock final : public Clock
{
public:
    SystemClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 elapsedMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

SystemClock& systemClock()
{
    static SystemClock clock;
    return clock;
}

std::atomic<Clock*> g_current{nullptr};

} // namespace

Clock& Clock::current()
{
    Clock* clock = g_current.load(std::memory_order_acquire);
    return clock ? *clock : systemClock();
}

void Clock::setCurrent(Clock* clock) { g_current.store(clock, std::memory_order_release); }

ScopedClock::ScopedClock(Clock& clock) : m_previous(g_current.load(std::memory_order_acquire))
{
    Clock::setCurrent(&clock);
}

ScopedClock::~ScopedClock() { Clock::setCurrent(m_previous); }

} // namespace varnek
