#include "features/auth/lock_screen_gate.h"

#include <QApplication>
#include <QVBoxLayout>

#include "core/auth/auto_lock_service.h"
#include "features/auth/lock_overlay.h"
#include "features/auth/lock_window_hold.h"

namespace varnek {

LockScreenGate::LockScreenGate(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), m_container(&container), m_child(child)
{
    setObjectName(QStringLiteral("lockScreenGate"));
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_windows = new LockWindowHold(container, this);
    m_subscription = container.listen(isLockedProvider,
                                      [this](const bool& locked) { follow(locked); });
    follow(container.read(isLockedProvider));
}

LockOverlay* LockScreenGate::overlay() const { return m_overlay.data(); }

void LockScreenGate::follow(bool locked)
{
    if (locked == bool(m_overlay))
        return;
    if (locked) {
        QWidget* focused = QApplication::focusWidget();
        m_focusBeforeLock = focused && m_child->isAncestorOf(focused) ? focused : nullptr;
        // The dialogs first: disabling the page would take the focus out of a dialog that
        // stands on it before the hold could note where it was.
        m_windows->lockEngaged();
        // Out of reach while covered: a disabled page takes no keys, no clicks and no
        // shortcuts, and keeps everything else.
        m_child->setEnabled(false);
        m_overlay = new LockOverlay(*m_container, this);
        m_windows->setLockScreen(m_overlay);
        m_overlay->setGeometry(rect());
        m_overlay->show();
        m_overlay->raise();
        return;
    }
    // The overlay may be the caller (an unlock from inside it): it goes on the next turn.
    m_overlay->dismiss();
    m_overlay = nullptr;
    m_child->setEnabled(true);
    if (m_focusBeforeLock)
        m_focusBeforeLock->setFocus();
    m_focusBeforeLock = nullptr;
    m_windows->lockOpened();
}

void LockScreenGate::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

} // namespace varnek
