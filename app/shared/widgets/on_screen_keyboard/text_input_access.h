#pragma once

// The text inputs the on-screen keyboard and the caret rule work with: QLineEdit,
// QTextEdit, QPlainTextEdit and QAbstractSpinBox. These are the app's text editors; a
// spin box counts as one field, typed into through its own line edit.

#include "core/ui/on_screen_keyboard/key_editing.h"

class QWidget;

namespace varnek {

bool isTextInput(const QWidget* widget);

// The text input that `widget` belongs to: itself or its nearest ancestor that is one
// (a spin box's inner line edit belongs to the spin box). nullptr when none.
QWidget* textInputAround(QWidget* widget);

// As textInputAround, then the first text input among the descendants, depth first in
// child order. Used on the widget that holds keyboard focus.
QWidget* findEditable(QWidget* widget);

bool isReadOnlyInput(const QWidget* input);

// Number and phone fields: spin boxes, and line edits with an integer or decimal
// validator or with digits, number or phone input hints.
KeyFieldKind fieldKindOf(const QWidget* input);

KeyEditValue currentValue(const QWidget* input);

// Replaces [start, end) with the edit's text through the input's own editing calls, so its
// validator may refuse the change and its edit signals are emitted.
void applyKeyEdit(QWidget* input, const KeyEdit& edit);

// Empties the input without asking its validator and reports "" as an edit.
void clearInput(QWidget* input);

// The Return of a physical keyboard, delivered to the input (line edits and spin boxes
// submit on it; multi-line editors have no submit and get nothing).
void submitInput(QWidget* input);

// The caret at the end of the text, nothing selected; the text is not touched. Returns
// false when the caret was already there.
bool moveCaretToEnd(QWidget* input);

} // namespace varnek
