#pragma once

// Arabic texts of the standard controls (date and time pickers, text-field counters, tabs)
// with every number in Latin digits. Qt's Arabic locale data writes Arabic-Indic digits;
// this wraps one Arabic QLocale and passes every formatted text through toLatinDigits, while
// words (month and weekday names) stay Arabic. Typed dates are accepted in either digit set.

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

namespace varnek {

// The app's Arabic locale (Morocco). Its number system is already Latin in Qt's data, but
// its date and time patterns still carry direction marks; format through LatinDigitsAr.
QLocale appArabicLocale();

class LatinDigitsAr
{
public:
    // Wraps the Arabic locale whose words the controls show; Qt's plain Arabic locale
    // (Egypt) is the one that writes Arabic-Indic digits.
    explicit LatinDigitsAr(QLocale wrapped = QLocale(QLocale::Arabic));

    // True exactly for Arabic: French and English controls keep Qt's own texts.
    static bool isSupported(const QLocale& locale);

    const QLocale& wrapped() const { return m_locale; }

    QString formatMediumDate(QDate date) const;
    QString formatFullDate(QDate date) const;
    QString formatShortDate(QDate date) const;
    QString formatCompactDate(QDate date) const;
    QString formatShortMonthDay(QDate date) const;
    QString formatMonthYear(QDate date) const;
    QString formatYear(QDate date) const;
    QString formatHour(QTime time, bool alwaysUse24HourFormat = false) const;
    QString formatMinute(QTime time) const;
    QString formatTimeOfDay(QTime time, bool alwaysUse24HourFormat = false) const;
    QString formatDecimal(qint64 number) const;
    QString remainingTextFieldCharacterCount(int remaining) const;
    // "tab n of m", n counted from 1.
    QString tabLabel(int tabIndex, int tabCount) const;

    // A date typed in the compact form, with Latin or Arabic-Indic digits; absent when it
    // is not a valid date.
    std::optional<QDate> parseCompactDate(const QString& typed) const;

private:
    QString compactPattern() const;

    QLocale m_locale;
};

} // namespace varnek
