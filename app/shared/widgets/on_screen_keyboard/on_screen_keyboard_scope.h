#pragma once

// Owns the on-screen keyboard of one top-level window: decides when it shows and hides,
// which field it types into and where it floats. It watches every pointer-down and every
// focus change of the application. The keyboard opens only while its setting is on, only
// for a writable text input, and only when that field was tapped (focus given by code, by
// Tab or by autofocus does not open it); once shown it follows focus to any text input.
// Deferred checks run on the next turn of the event loop, after the tap's own focus change.

#include "core/ui/on_screen_keyboard/keyboard_placement.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace varnek {

class DraggableKeyboard;
class Preferences;

inline constexpr char kOnScreenKeyboardPreferenceKey[] = "ui_onscreen_keyboard_v1";

class OnScreenKeyboardScope : public QObject
{
    Q_OBJECT
public:
    explicit OnScreenKeyboardScope(QWidget* window);
    ~OnScreenKeyboardScope() override;

    // Where the setting is read from; off until one is given.
    void setEnabledSource(std::function<bool()> source);
    // Reads the setting from the preferences store and follows its changes.
    void bindPreferences(Preferences* preferences);
    // To be called whenever the setting changes.
    void enabledChanged();

    bool isVisible() const { return _visible; }
    DraggableKeyboard* keyboard() const { return m_keyboard; }
    QWidget* activeEditor() const { return _activeEditor; }
    std::optional<QPointF> keyboardPosition() const { return _kbPos; }
    QSizeF keyboardSize() const { return _kbSize; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool enabled() const;
    void _onGlobalPointerDown(QPointF globalPos);
    void _onFocusChange();
    void _setVisible(bool visible);
    void _dismissKeyboard();
    void _avoidEditorOverlap();
    void scrollIntoView(QWidget* editor);
    void rebuild();
    QWidget* hostFor(QWidget* editor) const;
    bool _isTapOnEditor(QWidget* editor, QPointF p) const;
    bool _isTapOnKeyboard(QPointF p) const;
    bool _lastTapWasOnKeyboard() const;

    QPointer<QWidget> m_window;
    std::function<bool()> m_enabled;
    QPointer<DraggableKeyboard> m_keyboard;
    bool _visible = false;
    std::optional<QPointF> _kbPos;
    QSizeF _kbSize{540, 275};
    std::optional<qint64> _lastDownAt;
    std::optional<QPointF> _lastDownPos;
    std::pair<quint64, QPointF> m_lastPress;
    QPointer<QWidget> _activeEditor;
};

} // namespace varnek
