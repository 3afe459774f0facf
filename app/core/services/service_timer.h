#pragma once

// The timers of the background services (the authority debounce, the connectivity polls).
// Production uses QTimer; tests install manual ones so that no test waits for seconds.

#include <chrono>
#include <functional>
#include <memory>

namespace varnek {

enum class TimerRepeat { Once, Every };

class ServiceTimer
{
public:
    virtual ~ServiceTimer() = default;
    // Calls `fire` after `interval` (again every `interval` with TimerRepeat::Every) until
    // stopped or destroyed. Starting again restarts the wait.
    virtual void start(std::chrono::milliseconds interval, TimerRepeat repeat,
                       std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

using ServiceTimerFactory = std::function<std::unique_ptr<ServiceTimer>()>;

// QTimer on the calling thread.
std::unique_ptr<ServiceTimer> makeQtServiceTimer();
ServiceTimerFactory qtServiceTimers();

} // namespace varnek
