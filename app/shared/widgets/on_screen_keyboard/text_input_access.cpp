#include "shared/widgets/on_screen_keyboard/text_input_access.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace varnek {

namespace {

QLineEdit* lineEditOf(QWidget* input)
{
    if (auto* line = qobject_cast<QLineEdit*>(input))
        return line;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(input))
        return spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

template <typename Editor>
KeyEditValue documentValue(const Editor* editor)
{
    const QTextCursor cursor = editor->textCursor();
    return KeyEditValue{editor->toPlainText(), cursor.anchor(), cursor.position()};
}

template <typename Editor>
void replaceInDocument(Editor* editor, int start, int end, const QString& text)
{
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    editor->setTextCursor(cursor);
}

} // namespace

bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
           || qobject_cast<const QPlainTextEdit*>(widget)
           || qobject_cast<const QAbstractSpinBox*>(widget);
}

QWidget* textInputAround(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (!isTextInput(w))
            continue;
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            return w->parentWidget();
        return w;
    }
    return nullptr;
}

QWidget* findEditable(QWidget* widget)
{
    if (!widget)
        return nullptr;
    if (QWidget* around = textInputAround(widget))
        return around;
    // findChildren lists each child before its own children, in child order.
    const auto children = widget->findChildren<QWidget*>();
    for (QWidget* child : children)
        if (isTextInput(child))
            return textInputAround(child);
    return nullptr;
}

bool isReadOnlyInput(const QWidget* input)
{
    if (auto* line = qobject_cast<const QLineEdit*>(input))
        return line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(input))
        return text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(input))
        return plain->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(input))
        return spin->isReadOnly();
    return true;
}

KeyFieldKind fieldKindOf(const QWidget* input)
{
    if (qobject_cast<const QAbstractSpinBox*>(input))
        return KeyFieldKind::numeric;
    if (auto* line = qobject_cast<const QLineEdit*>(input)) {
        if (qobject_cast<const QIntValidator*>(line->validator())
            || qobject_cast<const QDoubleValidator*>(line->validator()))
            return KeyFieldKind::numeric;
        const Qt::InputMethodHints numericHints = Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly
                                                  | Qt::ImhDialableCharactersOnly
                                                  | Qt::ImhPreferNumbers;
        if (line->inputMethodHints() & numericHints)
            return KeyFieldKind::numeric;
    }
    return KeyFieldKind::text;
}

KeyEditValue currentValue(const QWidget* input)
{
    if (auto* line = lineEditOf(const_cast<QWidget*>(input))) {
        if (line->hasSelectedText())
            return KeyEditValue{line->text(), line->selectionStart(), line->selectionEnd()};
        return KeyEditValue{line->text(), line->cursorPosition(), line->cursorPosition()};
    }
    if (auto* text = qobject_cast<const QTextEdit*>(input))
        return documentValue(text);
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(input))
        return documentValue(plain);
    return {};
}

void applyKeyEdit(QWidget* input, const KeyEdit& edit)
{
    if (auto* line = lineEditOf(input)) {
        if (edit.start == edit.end) {
            line->deselect();
            line->setCursorPosition(edit.start);
        } else {
            line->setSelection(edit.start, edit.end - edit.start);
        }
        if (edit.inserted.isEmpty())
            line->del();
        else
            line->insert(edit.inserted);
        return;
    }
    if (auto* text = qobject_cast<QTextEdit*>(input))
        replaceInDocument(text, edit.start, edit.end, edit.inserted);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(input))
        replaceInDocument(plain, edit.start, edit.end, edit.inserted);
}

void clearInput(QWidget* input)
{
    if (auto* line = lineEditOf(input)) {
        // A validator may refuse an empty text; clearing bypasses it, and listeners of
        // typed edits still hear of it, also when the field was already empty.
        line->setText(QString());
        Q_EMIT line->textEdited(QString());
        return;
    }
    if (auto* text = qobject_cast<QTextEdit*>(input))
        text->setPlainText(QString());
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(input))
        plain->setPlainText(QString());
}

void submitInput(QWidget* input)
{
    if (!qobject_cast<QLineEdit*>(input) && !qobject_cast<QAbstractSpinBox*>(input))
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(input, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(input, &release);
}

bool moveCaretToEnd(QWidget* input)
{
    const KeyEditValue value = currentValue(input);
    const int length = int(value.text.size());
    if (value.selectionBase == length && value.selectionExtent == length)
        return false;
    if (auto* line = lineEditOf(input)) {
        line->deselect();
        line->setCursorPosition(length);
        return true;
    }
    auto moveEnd = [](auto* editor) {
        QTextCursor cursor = editor->textCursor();
        cursor.movePosition(QTextCursor::End);
        editor->setTextCursor(cursor);
    };
    if (auto* text = qobject_cast<QTextEdit*>(input))
        moveEnd(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(input))
        moveEnd(plain);
    return true;
}

} // namespace varnek
