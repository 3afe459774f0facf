#include "core/utils/pdf_text_utils.h"

#include <cmath>

#include "core/constants/currency_formatter.h"

namespace varnek {

namespace {

bool inRange(char16_t c, char16_t from, char16_t to) { return c >= from && c <= to; }

bool isBasicArabic(char16_t c)
{
    return inRange(c, 0x0600, 0x06FF) || inRange(c, 0x0750, 0x077F) || inRange(c, 0x08A0, 0x08FF);
}

bool isPresentationArabic(char16_t c)
{
    return inRange(c, 0xFB50, 0xFDFF) || inRange(c, 0xFE70, 0xFEFF);
}

bool isInvisible(char16_t c)
{
    return inRange(c, 0x200B, 0x200F) || inRange(c, 0x202A, 0x202E) || c == 0x061C || c == 0xFEFF;
}

bool isCombining(char16_t c)
{
    return inRange(c, 0x0610, 0x061A) || inRange(c, 0x064B, 0x065F) || c == 0x0670
           || inRange(c, 0x06D6, 0x06ED) || c == 0x0640;
}

// Digits in threes from the right, one ordinary space between the groups.
QString groupedBySpaces(const QString& digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype lead = digits.size() % 3;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (i - lead) % 3 == 0)
            out.append(QLatin1Char(' '));
        out.append(digits.at(i));
    }
    return out;
}

const QString kMinus = QStringLiteral("\u2212 ");

} // namespace

bool PdfTextUtils::hasArabic(const QString& text)
{
    for (QChar c : text) {
        if (isBasicArabic(c.unicode()) || isPresentationArabic(c.unicode()))
            return true;
    }
    return false;
}

bool PdfTextUtils::isAlreadyPrepared(const QString& text)
{
    bool presentation = false;
    for (QChar c : text) {
        if (isBasicArabic(c.unicode()))
            return false;
        presentation = presentation || isPresentationArabic(c.unicode());
    }
    return presentation;
}

QString PdfTextUtils::sanitize(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString out = text;
    out.replace(QStringLiteral("→"), QStringLiteral(" - "))
        .replace(QStringLiteral("←"), QStringLiteral(" - "))
        .replace(QStringLiteral("↑"), QStringLiteral("+"))
        .replace(QStringLiteral("↓"), QStringLiteral("-"))
        .replace(QStringLiteral("↔"), QStringLiteral(" - "))
        .replace(QStringLiteral("►"), QStringLiteral(">"))
        .replace(QStringLiteral("◄"), QStringLiteral("<"));
    out.removeIf([](QChar c) { return isInvisible(c.unicode()); });
    if (hasArabic(out))
        out.removeIf([](QChar c) { return isCombining(c.unicode()); });
    return out;
}

QString PdfTextUtils::prepare(const QString& text)
{
    if (text.isEmpty() || isAlreadyPrepared(text))
        return text;
    // No shaping and no reordering here: QPainter does both when it draws.
    return sanitize(text);
}

std::optional<double> PdfTextUtils::safeLetterSpacing(const QString& text, double spacing)
{
    if (hasArabic(text))
        return std::nullopt;
    return spacing;
}

QString PdfTextUtils::formatMoney(const QString& languageCode, double amount)
{
    const QString trimmed = languageCode.trimmed();
    const QString language = trimmed.isEmpty() ? QStringLiteral("fr") : trimmed;
    const bool arabic = language.startsWith(QLatin1String("ar"));
    const auto data = ActiveCurrency::data();

    // Qt orders Arabic lines itself: a grouped number ("1 234,50") on its own would have
    // its groups laid out right to left, so in Arabic it is kept in a left-to-right isolate.
    auto isolated = [arabic](const QString& number) {
        return arabic ? QChar(0x2066) + number + QChar(0x2069) : number;
    };
    QString text;
    if (!std::isfinite(amount)) {
        // Nothing to group; the value's own text keeps the fault visible on the page.
        text = QString::number(amount);
    } else if (data->isRiyalMode()) {
        const double n = std::round(amount * data->effectiveRiyalRatio());
        const QString digits = QString::number(std::fabs(n), 'f', 0);
        text = isolated((n < 0 ? kMinus : QString()) + groupedBySpaces(digits)) + QLatin1Char(' ')
               + data->riyalSymbolForLocale(language);
    } else {
        const double cents = std::round(std::fabs(amount) * 100.0);
        const QString fixed = QString::number(cents / 100.0, 'f', 2);
        const qsizetype point = fixed.indexOf(QLatin1Char('.'));
        // A negative amount that rounds to nothing shows no sign.
        const QString sign = (amount < 0 && cents > 0) ? kMinus : QString();
        const QString number = sign + groupedBySpaces(fixed.left(point)) + QLatin1Char(',')
                               + fixed.mid(point + 1);
        const QString symbol = data->symbolForLocale(language);
        text = data->symbolBefore() ? isolated(symbol + number)
                                    : isolated(number) + QLatin1Char(' ') + symbol;
    }
    return arabic ? prepare(text) : text;
}

QString PdfTextUtils::formatDateRange(const QDateTime& start, const QDateTime& end)
{
    auto one = [](const QDateTime& moment) {
        const QDate d = moment.date();
        const QTime t = moment.time();
        return QStringLiteral("%1-%2-%3 %4:%5")
            .arg(d.year())
            .arg(d.month(), 2, 10, QLatin1Char('0'))
            .arg(d.day(), 2, 10, QLatin1Char('0'))
            .arg(t.hour(), 2, 10, QLatin1Char('0'))
            .arg(t.minute(), 2, 10, QLatin1Char('0'));
    };
    return one(start) + QStringLiteral(" - ") + one(end);
}

} // namespace varnek
