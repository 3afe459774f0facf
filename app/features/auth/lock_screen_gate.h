#pragma once

// Shows the app, and the lock screen over all of it while the till is locked. The page
// underneath is never rebuilt: it is only put out of reach (no input, no shortcuts, no
// focus) and comes back exactly as it was, focus included, when the lock opens. The
// program's other windows (its dialogs) are held out of reach too, by a LockWindowHold.

#include <QPointer>
#include <QWidget>

#include "platform/provider_container.h"

namespace varnek {

class LockOverlay;
class LockWindowHold;

class LockScreenGate : public QWidget
{
    Q_OBJECT
public:
    LockScreenGate(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    // The lock screen while it is shown.
    LockOverlay* overlay() const;
    // What keeps the other windows out of reach while locked.
    LockWindowHold* windows() const { return m_windows; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(bool locked);

    ProviderContainer* m_container;
    QWidget* m_child;
    QPointer<LockOverlay> m_overlay;
    LockWindowHold* m_windows = nullptr;
    QPointer<QWidget> m_focusBeforeLock;
    ProviderSubscription m_subscription;
};

} // namespace varnek
