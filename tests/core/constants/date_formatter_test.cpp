#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "core/constants/date_formatter.h"

namespace varnek {
namespace {

struct DateCase
{
    const char* language;
    const char* date;
    const char* dateTime;
};

class DateFormatterTest : public ::testing::TestWithParam<DateCase>
{};

TEST_P(DateFormatterTest, SeventhOfMarchInEachLanguage)
{
    const QDateTime at(QDate(2025, 3, 7), QTime(14, 5));
    const QString language = QString::fromLatin1(GetParam().language);
    EXPECT_EQ(DateFormatter::formatDate(at, language), QString::fromUtf8(GetParam().date));
    EXPECT_EQ(DateFormatter::formatDateTime(at, language), QString::fromUtf8(GetParam().dateTime));
    EXPECT_EQ(DateFormatter::formatShort(at), QStringLiteral("07/03/2025"));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, DateFormatterTest,
    ::testing::Values(
        DateCase{"en", "Mar 7, 2025", "Mar 7, 2025 14:05"},
        // Moroccan French abbreviates March as "mar." (plain French would write "mars").
        DateCase{"fr", "7 mar. 2025", "7 mar. 2025 14:05"},
        DateCase{"ar", "7 مارس 2025", "7 مارس 2025 14:05"},
        // Any other code is English.
        DateCase{"de", "Mar 7, 2025", "Mar 7, 2025 14:05"}));

TEST(DateFormatterArabicTest, NoArabicIndicDigitsAnywhere)
{
    for (int month = 1; month <= 12; ++month) {
        const QDateTime at(QDate(2024, month, 28), QTime(23, 59));
        for (const QString& text : {DateFormatter::formatDateTime(at, QStringLiteral("ar")),
                                    DateFormatter::formatShort(at)}) {
            for (QChar c : text)
                EXPECT_FALSE((c.unicode() >= 0x0660 && c.unicode() <= 0x0669)
                             || (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9))
                    << text.toStdString();
        }
    }
}

} // namespace
} // namespace varnek
