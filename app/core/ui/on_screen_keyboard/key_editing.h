#pragma once

// What one key of the on-screen keyboard does to a field's text, as plain values: the range
// of the text it replaces and the value that results. The widgets apply the range through
// the field's own editing calls, so the field's validator and change signals still run.
//
// Positions count UTF-16 code units, as QString does.

#include <QString>

#include <optional>

namespace varnek {

struct KeyEditValue
{
    QString text;
    // Negative when the field has no selection at all; start may lie after end.
    int selectionBase = -1;
    int selectionExtent = -1;

    bool operator==(const KeyEditValue&) const = default;
};

enum class KeyFieldKind { text, numeric };

struct KeyEdit
{
    int start = 0;
    int end = 0;
    QString inserted;
    // The text with [start, end) replaced, the caret collapsed after the insertion.
    KeyEditValue result;

    bool operator==(const KeyEdit&) const = default;
};

// Typing `s`: replaces the selection, or appends when there is none. A numeric field
// takes "," and "،" as ".".
KeyEdit keyInsert(const KeyEditValue& value, QString s, KeyFieldKind kind);

// Deleting backwards: a selection goes whole; otherwise the character before the caret
// (the caret is at the end when there is no selection). A character outside the basic
// plane goes as a whole, never half of its surrogate pair; Arabic marks go one by one.
// Nothing to do (empty text, caret at 0) gives nullopt.
std::optional<KeyEdit> keyBackspace(const KeyEditValue& value);

} // namespace varnek
