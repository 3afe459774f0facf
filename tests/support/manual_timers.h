#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/services/service_timer.h"

namespace varnek::testing {

// Service timers on a pretend clock that only moves through advance(): due timers fire in
// order of their due time, repeating ones again and again.
class ManualTimers
{
public:
    ServiceTimerFactory factory();
    // Moves the pretend clock on by `ms`, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds ms);
    qint64 nowMs() const { return m_now; }
    // Timers running now.
    int activeCount() const;

    struct Slot
    {
        bool active = false;
        qint64 due = 0;
        qint64 interval = 0;
        bool repeat = false;
        std::function<void()> fire;
        bool alive = true;
    };

private:
    std::vector<std::shared_ptr<Slot>> m_slots;
    qint64 m_now = 0;
};

} // namespace varnek::testing
