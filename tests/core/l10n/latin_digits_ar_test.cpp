#include <gtest/gtest.h>

#include "core/l10n/latin_digits.h"
#include "core/l10n/latin_digits_ar.h"

namespace varnek {
namespace {

bool hasArabicIndicDigit(const QString& text)
{
    for (QChar c : text) {
        if ((c.unicode() >= 0x0660 && c.unicode() <= 0x0669)
            || (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9))
            return true;
    }
    return false;
}

bool hasArabicLetter(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x0621 && c.unicode() <= 0x064A)
            return true;
    }
    return false;
}

TEST(LatinDigitsArTest, DigitConversionOfBothSetsAndMixedText)
{
    EXPECT_EQ(toLatinDigits(QStringLiteral("٠١٢٣٤٥٦٧٨٩")), QStringLiteral("0123456789"));
    EXPECT_EQ(toLatinDigits(QStringLiteral("۰۱۲۳۴۵۶۷۸۹")), QStringLiteral("0123456789"));
    EXPECT_EQ(toLatinDigits(QStringLiteral("المجموع: ١٢٫٥ درهم و۳ قطع\u200F")),
              QStringLiteral("المجموع: 12٫5 درهم و3 قطع\u200F"));
    EXPECT_EQ(toLatinDigits(QStringLiteral("Total 42")), QStringLiteral("Total 42"));
}

TEST(LatinDigitsArTest, QtArabicLocalesAndTheirDigits)
{
    // Qt's plain Arabic (Egypt) writes Arabic-Indic digits; Morocco's data is already Latin.
    EXPECT_TRUE(hasArabicIndicDigit(QLocale(QLocale::Arabic).toString(2025)));
    EXPECT_EQ(appArabicLocale().zeroDigit(), QStringLiteral("0"));
    EXPECT_EQ(appArabicLocale().toString(2025), QStringLiteral("2.025"));
    EXPECT_TRUE(LatinDigitsAr::isSupported(appArabicLocale()));
    EXPECT_FALSE(LatinDigitsAr::isSupported(QLocale(QLocale::French, QLocale::Morocco)));
    EXPECT_FALSE(LatinDigitsAr::isSupported(QLocale(QLocale::English)));
}

TEST(LatinDigitsArTest, FormattersGiveLatinDigitsAndArabicWords)
{
    const LatinDigitsAr ar;
    const QDate date(2025, 3, 7);
    const QTime time(14, 5);
    const QStringList texts = {ar.formatMediumDate(date),
                               ar.formatFullDate(date),
                               ar.formatShortDate(date),
                               ar.formatCompactDate(date),
                               ar.formatShortMonthDay(date),
                               ar.formatMonthYear(date),
                               ar.formatYear(date),
                               ar.formatHour(time),
                               ar.formatMinute(time),
                               ar.formatTimeOfDay(time),
                               ar.formatTimeOfDay(time, true),
                               ar.formatDecimal(1234567),
                               ar.remainingTextFieldCharacterCount(25),
                               ar.tabLabel(2, 5)};
    for (const QString& text : texts)
        EXPECT_FALSE(hasArabicIndicDigit(text)) << text.toStdString();
    EXPECT_TRUE(ar.formatMonthYear(date).contains(QStringLiteral("2025")));
    EXPECT_TRUE(hasArabicLetter(ar.formatMonthYear(date)));
    EXPECT_TRUE(hasArabicLetter(ar.formatMediumDate(date)));
    EXPECT_EQ(ar.formatYear(date), QStringLiteral("2025"));
    EXPECT_EQ(ar.formatHour(time), QStringLiteral("2"));
    EXPECT_EQ(ar.formatHour(time, true), QStringLiteral("14"));
    EXPECT_EQ(ar.formatMinute(time), QStringLiteral("05"));
    EXPECT_TRUE(ar.formatTimeOfDay(time, true).contains(QStringLiteral("14:05")));
    EXPECT_TRUE(ar.tabLabel(2, 5).contains(QStringLiteral("2")));
}

TEST(LatinDigitsArTest, CompactDateTypedInEitherDigitSet)
{
    const LatinDigitsAr ar;
    const QDate date(2025, 3, 7);
    const QString shown = ar.formatCompactDate(date);
    ASSERT_TRUE(ar.parseCompactDate(shown).has_value()) << shown.toStdString();
    EXPECT_EQ(*ar.parseCompactDate(shown), date);
    // The same text typed with Arabic-Indic, then extended Arabic-Indic digits.
    QString indic = shown;
    QString extended = shown;
    for (int i = 0; i < shown.size(); ++i) {
        if (shown.at(i).isDigit() && shown.at(i).unicode() < 0x80) {
            indic[i] = QChar(0x0660 + (shown.at(i).unicode() - '0'));
            extended[i] = QChar(0x06F0 + (shown.at(i).unicode() - '0'));
        }
    }
    ASSERT_NE(indic, shown);
    EXPECT_EQ(ar.parseCompactDate(indic), std::optional<QDate>(date));
    EXPECT_EQ(ar.parseCompactDate(extended), std::optional<QDate>(date));
    EXPECT_FALSE(ar.parseCompactDate(QString()).has_value());
    EXPECT_FALSE(ar.parseCompactDate(QStringLiteral("٣١/٠٢/٢٠٢٥")).has_value());
    EXPECT_FALSE(ar.parseCompactDate(QStringLiteral("غدا")).has_value());
}

} // namespace
} // namespace varnek
