#include "core/services/service_timer.h"

#include <QTimer>

namespace varnek {

namespace {

class QtServiceTimer final : public ServiceTimer
{
public:
    void start(std::chrono::milliseconds interval, TimerRepeat repeat,
               std::function<void()> fire) override
    {
        m_timer.stop();
        QObject::disconnect(m_connection);
        m_timer.setSingleShot(repeat == TimerRepeat::Once);
        m_connection = QObject::connect(&m_timer, &QTimer::timeout,
                                        [fire = std::move(fire)] { fire(); });
        m_timer.start(interval);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    QMetaObject::Connection m_connection;
};

} // namespace

std::unique_ptr<ServiceTimer> makeQtServiceTimer() { return std::make_unique<QtServiceTimer>(); }

ServiceTimerFactory qtServiceTimers()
{
    return [] { return makeQtServiceTimer(); };
}

} // namespace varnek
