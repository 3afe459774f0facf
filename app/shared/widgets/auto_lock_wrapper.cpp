#include "shared/widgets/auto_lock_wrapper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/auth/auto_lock_service.h"
#include "core/providers/auth_provider.h"

namespace varnek {

AutoLockWrapper::AutoLockWrapper(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), m_container(&container), m_child(child)
{
    setObjectName(QStringLiteral("autoLockWrapper"));
    // It only listens: it never takes the focus, nor a place in the tab order.
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_sessionSubscriptions.push_back(
        container.listen(authProvider, [this](const AuthState&) { followSession(); }));
    followSession();
}

AutoLockWrapper::~AutoLockWrapper()
{
    if (m_watching)
        qApp->removeEventFilter(this);
}

void AutoLockWrapper::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_firstFrameScheduled)
        return;
    m_firstFrameScheduled = true;
    // Shown and laid out; the next turn of the loop follows the first paint.
    QPointer<AutoLockWrapper> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->afterFirstFrame();
    });
}

void AutoLockWrapper::afterFirstFrame()
{
    const auto service = m_container->read(autoLockServiceProvider);
    service->reset();
    service->rescheduleDailyLock();
}

void AutoLockWrapper::followSession()
{
    const bool loggedIn = m_container->read(authProvider).isLoggedIn;
    if (loggedIn == m_watching)
        return;
    m_watching = loggedIn;
    if (!loggedIn) {
        m_settingSubscriptions.clear();
        qApp->removeEventFilter(this);
        return;
    }
    // Only later changes re-plan: the plan made at the first frame stands until then.
    const auto replan = [this](const auto&) {
        m_container->read(autoLockServiceProvider)->rescheduleDailyLock();
    };
    m_settingSubscriptions.push_back(m_container->listen(lockScheduledEnabledProvider, replan));
    m_settingSubscriptions.push_back(m_container->listen(lockScheduledTimeProvider, replan));
    // Presses land on whatever widget is under the pointer, never on this one: the
    // application's filter sees them first and lets every one of them through.
    qApp->installEventFilter(this);
}

bool AutoLockWrapper::encloses(const QObject* object) const
{
    // Dialogs and pop-ups opened from inside the app are windows of their own, yet belong
    // to it: follow the parents past window boundaries.
    for (const QObject* o = object; o; o = o->parent()) {
        if (o == this)
            return true;
    }
    return false;
}

bool AutoLockWrapper::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
        if (watched->isWidgetType() && encloses(watched))
            activity();
        break;
    case QEvent::MouseMove:
        // A move counts while a button is held (a drag); hovering is not a touch.
        if (static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton && watched->isWidgetType()
            && encloses(watched))
            activity();
        break;
    default: break;
    }
    return false;
}

void AutoLockWrapper::keyPressEvent(QKeyEvent* event)
{
    if (m_watching)
        activity();
    QWidget::keyPressEvent(event);
}

void AutoLockWrapper::keyReleaseEvent(QKeyEvent* event)
{
    if (m_watching)
        activity();
    QWidget::keyReleaseEvent(event);
}

void AutoLockWrapper::activity() { m_container->read(autoLockServiceProvider)->reset(); }

} // namespace varnek
