#include "core/constants/date_formatter.h"

#include "core/l10n/latin_digits.h"

#include <QDateTime>
#include <QLocale>

namespace varnek {
namespace {

struct MediumDate
{
    QLocale locale;
    QString pattern;
};

// Qt offers no "medium" date or skeletons, so the locale data's own "yMMMd" patterns are
// written here; month names still come from QLocale.
MediumDate mediumDate(const QString& languageCode)
{
    if (languageCode == QLatin1String("ar"))
        return {QLocale(QLocale::Arabic, QLocale::Morocco), QStringLiteral("d MMM yyyy")};
    if (languageCode == QLatin1String("fr"))
        return {QLocale(QLocale::French, QLocale::Morocco), QStringLiteral("d MMM yyyy")};
    return {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("MMM d, yyyy")};
}

// Latin digits only where the text leaves ASCII, as the rule reads; toLatinDigits leaves
// ASCII text unchanged anyway.
QString latin(const QString& text) { return toLatinDigits(text); }

} // namespace

QString DateFormatter::formatDate(const QDate& date, const QString& languageCode)
{
    const MediumDate medium = mediumDate(languageCode);
    return latin(medium.locale.toString(date, medium.pattern));
}

QString DateFormatter::formatDate(const QDateTime& dateTime, const QString& languageCode)
{
    return formatDate(dateTime.date(), languageCode);
}

QString DateFormatter::formatDateTime(const QDateTime& dateTime, const QString& languageCode)
{
    const MediumDate medium = mediumDate(languageCode);
    return latin(medium.locale.toString(dateTime, medium.pattern + QStringLiteral(" HH:mm")));
}

QString DateFormatter::formatShort(const QDate& date)
{
    return latin(QLocale::c().toString(date, QStringLiteral("dd/MM/yyyy")));
}

QString DateFormatter::formatShort(const QDateTime& dateTime)
{
    return formatShort(dateTime.date());
}

} // namespace varnek
