#include "core/l10n/latin_digits_ar.h"

#include "core/l10n/latin_digits.h"

namespace varnek {
namespace {

// Direction marks the locale data puts between date parts; a user never types them.
QString withoutDirectionMarks(QString text)
{
    text.remove(QChar(0x200E));
    text.remove(QChar(0x200F));
    text.remove(QChar(0x061C));
    return text;
}

} // namespace

QLocale appArabicLocale() { return QLocale(QLocale::Arabic, QLocale::Morocco); }

LatinDigitsAr::LatinDigitsAr(QLocale wrapped) : m_locale(std::move(wrapped)) {}

bool LatinDigitsAr::isSupported(const QLocale& locale)
{
    return locale.language() == QLocale::Arabic;
}

QString LatinDigitsAr::formatMediumDate(QDate date) const
{
    return toLatinDigits(m_locale.toString(date, QStringLiteral("EEE، d MMM")));
}

QString LatinDigitsAr::formatFullDate(QDate date) const
{
    return toLatinDigits(m_locale.toString(date, QLocale::LongFormat));
}

QString LatinDigitsAr::formatShortDate(QDate date) const
{
    return toLatinDigits(m_locale.toString(date, QStringLiteral("d MMM yyyy")));
}

QString LatinDigitsAr::compactPattern() const
{
    QString pattern = withoutDirectionMarks(m_locale.dateFormat(QLocale::ShortFormat));
    // Four-digit years: a two-digit year would be read in the wrong century.
    if (!pattern.contains(QLatin1String("yyyy")))
        pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return pattern;
}

QString LatinDigitsAr::formatCompactDate(QDate date) const
{
    return toLatinDigits(m_locale.toString(date, compactPattern()));
}

QString LatinDigitsAr::formatShortMonthDay(QDate date) const
{
    return toLatinDigits(m_locale.toString(date, QStringLiteral("d MMM")));
}

QString LatinDigitsAr::formatMonthYear(QDate date) const
{
    return toLatinDigits(m_locale.toString(date, QStringLiteral("MMMM yyyy")));
}

QString LatinDigitsAr::formatYear(QDate date) const
{
    return toLatinDigits(m_locale.toString(date, QStringLiteral("yyyy")));
}

QString LatinDigitsAr::formatHour(QTime time, bool alwaysUse24HourFormat) const
{
    const int hour = alwaysUse24HourFormat ? time.hour()
                                           : (time.hour() % 12 == 0 ? 12 : time.hour() % 12);
    return toLatinDigits(m_locale.toString(hour));
}

QString LatinDigitsAr::formatMinute(QTime time) const
{
    return toLatinDigits(m_locale.toString(time, QStringLiteral("mm")));
}

QString LatinDigitsAr::formatTimeOfDay(QTime time, bool alwaysUse24HourFormat) const
{
    const QString pattern = alwaysUse24HourFormat ? QStringLiteral("HH:mm")
                                                  : QStringLiteral("h:mm AP");
    return toLatinDigits(m_locale.toString(time, pattern));
}

QString LatinDigitsAr::formatDecimal(qint64 number) const
{
    return toLatinDigits(m_locale.toString(number));
}

QString LatinDigitsAr::remainingTextFieldCharacterCount(int remaining) const
{
    QString text;
    if (remaining == 0)
        text = QStringLiteral("لم يتبق أي حرف");
    else if (remaining == 1)
        text = QStringLiteral("حرف واحد متبقٍ");
    else if (remaining == 2)
        text = QStringLiteral("حرفان متبقيان");
    else if (remaining % 100 >= 3 && remaining % 100 <= 10)
        text = m_locale.toString(remaining) + QStringLiteral(" أحرف متبقية");
    else if (remaining % 100 >= 11)
        text = m_locale.toString(remaining) + QStringLiteral(" حرفًا متبقيًا");
    else
        text = m_locale.toString(remaining) + QStringLiteral(" حرف متبقٍ");
    return toLatinDigits(text);
}

QString LatinDigitsAr::tabLabel(int tabIndex, int tabCount) const
{
    return toLatinDigits(QStringLiteral("علامة التبويب %1 من %2")
                             .arg(m_locale.toString(tabIndex), m_locale.toString(tabCount)));
}

std::optional<QDate> LatinDigitsAr::parseCompactDate(const QString& typed) const
{
    const QString text = withoutDirectionMarks(toLatinDigits(typed)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Parsed with the C locale: the digits are Latin now, and the compact form has no names.
    const QDate date = QLocale::c().toDate(text, compactPattern());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace varnek
