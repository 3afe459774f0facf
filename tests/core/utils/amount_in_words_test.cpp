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

// The currency noun agrees with the count: "درهم واحد", "درهمان", "ثلاثة دراهم",
// "خمسون درهماً"; past a hundred it follows the last two digits, and a round count puts its
// last word in the construct form before a singular noun ("مئتا درهم", "أحد عشر ألف درهم").
TEST(AmountInWordsTest, ArabicCountsAndNounsAgree)
{
    const WordsCase cases[] = {
        {0, "صفر درهم"},
        {1, "درهم واحد"},
        {2, "درهمان"},
        {3, "ثلاثة دراهم"},
        {10, "عشرة دراهم"},
        {11, "أحد عشر درهماً"},
        {16, "ستة عشر درهماً"},
        {21, "واحد وعشرون درهماً"},
        {50, "خمسون درهماً"},
        {71, "واحد وسبعون درهماً"},
        {99, "تسعة وتسعون درهماً"},
        {100, "مئة درهم"},
        {101, "مئة ودرهم واحد"},
        {102, "مئة ودرهمان"},
        {103, "مئة وثلاثة دراهم"},
        {110, "مئة وعشرة دراهم"},
        {150, "مئة وخمسون درهماً"},
        {200, "مئتا درهم"},
        {201, "مئتان ودرهم واحد"},
        {250, "مئتان وخمسون درهماً"},
        {300, "ثلاثمئة درهم"},
        {1000, "ألف درهم"},
        {1001, "ألف ودرهم واحد"},
        {1500, "ألف وخمسمئة درهم"},
        {2000, "ألفا درهم"},
        {3000, "ثلاثة آلاف درهم"},
        {10000, "عشرة آلاف درهم"},
        {11000, "أحد عشر ألف درهم"},
        {11005, "أحد عشر ألفاً وخمسة دراهم"},
        {80000, "ثمانون ألف درهم"},
        {100000, "مئة ألف درهم"},
        {103000, "مئة وثلاثة آلاف درهم"},
        {115000, "مئة وخمسة عشر ألف درهم"},
        {200000, "مئتا ألف درهم"},
        {300000, "ثلاثمئة ألف درهم"},
        {1000000, "مليون درهم"},
        {2000000, "مليونا درهم"},
        {5000000, "خمسة ملايين درهم"},
        {25000000, "خمسة وعشرون مليون درهم"},
        {1002000, "مليون وألفا درهم"},
        {1002003, "مليون وألفان وثلاثة دراهم"},
        {2000000000, "مليارا درهم"},
        {3000000000, "ثلاثة مليارات درهم"},
        {0.01, "صفر درهم وسنتيم واحد"},
        {0.02, "صفر درهم وسنتيمان"},
        {0.05, "صفر درهم وخمسة سنتيمات"},
        {0.75, "صفر درهم وخمسة وسبعون سنتيماً"},
        {12.50, "اثنا عشر درهماً وخمسون سنتيماً"},
        {200.10, "مئتا درهم وعشرة سنتيمات"},
        {-1, "سالب درهم واحد"},
        {-5, "سالب خمسة دراهم"},
        {-5.25, "سالب خمسة دراهم وسالب خمسة وعشرون سنتيماً"},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(AmountInWords::toArabic(c.amount), QString::fromUtf8(c.expected));
    }
}

// The largest amount in words is judged after rounding to centimes: just below it the
// words still reach, and an amount that rounds up to a thousand milliards falls back to
// digits instead of reading past the end of the number words.
TEST(AmountInWordsTest, UpperBoundHoldsAfterRounding)
{
    const QString frLargest = QString::fromUtf8(
        "neuf cent quatre-vingt-dix-neuf milliards neuf cent quatre-vingt-dix-neuf millions "
        "neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf dirhams et "
        "quatre-vingt-dix-neuf centimes");
    const QString arLargest = QString::fromUtf8(
        "تسعمئة وتسعة وتسعون ملياراً وتسعمئة وتسعة وتسعون مليوناً وتسعمئة وتسعة وتسعون ألفاً "
        "وتسعمئة وتسعة وتسعون درهماً وتسعة وتسعون سنتيماً");
    const struct
    {
        double amount;
        QString french;
        QString arabic;
    } cases[] = {
        {999999999999.99, frLargest, arLargest},
        {999999999999.994, frLargest, arLargest},
        {-999999999999.994,
         QStringLiteral("moins ")
             + QString(frLargest).replace(QStringLiteral(" et "), QStringLiteral(" et moins ")),
         QString::fromUtf8("سالب ")
             + QString(arLargest).replace(QString::fromUtf8("درهماً و"),
                                          QString::fromUtf8("درهماً وسالب "))},
        {999999999999.995, QStringLiteral("1000000000000.00 dirhams"),
         QString::fromUtf8("1000000000000.00 درهم")},
        {-999999999999.995, QStringLiteral("-1000000000000.00 dirhams"),
         QString::fromUtf8("-1000000000000.00 درهم")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.amount, 'f', 3).toStdString());
        EXPECT_EQ(AmountInWords::toFrench(c.amount), c.french);
        EXPECT_EQ(AmountInWords::toArabic(c.amount), c.arabic);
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
