#include "shared/widgets/on_screen_keyboard/caret_to_end_on_focus_scope.h"

#include "shared/widgets/on_screen_keyboard/text_input_access.h"

#include <QApplication>

namespace varnek {

CaretToEndOnFocusScope::CaretToEndOnFocusScope(QObject* parent) : QObject(parent)
{
    // Qt reports the change after the field's own focus-in handling, which selects all of
    // a line edit's text on Tab; the caret rule has the last word.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Switching to another window and back hands focus away and back to the same
        // field; that is no new focus, and the caret stays where the user left it.
        if (!now && old && old->window() != QApplication::activeWindow()) {
            m_parked = old;
            return;
        }
        const bool returning = !old && now && now == m_parked;
        m_parked = nullptr;
        if (!returning)
            _onFocusChange(now);
    });
}

void CaretToEndOnFocusScope::_onFocusChange(QWidget* now)
{
    if (!now)
        return;
    QWidget* editor = textInputAround(now);
    if (!editor || isReadOnlyInput(editor))
        return;
    moveCaretToEnd(editor);
}

} // namespace varnek
