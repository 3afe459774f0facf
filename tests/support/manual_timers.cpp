#include "manual_timers.h"

#include <algorithm>

namespace varnek::testing {

namespace {

class ManualTimer final : public ServiceTimer
{
public:
    ManualTimer(std::shared_ptr<ManualTimers::Slot> slot, const qint64* now)
        : m_slot(std::move(slot)), m_now(now)
    {}
    ~ManualTimer() override
    {
        m_slot->alive = false;
        m_slot->active = false;
    }
    void start(std::chrono::milliseconds interval, TimerRepeat repeat,
               std::function<void()> fire) override
    {
        m_slot->active = true;
        m_slot->interval = interval.count();
        m_slot->due = *m_now + interval.count();
        m_slot->repeat = repeat == TimerRepeat::Every;
        m_slot->fire = std::move(fire);
    }
    void stop() override { m_slot->active = false; }
    bool isActive() const override { return m_slot->active; }

private:
    std::shared_ptr<ManualTimers::Slot> m_slot;
    const qint64* m_now;
};

} // namespace

ServiceTimerFactory ManualTimers::factory()
{
    return [this] {
        auto slot = std::make_shared<Slot>();
        m_slots.push_back(slot);
        return std::make_unique<ManualTimer>(slot, &m_now);
    };
}

void ManualTimers::advance(std::chrono::milliseconds ms)
{
    const qint64 end = m_now + ms.count();
    for (;;) {
        std::shared_ptr<Slot> next;
        for (const auto& slot : m_slots)
            if (slot->alive && slot->active && slot->due <= end && (!next || slot->due < next->due))
                next = slot;
        if (!next)
            break;
        m_now = next->due;
        if (next->repeat)
            next->due += std::max<qint64>(next->interval, 1);
        else
            next->active = false;
        auto fire = next->fire; // the callback may restart or destroy its own timer
        fire();
    }
    m_now = end;
    std::erase_if(m_slots, [](const auto& slot) { return !slot->alive; });
}

int ManualTimers::activeCount() const
{
    return int(std::count_if(m_slots.begin(), m_slots.end(),
                             [](const auto& s) { return s->alive && s->active; }));
}

} // namespace varnek::testing
