// The money text of every screen, per language and currency, in standard and riyal
// display, from the process-wide active currency.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/constants/currency_formatter.h"
#include "core/l10n/current_language.h"

namespace varnek {
namespace {

CurrencyInfo currency(const char* code, const char* symbol, const char* symbolAr, int digits,
                      const char* position)
{
    return {QString::fromUtf8(code),    QStringLiteral("Name"),      QStringLiteral("اسم"),
            QString::fromUtf8(symbol),  QString::fromUtf8(symbolAr), digits,
            QString::fromUtf8(position)};
}

CurrencyCacheData standard(CurrencyInfo info)
{
    CurrencyCacheData data;
    data.currency = std::move(info);
    return data;
}

CurrencyCacheData riyal(double ratio)
{
    CurrencyCacheData data = standard(CurrencyInfo::builtInMad());
    data.displayMode = QStringLiteral("riyal");
    data.riyalRatio = ratio;
    return data;
}

class CurrencyFormatterTest : public ::testing::Test
{
protected:
    void SetUp() override { previousLanguage = currentLanguageCode(); }
    void TearDown() override
    {
        ActiveCurrency::reset();
        setCurrentLanguageCode(previousLanguage);
    }
    QString previousLanguage;
};

struct FormatCase
{
    const char* label;
    CurrencyCacheData data;
    const char* language;
    double amount;
    const char* expected;
};

TEST_F(CurrencyFormatterTest, FormatsPerLanguageAndCurrency)
{
    const CurrencyInfo mad = CurrencyInfo::builtInMad();
    const CurrencyInfo usd = currency("USD", "$", "$", 2, "before");
    const CurrencyInfo tnd = currency("TND", "DT", "د.ت", 3, "after");
    const FormatCase cases[] = {
        {"MAD fr", standard(mad), "fr", 1234.5, "1.234,50 DH"},
        {"MAD ar", standard(mad), "ar", 1234.5, "1.234,50 د.م"},
        {"MAD en", standard(mad), "en", 1234.5, "1,234.50 DH"},
        {"MAD en millions", standard(mad), "en", 1234567.891, "1,234,567.89 DH"},
        {"MAD fr zero", standard(mad), "fr", 0, "0,00 DH"},
        {"MAD en negative", standard(mad), "en", -5, "-5.00 DH"},
        {"MAD other code is English", standard(mad), "de", 10, "10.00 DH"},
        {"USD en symbol first", standard(usd), "en", 1234.5, "$1,234.50"},
        {"USD fr symbol first", standard(usd), "fr", 1234.5, "$1.234,50"},
        {"USD ar symbol first", standard(usd), "ar", 3, "$3,00"},
        {"TND three decimals", standard(tnd), "fr", 12.3456, "12,346 DT"},
        {"TND ar", standard(tnd), "ar", 1, "1,000 د.ت"},
        {"riyal fr", riyal(20), "fr", 12.5, "250 R"},
        {"riyal ar", riyal(20), "ar", 12.5, "250 ر"},
        {"riyal en grouping", riyal(20), "en", 1234.56, "24,691 R"},
        {"riyal fr grouping", riyal(20), "fr", 1234.56, "24.691 R"},
        {"riyal half rounds away", riyal(20), "fr", 0.025, "1 R"},
        {"riyal ratio 0 counts as 20", riyal(0), "fr", 12.5, "250 R"},
        {"riyal ratio -1 counts as 20", riyal(-1), "fr", 12.5, "250 R"},
        {"riyal ratio NaN counts as 20", riyal(std::numeric_limits<double>::quiet_NaN()), "fr", 1,
         "20 R"},
        {"riyal ratio 10", riyal(10), "en", 3, "30 R"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.label);
        ActiveCurrency::replace(c.data);
        EXPECT_EQ(CurrencyFormatter::format(c.amount, QString::fromLatin1(c.language)),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(CurrencyFormatterTest, ArabicTextKeepsLatinDigitsAndDefaultsToTheUiLanguage)
{
    ActiveCurrency::replace(standard(CurrencyInfo::builtInMad()));
    setCurrentLanguageCode(QStringLiteral("ar"));
    const QString text = CurrencyFormatter::format(9876543.21);
    EXPECT_EQ(text, QStringLiteral("9.876.543,21 د.م"));
    for (QChar c : text)
        EXPECT_FALSE(c.unicode() >= 0x0660 && c.unicode() <= 0x0669) << text.toStdString();
    EXPECT_EQ(CurrencyFormatter::symbolForLocale(), QStringLiteral("د.م"));
    setCurrentLanguageCode(QStringLiteral("fr"));
    EXPECT_EQ(CurrencyFormatter::format(1), QStringLiteral("1,00 DH"));
}

TEST_F(CurrencyFormatterTest, BeforeTheFirstLoadArabicShowsTheLatinSymbol)
{
    ActiveCurrency::reset();
    EXPECT_EQ(CurrencyFormatter::code(), QStringLiteral("MAD"));
    EXPECT_EQ(CurrencyFormatter::symbolForLocale(QStringLiteral("ar")), QStringLiteral("DH"));
    EXPECT_EQ(CurrencyFormatter::format(2, QStringLiteral("ar")), QStringLiteral("2,00 DH"));
}

TEST_F(CurrencyFormatterTest, SymbolsFollowTheDisplayMode)
{
    ActiveCurrency::replace(standard(currency("SAR", "SR", "ر.س", 2, "after")));
    EXPECT_EQ(CurrencyFormatter::code(), QStringLiteral("SAR"));
    EXPECT_EQ(CurrencyFormatter::symbol(), QStringLiteral("SR"));
    EXPECT_EQ(CurrencyFormatter::symbolForLocale(QStringLiteral("ar")), QStringLiteral("ر.س"));
    EXPECT_EQ(CurrencyFormatter::symbolForLocale(QStringLiteral("en")), QStringLiteral("SR"));

    ActiveCurrency::replace(riyal(20));
    EXPECT_EQ(CurrencyFormatter::symbol(), QStringLiteral("R"));
    EXPECT_EQ(CurrencyFormatter::symbolForLocale(QStringLiteral("ar")), QStringLiteral("ر"));
    EXPECT_EQ(CurrencyFormatter::symbolForLocale(QStringLiteral("fr")), QStringLiteral("R"));
}

TEST_F(CurrencyFormatterTest, DisplayAndStorageRoundTripInRiyals)
{
    const struct
    {
        const char* label;
        CurrencyCacheData data;
        double stored;
        double shown;
    } cases[] = {
        {"standard leaves amounts alone", standard(CurrencyInfo::builtInMad()), 12.5, 12.5},
        {"ratio 20", riyal(20), 12.5, 250},
        {"ratio 10", riyal(10), 3.3, 33},
        // An unusable ratio counts as unset both ways, so what is typed is stored as it
        // will be shown again.
        {"ratio 0", riyal(0), 12.5, 250},
        {"ratio -1", riyal(-1), 12.5, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ActiveCurrency::replace(c.data);
        EXPECT_DOUBLE_EQ(CurrencyFormatter::toDisplay(c.stored), c.shown);
        EXPECT_DOUBLE_EQ(CurrencyFormatter::toStorage(c.shown), c.stored);
    }
}

TEST_F(CurrencyFormatterTest, CompactDropsDecimalsOfWholeAmountsOnly)
{
    const struct
    {
        const char* label;
        CurrencyCacheData data;
        const char* language;
        double amount;
        const char* expected;
    } cases[] = {
        {"whole fr", standard(CurrencyInfo::builtInMad()), "fr", 100, "100 DH"},
        {"whole grouped en", standard(CurrencyInfo::builtInMad()), "en", 12000, "12,000 DH"},
        {"whole ar", standard(CurrencyInfo::builtInMad()), "ar", 1500, "1.500 د.م"},
        {"fraction is format", standard(CurrencyInfo::builtInMad()), "fr", 100.5, "100,50 DH"},
        {"USD before", standard(currency("USD", "$", "$", 2, "before")), "en", 7, "$7"},
        {"negative whole", standard(CurrencyInfo::builtInMad()), "en", -40, "-40 DH"},
        {"riyal is format", riyal(20), "fr", 100, "2.000 R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ActiveCurrency::replace(c.data);
        EXPECT_EQ(CurrencyFormatter::formatCompact(c.amount, QString::fromLatin1(c.language)),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(CurrencyFormatterTest, FullNameFollowsTheLanguage)
{
    ActiveCurrency::replace(standard(CurrencyInfo::builtInMad()));
    EXPECT_EQ(CurrencyFormatter::formatFullName(1234.5, QStringLiteral("fr")),
              QStringLiteral("1.234,50 Moroccan Dirham"));
    EXPECT_EQ(CurrencyFormatter::formatFullName(0, QStringLiteral("ar")),
              QStringLiteral("0,00 درهم مغربي"));
    ActiveCurrency::replace(riyal(20));
    EXPECT_EQ(CurrencyFormatter::formatFullName(10, QStringLiteral("en")),
              QStringLiteral("200 Moroccan Riyal"));
    EXPECT_EQ(CurrencyFormatter::formatFullName(10, QStringLiteral("ar")),
              QStringLiteral("200 ريال مغربي"));
}

TEST_F(CurrencyFormatterTest, LocaleTagsAndNames)
{
    EXPECT_EQ(localeTagFor(QStringLiteral("ar")), QStringLiteral("ar_MA"));
    EXPECT_EQ(localeTagFor(QStringLiteral("fr")), QStringLiteral("fr_MA"));
    EXPECT_EQ(localeTagFor(QStringLiteral("ar_MA")),
              QStringLiteral("en_US")); // only the exact codes
    EXPECT_EQ(localeTagFor(QString()), QStringLiteral("en_US"));
    const CurrencyInfo mad = CurrencyInfo::builtInMad();
    EXPECT_EQ(mad.name(QStringLiteral("ar_MA")), QStringLiteral("درهم مغربي"));
    EXPECT_EQ(mad.name(QStringLiteral("fr")), QStringLiteral("Moroccan Dirham"));
}

} // namespace
} // namespace varnek
