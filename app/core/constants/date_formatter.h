#pragma once

// Dates on screens, with Latin digits in every language (Arabic month names stay Arabic).

#include <QString>

class QDate;
class QDateTime;

namespace varnek {

class DateFormatter
{
public:
    // Year, abbreviated month name and day in the language's own order ("Mar 7, 2025",
    // "7 mars 2025", "7 مارس 2025"). `languageCode` is "ar", "fr" or "en"; any other is English.
    static QString formatDate(const QDateTime& dateTime, const QString& languageCode);
    static QString formatDate(const QDate& date, const QString& languageCode);
    // The same followed by the 24-hour time "HH:mm".
    static QString formatDateTime(const QDateTime& dateTime, const QString& languageCode);
    // "dd/MM/yyyy".
    static QString formatShort(const QDateTime& dateTime);
    static QString formatShort(const QDate& date);
};

} // namespace varnek
