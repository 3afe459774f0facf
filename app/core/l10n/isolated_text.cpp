#include "core/l10n/isolated_text.h"

namespace varnek {

QString isolatedText(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Qt's text layout keeps a name whole in an embedding of the name's own first strong
    // direction, closed at its end; it does not honour the isolate marks.
    const QChar open = text.isRightToLeft() ? QChar(0x202B) : QChar(0x202A);
    return open + text + QChar(0x202C);
}

} // namespace varnek
