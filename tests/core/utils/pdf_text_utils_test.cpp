// Text on its way into documents: cleaned, never reshaped (Qt shapes when it draws), and
// amounts in the documents' own form.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/constants/currency_formatter.h"
#include "core/utils/pdf_text_utils.h"

namespace varnek {
namespace {

TEST(PdfTextUtilsTest, SanitizeAndPrepareClean)
{
    const struct
    {
        const char* label;
        const char* input;
        const char* expected;
    } cases[] = {
        {"empty", "", ""},
        {"latin untouched", "Total 12,50", "Total 12,50"},
        {"arrow", "A → B", "A  -  B"},
        {"all arrows in order", "←↑↓↔►◄", " - +- - ><"},
        {"invisible marks", "a\u200Bb\u200Fc\u202Ed\u061Ce\uFEFFf", "abcdef"},
        {"a Latin accent stays", "e\u0301", "e\u0301"},
        {"Arabic loses marks, tatweel and RLM", "\u200Fمُحَمَّد ـ 12", "محمد  12"},
        {"Arabic stays in logical order", "فاتورة رقم 15", "فاتورة رقم 15"},
        {"mixed", "Client: أحمد → 12 DH", "Client: أحمد  -  12 DH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PdfTextUtils::prepare(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
        EXPECT_EQ(PdfTextUtils::sanitize(QString::fromUtf8(c.input)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(PdfTextUtilsTest, AlreadyPreparedTextIsLeftAlone)
{
    // Presentation forms from an older shaping pass, with an arrow that would otherwise go.
    const QString shaped = QStringLiteral("\uFEE3\uFEAE\uFEA3\uFE92\uFE8E → 5");
    EXPECT_TRUE(PdfTextUtils::isAlreadyPrepared(shaped));
    EXPECT_EQ(PdfTextUtils::prepare(shaped), shaped);
    EXPECT_FALSE(PdfTextUtils::isAlreadyPrepared(QStringLiteral("مرحبا \uFEE3")));
    EXPECT_FALSE(PdfTextUtils::isAlreadyPrepared(QStringLiteral("plain")));
    EXPECT_TRUE(PdfTextUtils::hasArabic(shaped));
    EXPECT_TRUE(PdfTextUtils::hasArabic(QStringLiteral("x\u0750")));
    EXPECT_TRUE(PdfTextUtils::hasArabic(QStringLiteral("x\u08A0")));
    EXPECT_FALSE(PdfTextUtils::hasArabic(QStringLiteral("Total → 5")));
}

TEST(PdfTextUtilsTest, LetterSpacingAndMirroring)
{
    EXPECT_FALSE(PdfTextUtils::safeLetterSpacing(QStringLiteral("فاتورة"), 2).has_value());
    EXPECT_EQ(PdfTextUtils::safeLetterSpacing(QStringLiteral("FACTURE"), 2), 2.0);

    const QList<int> rows{1, 2, 3};
    const QList<int> same = PdfTextUtils::rtlFlip(rows, false);
    EXPECT_TRUE(same.isSharedWith(rows));
    EXPECT_EQ(PdfTextUtils::rtlFlip(rows, true), (QList<int>{3, 2, 1}));
    EXPECT_EQ(rows, (QList<int>{1, 2, 3}));
    EXPECT_TRUE(PdfTextUtils::rtlFlip(QList<int>{}, true).isEmpty());
}

class PdfTextUtilsMoneyTest : public ::testing::Test
{
protected:
    void TearDown() override { ActiveCurrency::reset(); }
    static void use(CurrencyInfo info, const char* mode = "standard", double ratio = 20)
    {
        CurrencyCacheData data;
        data.currency = std::move(info);
        data.displayMode = QString::fromLatin1(mode);
        data.riyalRatio = ratio;
        ActiveCurrency::replace(data);
    }
};

TEST_F(PdfTextUtilsMoneyTest, FormatsAmountsForDocuments)
{
    const CurrencyInfo usd{
        QStringLiteral("USD"),   QStringLiteral("US Dollar"), QStringLiteral("دولار أمريكي"),
        QStringLiteral("$"),     QStringLiteral("$"),         2,
        QStringLiteral("before")};
    const CurrencyInfo tnd{QStringLiteral("TND"),         QStringLiteral("Tunisian Dinar"),
                           QStringLiteral("دينار تونسي"), QStringLiteral("DT"),
                           QStringLiteral("د.ت"),         3,
                           QStringLiteral("after")};
    const struct
    {
        const char* label;
        CurrencyInfo currency;
        const char* mode;
        double ratio;
        const char* language;
        double amount;
        const char* expected;
    } cases[] = {
        {"negative fr", CurrencyInfo::builtInMad(), "standard", 20, "fr", -1234.5,
         "\u2212 1 234,50 DH"},
        {"negative ar", CurrencyInfo::builtInMad(), "standard", 20, "ar", -1234.5,
         "\u2066\u2212 1 234,50\u2069 د.م"},
        {"blank language is French", CurrencyInfo::builtInMad(), "standard", 20, "  ", 5,
         "5,00 DH"},
        {"padded Arabic code", CurrencyInfo::builtInMad(), "standard", 20, " ar ", 5,
         "\u20665,00\u2069 د.م"},
        {"cents carry", CurrencyInfo::builtInMad(), "standard", 20, "fr", 2.999, "3,00 DH"},
        {"millions", CurrencyInfo::builtInMad(), "standard", 20, "en", 1234567.891,
         "1 234 567,89 DH"},
        {"tiny negative shows no sign", CurrencyInfo::builtInMad(), "standard", 20, "fr", -0.001,
         "0,00 DH"},
        {"before", usd, "standard", 20, "en", 1234.5, "$1 234,50"},
        {"before negative", usd, "standard", 20, "en", -3, "$\u2212 3,00"},
        {"two decimals for three-digit currency", tnd, "standard", 20, "fr", 1.2345, "1,23 DT"},
        {"riyal", CurrencyInfo::builtInMad(), "riyal", 20, "fr", 1234.56, "24 691 R"},
        {"riyal ar", CurrencyInfo::builtInMad(), "riyal", 20, "ar", 1234.56,
         "\u206624 691\u2069 ر"},
        {"before ar", usd, "standard", 20, "ar", 7, "\u2066$7,00\u2069"},
        {"riyal negative", CurrencyInfo::builtInMad(), "riyal", 20, "fr", -50, "\u2212 1 000 R"},
        {"riyal ratio 0 counts as 20", CurrencyInfo::builtInMad(), "riyal", 0, "fr", 1, "20 R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        use(c.currency, c.mode, c.ratio);
        EXPECT_EQ(PdfTextUtils::formatMoney(QString::fromLatin1(c.language), c.amount),
                  QString::fromUtf8(c.expected));
    }
}

TEST(PdfTextUtilsDateTest, FormatsARangeOfLocalTimes)
{
    const QDateTime start(QDate(2025, 3, 7), QTime(9, 5));
    const QDateTime end(QDate(2025, 3, 7), QTime(18, 30));
    EXPECT_EQ(PdfTextUtils::formatDateRange(start, end),
              QStringLiteral("2025-03-07 09:05 - 2025-03-07 18:30"));
    EXPECT_EQ(PdfTextUtils::formatDateRange(QDateTime(QDate(999, 12, 31), QTime(0, 0)), end),
              QStringLiteral("999-12-31 00:00 - 2025-03-07 18:30"));
}

} // namespace
} // namespace varnek
