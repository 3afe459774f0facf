#pragma once

// Encloses the whole app and tells the auto-lock about every sign of life: each pointer
// press or drag anywhere inside it, and each key that nothing inside took, restarts the
// inactivity timer while someone is logged in. It also starts the timers once the first
// frame is up and re-plans the daily lock when its settings change.

#include <QWidget>

#include <vector>

#include "platform/provider_container.h"

namespace varnek {

class AutoLockWrapper : public QWidget
{
    Q_OBJECT
public:
    AutoLockWrapper(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
    ~AutoLockWrapper() override;

    QWidget* child() const { return m_child; }
    // Whether the activity listeners are attached (someone is logged in).
    bool watching() const { return m_watching; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void afterFirstFrame();
    void followSession();
    void activity();
    bool encloses(const QObject* object) const;

    ProviderContainer* m_container;
    QWidget* m_child;
    std::vector<ProviderSubscription> m_sessionSubscriptions;
    std::vector<ProviderSubscription> m_settingSubscriptions;
    bool m_watching = false;
    bool m_firstFrameScheduled = false;
};

} // namespace varnek
