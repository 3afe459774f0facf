#include "shared/widgets/on_screen_keyboard/caret_to_end_on_focus_scope.h"

#include "shared/widgets/on_screen_keyboard/text_input_access.h"

#include <QApplication>

namespace varnek {

CaretToEndOnFocusScope::CaretToEndOnFocusScope(QObject* parent) : QObject(parent)
{
    // Qt reports the change after the field's own focus-in handling, which selects all of
    // a line edit's text on Tab; the caret rule has the last word.
    connect(qApp, &QApplication::focusChanged, this,
        [this](QWidget*, QWidget* now) { _onFocusChange(now); });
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
