#include "core/ui/on_screen_keyboard/key_editing.h"

#include <algorithm>

namespace varnek {

namespace {

std::pair<int, int> replacedRange(const KeyEditValue& value)
{
    const int length = int(value.text.size());
    if (value.selectionBase < 0 || value.selectionExtent < 0)
        return {length, length};
    const int start = std::min({value.selectionBase, value.selectionExtent, length});
    const int end = std::min(std::max(value.selectionBase, value.selectionExtent), length);
    return {start, end};
}

KeyEdit makeEdit(const KeyEditValue& value, int start, int end, const QString& inserted)
{
    QString text = value.text;
    text.replace(start, end - start, inserted);
    const int caret = start + int(inserted.size());
    return KeyEdit{start, end, inserted, KeyEditValue{text, caret, caret}};
}

} // namespace

KeyEdit keyInsert(const KeyEditValue& value, QString s, KeyFieldKind kind)
{
    if (kind == KeyFieldKind::numeric && (s == QStringLiteral(",") || s == QStringLiteral("،")))
        s = QStringLiteral(".");
    const auto [start, end] = replacedRange(value);
    return makeEdit(value, start, end, s);
}

std::optional<KeyEdit> keyBackspace(const KeyEditValue& value)
{
    if (value.text.isEmpty())
        return std::nullopt;
    auto [start, end] = replacedRange(value);
    if (start == end) {
        if (start == 0)
            return std::nullopt;
        end = start;
        start = start - 1;
        // Cutting between the halves of a pair would leave a lone surrogate in the text.
        if (start > 0 && value.text.at(start).isLowSurrogate()
            && value.text.at(start - 1).isHighSurrogate())
            --start;
    }
    return makeEdit(value, start, end, QString());
}

} // namespace varnek
