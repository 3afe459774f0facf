#include "shared/widgets/on_screen_keyboard/on_screen_keyboard_scope.h"

#include "core/theme/app_theme.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "shared/widgets/on_screen_keyboard/draggable_keyboard.h"
#include "shared/widgets/on_screen_keyboard/text_input_access.h"

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace varnek {

namespace {

using namespace std::chrono_literals;

// A field opens the keyboard only when focus reaches it this soon after the tap on it.
constexpr qint64 kTapToFocusMs = 500;

// left <= x < right and top <= y < bottom.
bool boxContains(const QRectF& box, QPointF p)
{
    return box.left() <= p.x() && p.x() < box.right() && box.top() <= p.y() && p.y() < box.bottom();
}

QRectF globalBox(const QWidget* widget)
{
    return QRectF(QPointF(widget->mapToGlobal(QPoint(0, 0))), QSizeF(widget->size()));
}

// The toolkit's standard "ease" curve, a cubic Bezier from (0.25, 0.1) to (0.25, 1).
QEasingCurve standardEase()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

OnScreenKeyboardScope::OnScreenKeyboardScope(QWidget* window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Leaving the window for another one takes focus from its widgets; the field keeps
        // its keyboard for when the user comes back.
        if (!now && old && old->window() != QApplication::activeWindow())
            return;
        _onFocusChange();
    });
}

OnScreenKeyboardScope::~OnScreenKeyboardScope()
{
    qApp->removeEventFilter(this);
    delete m_keyboard.data();
}

void OnScreenKeyboardScope::setEnabledSource(std::function<bool()> source)
{
    m_enabled = std::move(source);
}

void OnScreenKeyboardScope::bindPreferences(Preferences* preferences)
{
    QPointer<Preferences> store(preferences);
    setEnabledSource([store] {
        return store
               && store->getBool(QString::fromLatin1(kOnScreenKeyboardPreferenceKey))
                      .value_or(false);
    });
    connect(preferences, &Preferences::changed, this, [this](const QString& key) {
        if (key == QLatin1String(kOnScreenKeyboardPreferenceKey))
            enabledChanged();
    });
}

bool OnScreenKeyboardScope::enabled() const { return m_enabled && m_enabled(); }

void OnScreenKeyboardScope::enabledChanged()
{
    QTimer::singleShot(0, this, [this] {
        if (enabled())
            _onFocusChange();
        else
            _setVisible(false);
    });
}

bool OnScreenKeyboardScope::eventFilter(QObject* watched, QEvent* event)
{
    // A press is passed from the widget under the pointer up to its parents while they
    // ignore it; each pass shows the same press (same time, same place) once more. Touches
    // reach widgets as presses too.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const std::pair<quint64, QPointF> stamp{press->timestamp(), press->globalPosition()};
        if (stamp != m_lastPress) {
            m_lastPress = stamp;
            _onGlobalPointerDown(press->globalPosition());
        }
    } else if (m_keyboard && watched == m_keyboard->parentWidget()) {
        if (event->type() == QEvent::Resize)
            m_keyboard->relayout();
        else if (event->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, m_keyboard, [keyboard = m_keyboard] {
                if (keyboard)
                    keyboard->raise();
            });
    }
    return false;
}

void OnScreenKeyboardScope::_onGlobalPointerDown(QPointF p)
{
    _lastDownAt = Clock::current().elapsedMs();
    _lastDownPos = p;
    if (_visible && !_isTapOnKeyboard(p)) {
        QTimer::singleShot(0, this, [this, p] {
            if (!_visible || _isTapOnKeyboard(p))
                return;
            QWidget* focused = findEditable(QApplication::focusWidget());
            if (!focused || isReadOnlyInput(focused)) {
                _dismissKeyboard();
                return;
            }
            if (!_isTapOnEditor(focused, p) && !_isTapOnEditor(_activeEditor, p))
                _dismissKeyboard();
        });
    } else if (!_visible && enabled()) {
        QTimer::singleShot(0, this, [this, p] {
            if (_visible || !enabled())
                return;
            QWidget* focused = findEditable(QApplication::focusWidget());
            if (!focused || isReadOnlyInput(focused))
                return;
            if (_isTapOnEditor(focused, p)) {
                _activeEditor = focused;
                _setVisible(true);
            }
        });
    }
}

void OnScreenKeyboardScope::_onFocusChange()
{
    if (!enabled()) {
        _setVisible(false);
        return;
    }
    if (_lastTapWasOnKeyboard())
        return;
    QWidget* editor = findEditable(QApplication::focusWidget());
    if (!editor || isReadOnlyInput(editor)) {
        _setVisible(false);
        return;
    }
    if (!_visible) {
        if (!_lastDownAt || !_lastDownPos
            || Clock::current().elapsedMs() - *_lastDownAt > kTapToFocusMs
            || !_isTapOnEditor(editor, *_lastDownPos))
            return;
    }
    _activeEditor = editor;
    if (_visible) {
        rebuild();
        QTimer::singleShot(0, this, [this] { _avoidEditorOverlap(); });
    } else {
        _setVisible(true);
    }
}

QWidget* OnScreenKeyboardScope::hostFor(QWidget* editor) const
{
    // The keyboard floats inside the window of its field: a modal dialog takes the input
    // away from the main window, so a keyboard over the main window could not be used.
    if (editor && editor->window())
        return editor->window();
    return m_window;
}

void OnScreenKeyboardScope::rebuild()
{
    if (!m_keyboard)
        return;
    QWidget* host = hostFor(_activeEditor);
    if (host && m_keyboard->parentWidget() != host) {
        m_keyboard->parentWidget()->removeEventFilter(this);
        m_keyboard->setParent(host);
        host->installEventFilter(this);
        m_keyboard->show();
    }
    m_keyboard->updateFrom(_kbPos, _kbSize, _activeEditor);
    m_keyboard->raise();
}

void OnScreenKeyboardScope::_setVisible(bool visible)
{
    if (visible == _visible || !m_window)
        return;
    _visible = visible;
    if (!visible) {
        // A hidden window is discarded; the next showing starts a new key area.
        if (m_keyboard) {
            if (m_keyboard->parentWidget())
                m_keyboard->parentWidget()->removeEventFilter(this);
            m_keyboard->hide();
            m_keyboard->deleteLater();
        }
        m_keyboard = nullptr;
        return;
    }
    QWidget* host = hostFor(_activeEditor);
    m_keyboard = new DraggableKeyboard(_kbPos, _kbSize, _activeEditor, host);
    connect(m_keyboard, &DraggableKeyboard::moved, this, [this](QPointF p) { _kbPos = p; });
    connect(m_keyboard, &DraggableKeyboard::resized, this, [this](QSizeF s) { _kbSize = s; });
    connect(m_keyboard, &DraggableKeyboard::hideRequested, this, [this] { _setVisible(false); });
    host->installEventFilter(this);
    m_keyboard->show();
    m_keyboard->raise();
    QTimer::singleShot(0, this, [this] { _avoidEditorOverlap(); });
}

void OnScreenKeyboardScope::_dismissKeyboard()
{
    if (!_visible)
        return;
    _activeEditor = nullptr;
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    _setVisible(false);
}

bool OnScreenKeyboardScope::_isTapOnEditor(QWidget* editor, QPointF p) const
{
    if (!editor || !editor->isVisible())
        return false;
    return boxContains(globalBox(editor).adjusted(-16, -16, 16, 16), p);
}

bool OnScreenKeyboardScope::_isTapOnKeyboard(QPointF p) const
{
    if (!_visible || !m_keyboard)
        return false;
    return boxContains(globalBox(m_keyboard).adjusted(-4, -4, 4, 4), p);
}

bool OnScreenKeyboardScope::_lastTapWasOnKeyboard() const
{
    return _visible && _lastDownPos && _isTapOnKeyboard(*_lastDownPos);
}

void OnScreenKeyboardScope::_avoidEditorOverlap()
{
    if (!_visible || !_activeEditor || !_activeEditor->isVisible() || !m_keyboard)
        return;
    QWidget* host = m_keyboard->parentWidget();
    if (!host || !host->isAncestorOf(_activeEditor))
        return;
    const QRectF field(QPointF(_activeEditor->mapTo(host, QPoint(0, 0))),
                       QSizeF(_activeEditor->size()));
    const auto place = keyboardPlaceAvoiding(KeyboardScreen{QSizeF(host->size()), 0, 0}, _kbSize,
                                             _kbPos, field);
    scrollIntoView(_activeEditor);
    if (place) {
        _kbPos = *place;
        m_keyboard->updateFrom(_kbPos, _kbSize, _activeEditor);
    }
}

void OnScreenKeyboardScope::scrollIntoView(QWidget* editor)
{
    for (QWidget* w = editor->parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(editor))
            continue;
        QScrollBar* bar = area->verticalScrollBar();
        const int y = editor->mapTo(area->widget(), QPoint(0, 0)).y();
        // Alignment 0.3: the field's top lands 30 % of the free height down the viewport.
        const double free = area->viewport()->height() - editor->height();
        const int target = std::clamp(int(std::lround(y - free * 0.3)), bar->minimum(),
                                      bar->maximum());
        if (target == bar->value())
            continue;
        const auto duration = AppTheme::animDuration(200ms);
        if (duration.count() == 0) {
            bar->setValue(target);
            continue;
        }
        auto* glide = new QPropertyAnimation(bar, "value", bar);
        glide->setDuration(int(duration.count()));
        glide->setEasingCurve(standardEase());
        glide->setStartValue(bar->value());
        glide->setEndValue(target);
        glide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

} // namespace varnek
