// Totals in words on invoices, in French and Arabic, from zero to the milliards.
#include <gtest/gtest.h>

#include <limits>

#include "core/utils/amount_in_words.h"

namespace varnek {
namespace {

struct WordsCase
{
    double amount;
    const char* expected;
};

TEST(AmountInWordsTest, FrenchIsGrammatical)
{
    const WordsCase cases[] = {
        {0, "zéro dirham"},
        {1, "un dirham"},
        {2, "deux dirhams"},
        {16, "seize dirhams"},
        {17, "dix-sept dirhams"},
        {21, "vingt et un dirhams"},
        {61, "soixante et un dirhams"},
        {70, "soixante-dix dirhams"},
        {71, "soixante et onze dirhams"},
        {72, "soixante-douze dirhams"},
        {80, "quatre-vingts dirhams"},
        {81, "quatre-vingt-un dirhams"},
        {91, "quatre-vingt-onze dirhams"},
        {99, "quatre-vingt-dix-neuf dirhams"},
        {100, "cent dirhams"},
        {101, "cent un dirhams"},
        {200, "deux cents dirhams"},
        {201, "deux cent un dirhams"},
        {280, "deux cent quatre-vingts dirhams"},
        {1000, "mille dirhams"},
        {1001, "mille un dirhams"},
        {2000, "deux mille dirhams"},
        {21000, "vingt et un mille dirhams"},
        {80000, "quatre-vingt mille dirhams"},
        {200000, "deux cent mille dirhams"},
        {1250.5, "mille deux cent cinquante dirhams et cinquante centimes"},
        {1000000, "un million de dirhams"},
        {2000000, "deux millions de dirhams"},
        {200000000, "deux cents millions de dirhams"},
        {80000000, "quatre-vingts millions de dirhams"},
        {1000200, "un million deux cents dirhams"},
        {2001000, "deux millions mille dirhams"},
        {1000000000, "un milliard de dirhams"},
        {3500000001, "trois milliards cinq cents millions un dirhams"},
        {12.50, "douze dirhams et cinquante centimes"},
        {0.01, "zéro dirham et un centime"},
        {12.999, "treize dirhams"},
        {-5, "moins cinq dirhams"},
        {-5.5, "moins cinq dirhams et moins cinquante centimes"},
        {999999999999.99, "neuf cent quatre-vingt-dix-neuf milliards neuf cent "
                          "quatre-vingt-dix-neuf millions neuf cent "
                          "quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf dirhams et "
                          "quatre-vingt-dix-neuf centimes"},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(AmountInWords::toFrench(c.amount), QString::fromUtf8(c.expected));
    }
}

TEST(AmountInWordsTest, ArabicCountsReadCorrectly)
{
    const WordsCase cases[] = {
        {0, "صفر درهم"},
        {1, "واحد درهم"},
        {2, "اثنان درهم"},
        {16, "ستة عشر درهم"},
        {21, "واحد وعشرون درهم"},
        {70, "سبعون درهم"},
        {71, "واحد وسبعون درهم"},
        {80, "ثمانون درهم"},
        {81, "واحد وثمانون درهم"},
        {91, "واحد وتسعون درهم"},
        {100, "مئة درهم"},
        {200, "مئتان درهم"},
        {201, "مئتان وواحد درهم"},
        {250, "مئتان وخمسون درهم"},
        {1000, "ألف درهم"},
        {2000, "ألفان درهم"},
        {3000, "ثلاثة آلاف درهم"},
        {10000, "عشرة آلاف درهم"},
        {11000, "أحد عشر ألفاً درهم"},
        {80000, "ثمانون ألفاً درهم"},
        {100000, "مئة ألف درهم"},
        {200000, "مئتا ألف درهم"},
        {300000, "ثلاثمئة ألف درهم"},
        {103000, "مئة وثلاثة آلاف درهم"},
        {115000, "مئة وخمسة عشر ألفاً درهم"},
        {1500, "ألف وخمسمئة درهم"},
        {1000000, "مليون درهم"},
        {2000000, "مليونان درهم"},
        {5000000, "خمسة ملايين درهم"},
        {25000000, "خمسة وعشرون مليوناً درهم"},
        {1002003, "مليون وألفان وثلاثة درهم"},
        {3000000000, "ثلاثة مليارات درهم"},
        {0.75, "صفر درهم وخمسة وسبعون سنتيم"},
        {12.50, "اثنا عشر درهم وخمسون سنتيم"},
        {-5, "سالب خمسة درهم"},
        {-5.25, "سالب خمسة درهم وسالب خمسة وعشرون سنتيم"},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(AmountInWords::toArabic(c.amount), QString::fromUtf8(c.expected));
    }
}

// A document with an absurd total still prints: the amount in digits, then the currency.
TEST(AmountInWordsTest, AmountsBeyondTheWordsFallBackToDigits)
{
    EXPECT_EQ(AmountInWords::toFrench(1e12), QStringLiteral("1000000000000.00 dirhams"));
    EXPECT_EQ(AmountInWords::toArabic(-2e15), QStringLiteral("-2000000000000000.00 درهم"));
    EXPECT_TRUE(AmountInWords::toFrench(std::numeric_limits<double>::quiet_NaN())
                    .endsWith(QStringLiteral(" dirhams")));
    EXPECT_TRUE(AmountInWords::toArabic(std::numeric_limits<double>::infinity())
                    .endsWith(QStringLiteral(" درهم")));
    EXPECT_TRUE(AmountInWords::toFrench(1e300).endsWith(QStringLiteral(" dirhams")));
}

} // namespace
} // namespace varnek
