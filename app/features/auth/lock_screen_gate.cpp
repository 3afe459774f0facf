#include "features/auth/lock_screen_gate.h"

#include <QApplication>
#include <QVBoxLayout>

#include "core/auth/auto_lock_service.h"
#include "features/auth/lock_overlay.h"

namespace varnek {

LockScreenGate::LockScreenGate(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), m_container(&container), m_child(child)
{
    setObjectName(QStringLiteral("lockScreenGate"));
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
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
        // Out of reach while covered: a disabled page takes no keys, no clicks and no
        // shortcuts, and keeps everything else.
        m_child->setEnabled(false);
        m_overlay = new LockOverlay(*m_container, this);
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
}

void LockScreenGate::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_overlay)
        m_overlay->setGeometry(rect());
}

} // namespace varnek
