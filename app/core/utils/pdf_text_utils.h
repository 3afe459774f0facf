#pragma once

// Text on its way into a PDF document: cleaned of characters the embedded fonts cannot
// draw, and amounts and date ranges in the documents' own form.
//
// Documents are drawn with QPainter on a QPdfWriter, and Qt shapes Arabic (joining forms,
// lam-alef) and orders mixed right-to-left and left-to-right runs itself. Text therefore
// goes in in its logical order: shaping or reordering it beforehand would print Arabic
// backwards. `prepare` only cleans.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace varnek {

class PdfTextUtils
{
public:
    // Any code point in the Arabic blocks, their supplements or presentation forms.
    static bool hasArabic(const QString& text);
    // Presentation forms and no basic Arabic letter: text that an older shaping pass
    // already turned into glyph forms, left as it is.
    static bool isAlreadyPrepared(const QString& text);
    // Arrows become plain signs, invisible direction and joining marks go, and in Arabic
    // text the vowel marks and the tatweel go too.
    static QString sanitize(const QString& text);
    // The text ready to be drawn: `sanitize`, unless it is empty or already prepared.
    static QString prepare(const QString& text);
    // Letter spacing would pull joined Arabic letters apart: none for Arabic text.
    static std::optional<double> safeLetterSpacing(const QString& text, double spacing);

    // Mirrors rows and key-value pairs for right-to-left documents. Without the flag the
    // same list comes back (sharing its data); with it a reversed copy, the input untouched.
    template <class T>
    static QList<T> rtlFlip(const QList<T>& items, bool rightToLeft)
    {
        if (!rightToLeft)
            return items;
        QList<T> reversed;
        reversed.reserve(items.size());
        for (auto it = items.crbegin(); it != items.crend(); ++it)
            reversed.append(*it);
        return reversed;
    }

    // "1 234,50 DH", "− 1 234,50 DH", "$1 234,50", "24 691 R": always two decimals in
    // standard mode, whatever the currency's own digits. A blank language means French.
    static QString formatMoney(const QString& languageCode, double amount);
    // "2025-03-07 09:05 - 2025-03-07 18:30", in local time.
    static QString formatDateRange(const QDateTime& start, const QDateTime& end);
};

} // namespace varnek
