#pragma once

// The key area of the on-screen keyboard: four rows of keys in the current layout, typing
// into the bound field as if its keys had been pressed. It never takes keyboard focus, so
// a tap on a key leaves focus in the field. A new one is made each time the keyboard is
// shown, so each showing starts on the Arabic letters with shift off (or on the digits for
// a numeric field).

#include "core/ui/on_screen_keyboard/keyboard_layouts.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace varnek {

class KeyboardSurface : public QWidget
{
    Q_OBJECT
public:
    explicit KeyboardSurface(QWidget* editor, QWidget* parent = nullptr);

    // A different bound field: only the layout follows the numeric rule.
    void setEditor(QWidget* editor);
    QWidget* editor() const { return m_editor; }

    KbLayout layout() const { return _layout; }
    KbScript script() const { return _script; }
    bool shift() const { return _shift; }
    QList<KbRow> rows() const { return keyboardRows(_layout, _script, _shift); }
    // Where a key is drawn, in this widget's coordinates; empty when there is no such key.
    QRect keyRect(int row, int index) const;

    // The editing operations, acting on the field from currentEdit().
    void _insert(const QString& s);
    void _backspace();
    void _clearAll();
    void _enter();
    // The bound field while it exists, else the text input around the focused widget.
    QWidget* _currentEdit() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct KeyHit
    {
        int row = -1;
        int index = -1;
        bool valid() const { return row >= 0; }
        bool operator==(const KeyHit&) const = default;
    };

    void _syncWithActiveEditor(QWidget* editor);
    void tap(const KbKeySpec& key);
    KeyHit keyAt(QPointF point) const;
    QList<QList<QRectF>> keyRects() const;

    QPointer<QWidget> m_editor;
    KbLayout _layout = KbLayout::letters;
    KbScript _script = KbScript::arabic;
    bool _shift = false;
    KeyHit m_pressed;
    bool m_longPressFired = false;
    QTimer m_longPress;
};

} // namespace varnek
