#include "features/auth/lock_window_hold.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "core/providers/auth_provider.h"
#include "shared/widgets/vk_confirm_dialog.h"

namespace varnek {

namespace {

// The confirmation a layer over a window carries, if it is one.
VkConfirmDialog* confirmOn(const QWidget* layer)
{
    return layer->findChild<VkConfirmDialog*>(QString(), Qt::FindDirectChildrenOnly);
}

// How many windows stand below: a dialog over a dialog comes back after the one it covers.
int windowDepth(const QWidget* widget)
{
    int depth = 0;
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (w->isWindow())
            ++depth;
    return depth;
}

} // namespace

LockWindowHold::LockWindowHold(ProviderContainer& container, QWidget* covered)
    : QObject(covered), m_container(&container), m_covered(covered)
{
    m_authSubscription = container.listen(authProvider,
                                          [this](const AuthState&) { sessionChanged(); });
}

LockWindowHold::~LockWindowHold() { watch(false); }

std::optional<LockWindowHold::Session> LockWindowHold::currentSession() const
{
    const AuthState& auth = m_container->read(authProvider);
    if (!auth.isLoggedIn)
        return std::nullopt;
    return Session{auth.userId, auth.username};
}

bool LockWindowHold::belongsToLockScreen(const QWidget* widget) const
{
    if (!m_lockScreen)
        return false;
    const QWidget* w = widget;
    // A confirmation's layer hangs on the window; it belongs to whoever asked.
    if (!w->isWindow())
        if (const VkConfirmDialog* confirm = confirmOn(w))
            w = confirm;
    while (w) {
        if (w == m_lockScreen)
            return true;
        const auto* confirm = qobject_cast<const VkConfirmDialog*>(w);
        w = confirm && confirm->context() ? confirm->context() : w->parentWidget();
    }
    return false;
}

bool LockWindowHold::isHoldable(const QWidget* widget) const
{
    if (!widget->isWindow() || (m_covered && widget == m_covered->window()))
        return false;
    // A tooltip takes no input and goes by itself.
    const Qt::WindowType type = widget->windowType();
    if (type == Qt::ToolTip || type == Qt::Desktop)
        return false;
    return !belongsToLockScreen(widget);
}

void LockWindowHold::lockEngaged()
{
    m_locked = true;
    m_lockScreen = nullptr;
    watch(true);
    const std::optional<Session> session = currentSession();
    bool hid = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !isHoldable(window))
            continue;
        hid = true;
        // A menu or a drop-down list open at the lock just closes (a menu's exec ends with
        // no choice); it is no one's work.
        if (window->windowType() == Qt::Popup) {
            window->hide();
            continue;
        }
        // Read before hiding and disabling, which both take the focus away.
        hold(window, window->focusWidget(), session);
    }
    if (QWidget* window = m_covered ? m_covered->window() : nullptr) {
        for (VkConfirmDialog* confirm : window->findChildren<VkConfirmDialog*>()) {
            QWidget* layer = confirm->parentWidget();
            if (!layer || layer->parentWidget() != window || !layer->isVisible())
                continue;
            QWidget* focused = QApplication::focusWidget();
            hold(layer, focused && layer->isAncestorOf(focused) ? focused : confirm, session);
            hid = true;
        }
        // The lock screen takes the keys: its window must be the active one again.
        if (hid)
            window->activateWindow();
    }
}

void LockWindowHold::setLockScreen(QWidget* lockScreen) { m_lockScreen = lockScreen; }

void LockWindowHold::lockOpened()
{
    m_locked = false;
    m_lockScreen = nullptr;
    QTimer::singleShot(0, this, [this] { giveBack(); });
}

std::vector<QWidget*> LockWindowHold::held() const
{
    std::vector<QWidget*> widgets;
    for (const Held& h : m_held)
        if (h.widget)
            widgets.push_back(h.widget);
    return widgets;
}

void LockWindowHold::hold(QWidget* widget, QWidget* focus, std::optional<Session> session)
{
    const auto already = [widget](const Held& h) { return h.widget == widget; };
    if (std::any_of(m_held.begin(), m_held.end(), already))
        return;
    Held held;
    held.key = widget;
    held.widget = widget;
    held.focus = focus;
    held.session = std::move(session);
    widget->hide();
    // Hidden is not enough: keys and clicks sent to it straight (a scanner's, a test's)
    // must do nothing either.
    if (!widget->testAttribute(Qt::WA_ForceDisabled)) {
        widget->setEnabled(false);
        held.disabled = true;
    }
    // Closed by its owner meanwhile (the session that opened it ended, say): it stays closed.
    const QObject* key = widget;
    if (auto* dialog = qobject_cast<QDialog*>(widget))
        held.connections.push_back(
            connect(dialog, &QDialog::finished, this, [this, key] { forget(key); }));
    else if (VkConfirmDialog* confirm = confirmOn(widget))
        held.connections.push_back(
            connect(confirm, &VkConfirmDialog::finished, this, [this, key] { forget(key); }));
    held.connections.push_back(
        connect(widget, &QObject::destroyed, this, [this, key] { forget(key); }));
    m_held.push_back(std::move(held));
}

void LockWindowHold::forget(const QObject* widget)
{
    const auto it = std::find_if(m_held.begin(), m_held.end(),
                                 [widget](const Held& h) { return h.key == widget; });
    if (it == m_held.end())
        return;
    for (const QMetaObject::Connection& c : it->connections)
        disconnect(c);
    m_held.erase(it);
}

void LockWindowHold::sessionChanged()
{
    const std::optional<Session> now = currentSession();
    const auto sameUser = [&now](const Session& s) {
        if (!now)
            return false;
        // Ids first: a rename while locked is still the same person.
        if (s.userId && now->userId)
            return *s.userId == *now->userId;
        return s.username == now->username;
    };
    // The previous user's work: the deepest window goes first.
    std::vector<QPointer<QWidget>> leftBehind;
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
        if (it->session && !sameUser(*it->session))
            leftBehind.emplace_back(it->widget);
    for (const QPointer<QWidget>& widget : leftBehind)
        if (widget)
            cancel(widget);
}

void LockWindowHold::cancel(QWidget* widget)
{
    // A question standing in it is left unanswered first: no.
    for (VkConfirmDialog* confirm : widget->findChildren<VkConfirmDialog*>())
        confirm->close(false);
    QPointer<QWidget> guard(widget);
    if (auto* dialog = qobject_cast<QDialog*>(widget))
        dialog->reject();
    else if (widget->isWindow() && widget->close())
        forget(widget);
    if (!guard)
        return;
    // Still there: it does not take no for an answer (a mandatory update). It is nobody's
    // work then, and comes back for whoever opens the lock.
    for (Held& h : m_held)
        if (h.widget == widget)
            h.session.reset();
}

void LockWindowHold::giveBack()
{
    // Locked again meanwhile: everything stays where it is.
    if (m_locked)
        return;
    std::vector<Held> back = std::move(m_held);
    m_held.clear();
    watch(false);
    std::stable_sort(back.begin(), back.end(), [](const Held& a, const Held& b) {
        return (a.widget ? windowDepth(a.widget) : 0) < (b.widget ? windowDepth(b.widget) : 0);
    });
    QWidget* top = nullptr;
    for (Held& h : back) {
        for (const QMetaObject::Connection& c : h.connections)
            disconnect(c);
        if (!h.widget)
            continue;
        if (h.disabled)
            h.widget->setEnabled(true);
        h.widget->show();
        h.widget->raise();
        top = h.widget;
    }
    for (const Held& h : back)
        if (h.widget && h.focus)
            h.focus->setFocus(Qt::OtherFocusReason);
    if (top)
        top->activateWindow();
}

bool LockWindowHold::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_locked || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Show:
        // Sent before the platform window appears: kept off the screen from the start, it
        // is never drawn and never blocks the lock screen as a modal window. (A spontaneous
        // one is the desktop's, for a window already shown.)
        if (!event->spontaneous() && isHoldable(widget)
            && !widget->testAttribute(Qt::WA_DontShowOnScreen)) {
            widget->setAttribute(Qt::WA_DontShowOnScreen);
            m_arriving.emplace_back(widget);
        }
        break;
    case QEvent::ShowToParent: {
        // The show is over: now it can be taken back.
        const auto arriving = std::find(m_arriving.begin(), m_arriving.end(), widget);
        if (arriving != m_arriving.end()) {
            m_arriving.erase(arriving);
            widget->hide();
            widget->setAttribute(Qt::WA_DontShowOnScreen, false);
            // Opened for the session signed in now (a follow-up of its own work, or a prompt
            // for the user who just signed in at the lock screen).
            if (widget->windowType() != Qt::Popup)
                hold(widget, nullptr, currentSession());
            break;
        }
        // A confirmation over the covered window that the lock screen did not ask.
        QWidget* window = m_covered ? m_covered->window() : nullptr;
        if (window && widget->parentWidget() == window && !widget->isWindow()) {
            if (VkConfirmDialog* confirm = confirmOn(widget);
                confirm && !belongsToLockScreen(widget))
                hold(widget, confirm, currentSession());
        }
        break;
    }
    default: break;
    }
    return false;
}

void LockWindowHold::watch(bool on)
{
    if (on == m_watching || !qApp)
        return;
    m_watching = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

} // namespace varnek
