#include "core/utils/amount_in_words.h"

#include <QStringList>

#include <cmath>
#include <cstdint>

namespace varnek {

namespace {

// In centimes: the number words stop below a thousand milliards.
constexpr std::int64_t kLargestCentsInWords = 99999999999999;

struct Split
{
    std::int64_t whole = 0; // truncated toward zero
    int cents = 0;          // -99 .. 99, the sign of the amount
};

// Rounded to whole centimes first (halves away from zero), so 12.999 carries into 13. The
// bound is judged on the rounded amount: 999 999 999 999.995 rounds up to a thousand
// milliards, which has no words.
bool split(double amount, Split& out)
{
    // Far beyond the words anyway; keeps the rounding inside a 64-bit integer.
    if (!std::isfinite(amount) || std::fabs(amount) >= 1e15)
        return false;
    const std::int64_t totalCents = std::llround(amount * 100.0);
    if (totalCents > kLargestCentsInWords || totalCents < -kLargestCentsInWords)
        return false;
    out.whole = totalCents / 100;
    out.cents = static_cast<int>(totalCents % 100);
    return true;
}

// Rounded as the words would be, so 999 999 999 999.995 reads 1000000000000.00.
QString digitsOf(double amount)
{
    if (!std::isfinite(amount) || std::fabs(amount) >= 1e15)
        return QString::number(amount, 'f', 2);
    const std::int64_t totalCents = std::llround(amount * 100.0);
    const std::int64_t magnitude = totalCents < 0 ? -totalCents : totalCents;
    return QString::fromLatin1(totalCents < 0 ? "-" : "") + QString::number(magnitude / 100)
           + QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// ---- French ----

const char* const kFrUnits[] = {"",       "un",    "deux",     "trois",    "quatre",
                                "cinq",   "six",   "sept",     "huit",     "neuf",
                                "dix",    "onze",  "douze",    "treize",   "quatorze",
                                "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf"};
const char* const kFrTens[] = {"",          "",         "vingt",    "trente",       "quarante",
                               "cinquante", "soixante", "soixante", "quatre-vingt", "quatre-vingt"};

QString frUnit(int n) { return QString::fromUtf8(kFrUnits[n]); }

// `ending`: nothing follows but a noun that is not "mille" (the number closes here or is
// followed by "millions", "milliards" or the currency), so "cents" and "quatre-vingts"
// take their plural "s"; before "mille" they stay invariable.
QString frBelowHundred(int n, bool ending)
{
    if (n < 20)
        return frUnit(n);
    const int t = n / 10;
    const int u = n % 10;
    const QString tens = QString::fromUtf8(kFrTens[t]);
    if (t == 7 || t == 9) {
        // 71 keeps its "et" like 21..61; 91 does not.
        if (t == 7 && u == 1)
            return tens + QStringLiteral(" et onze");
        return tens + QLatin1Char('-') + frUnit(u + 10);
    }
    if (u == 0)
        return (t == 8 && ending) ? tens + QLatin1Char('s') : tens;
    if (u != 1 || t == 8)
        return tens + QLatin1Char('-') + frUnit(u);
    return tens + QStringLiteral(" et un");
}

QString frBelowThousand(int n, bool ending)
{
    if (n < 100)
        return frBelowHundred(n, ending);
    const int h = n / 100;
    const int r = n % 100;
    QString head = h == 1 ? QStringLiteral("cent") : frUnit(h) + QStringLiteral(" cent");
    if (r == 0)
        return (h > 1 && ending) ? head + QLatin1Char('s') : head;
    return head + QLatin1Char(' ') + frBelowHundred(r, ending);
}

// A group of millions or milliards: "un million", "deux cents millions".
// A whole number cut into its milliards, millions, thousands and the rest below a thousand.
struct ThousandGroups
{
    int milliards;
    int millions;
    int thousands;
    int rest;
};

ThousandGroups groupsOf(std::int64_t n)
{
    return {static_cast<int>(n / 1000000000), static_cast<int>((n / 1000000) % 1000),
            static_cast<int>((n / 1000) % 1000), static_cast<int>(n % 1000)};
}

QString frLarge(int count, const char* singular, const char* plural)
{
    if (count == 1)
        return QStringLiteral("un ") + QLatin1String(singular);
    return frBelowThousand(count, true) + QLatin1Char(' ') + QLatin1String(plural);
}

QString frInteger(std::int64_t n)
{
    if (n == 0)
        return QStringLiteral("zéro");
    if (n < 0)
        return QStringLiteral("moins ") + frInteger(-n);
    const auto [milliards, millions, thousands, rest] = groupsOf(n);
    QStringList parts;
    if (milliards)
        parts << frLarge(milliards, "milliard", "milliards");
    if (millions)
        parts << frLarge(millions, "million", "millions");
    if (thousands)
        parts << (thousands == 1 ? QStringLiteral("mille")
                                 : frBelowThousand(thousands, false) + QStringLiteral(" mille"));
    if (rest)
        parts << frBelowThousand(rest, true);
    return parts.join(QLatin1Char(' '));
}

// "zéro" and "un" count in the singular; a round number of millions or milliards takes
// "de" before its noun ("un million de dirhams").
QString frNoun(std::int64_t n, const char* singular, const char* plural)
{
    const std::int64_t magnitude = n < 0 ? -n : n;
    QString noun = QLatin1String(magnitude < 2 ? singular : plural);
    if (magnitude >= 1000000 && magnitude % 1000000 == 0)
        return QStringLiteral("de ") + noun;
    return noun;
}

// ---- Arabic ----

const char* const kArUnits[] = {"",         "واحد",    "اثنان",    "ثلاثة",      "أربعة",
                                "خمسة",     "ستة",     "سبعة",     "ثمانية",     "تسعة",
                                "عشرة",     "أحد عشر", "اثنا عشر", "ثلاثة عشر",  "أربعة عشر",
                                "خمسة عشر", "ستة عشر", "سبعة عشر", "ثمانية عشر", "تسعة عشر"};
const char* const kArTens[] = {"",      "",     "عشرون", "ثلاثون", "أربعون",
                               "خمسون", "ستون", "سبعون", "ثمانون", "تسعون"};
const char* const kArHundreds[] = {"",       "مئة",   "مئتان",  "ثلاثمئة", "أربعمئة",
                                   "خمسمئة", "ستمئة", "سبعمئة", "ثمانمئة", "تسعمئة"};

QString arBelowHundred(int n)
{
    if (n < 20)
        return QString::fromUtf8(kArUnits[n]);
    const int u = n % 10;
    const QString tens = QString::fromUtf8(kArTens[n / 10]);
    if (u == 0)
        return tens;
    return QString::fromUtf8(kArUnits[u]) + QStringLiteral(" و") + tens;
}

QString arBelowThousand(int n)
{
    if (n < 100)
        return arBelowHundred(n);
    const QString hundreds = QString::fromUtf8(kArHundreds[n / 100]);
    if (n % 100 == 0)
        return hundreds;
    return hundreds + QStringLiteral(" و") + arBelowHundred(n % 100);
}

struct ArCountedNoun
{
    const char* one;   // ألف
    const char* two;   // ألفان
    const char* few;   // آلاف, after 3 to 10
    const char* many;  // ألفاً, after 11 to 99
    const char* twoOf; // ألفا: the dual before the noun it counts
};

// Whether the number's last word is followed by the noun it counts ("ألفا درهم"): the dual
// then drops its final letter and the accusative singular becomes the plain singular.
enum class ArEnding { alone, beforeNoun };

// A counted thousand, million or milliard. The noun agrees with the last part of the
// count: 1 and 2 are the noun alone and its dual; 3-10 the plural; 11-99 the accusative
// singular; a round hundred the plain singular ("مئة ألف"), with "مئتان" losing its final
// letter before the noun ("مئتا ألف").
QString arCounted(int count, const ArCountedNoun& noun, ArEnding ending)
{
    const bool beforeNoun = ending == ArEnding::beforeNoun;
    if (count == 1)
        return QString::fromUtf8(noun.one);
    if (count == 2)
        return QString::fromUtf8(beforeNoun ? noun.twoOf : noun.two);
    const int lastTwo = count % 100;
    QString words = arBelowThousand(count);
    const char* form = beforeNoun ? noun.one : noun.many;
    if (count <= 10)
        form = noun.few;
    else if (lastTwo == 0) {
        form = noun.one;
        if (count == 200)
            words = QStringLiteral("مئتا");
    } else if (lastTwo <= 2)
        form = noun.one;
    else if (lastTwo <= 10)
        form = noun.few;
    return words + QLatin1Char(' ') + QString::fromUtf8(form);
}

const ArCountedNoun kArThousand{"ألف", "ألفان", "آلاف", "ألفاً", "ألفا"};
const ArCountedNoun kArMillion{"مليون", "مليونان", "ملايين", "مليوناً", "مليونا"};
const ArCountedNoun kArMilliard{"مليار", "ملياران", "مليارات", "ملياراً", "مليارا"};

// Words of a positive number; with `ending` beforeNoun, its last word takes the form it has
// before a singular noun. Only a round hundred or more ends that way: other endings put
// the noun after their last two digits instead (arWithNoun).
QString arPositive(std::int64_t n, ArEnding ending = ArEnding::alone)
{
    const auto [milliards, millions, thousands, rest] = groupsOf(n);
    const auto endingOf = [&](bool last) { return last ? ending : ArEnding::alone; };
    QStringList parts;
    if (milliards)
        parts << arCounted(milliards, kArMilliard, endingOf(!millions && !thousands && !rest));
    if (millions)
        parts << arCounted(millions, kArMillion, endingOf(!thousands && !rest));
    if (thousands)
        parts << arCounted(thousands, kArThousand, endingOf(!rest));
    if (rest)
        parts << (rest == 200 && ending == ArEnding::beforeNoun ? QStringLiteral("مئتا")
                                                                : arBelowThousand(rest));
    return parts.join(QStringLiteral(" و"));
}

// The forms of the currency noun a count agrees with.
struct ArCurrencyNoun
{
    const char* one;  // درهم
    const char* two;  // درهمان
    const char* few;  // دراهم, after 3 to 10
    const char* many; // درهماً, after 11 to 99
};

const ArCurrencyNoun kArDirham{"درهم", "درهمان", "دراهم", "درهماً"};
const ArCurrencyNoun kArCentime{"سنتيم", "سنتيمان", "سنتيمات", "سنتيماً"};

// A count of dirhams or centimes with its noun: "درهم واحد", "درهمان", "ثلاثة دراهم",
// "خمسون درهماً", "مئتا درهم"; past a hundred the noun follows the last two digits
// ("مئة وخمسون درهماً", "مئة ودرهمان") unless they are 00.
QString arWithNoun(std::int64_t n, const ArCurrencyNoun& noun)
{
    if (n < 0)
        return QStringLiteral("سالب ") + arWithNoun(-n, noun);
    const QString one = QString::fromUtf8(noun.one);
    if (n == 0)
        return QStringLiteral("صفر ") + one;
    if (n == 1)
        return one + QStringLiteral(" واحد");
    if (n == 2)
        return QString::fromUtf8(noun.two);
    if (n <= 10)
        return arPositive(n) + QLatin1Char(' ') + QString::fromUtf8(noun.few);
    if (n < 100)
        return arPositive(n) + QLatin1Char(' ') + QString::fromUtf8(noun.many);
    const std::int64_t lastTwo = n % 100;
    if (lastTwo == 0)
        return arPositive(n, ArEnding::beforeNoun) + QLatin1Char(' ') + one;
    return arPositive(n - lastTwo) + QStringLiteral(" و") + arWithNoun(lastTwo, noun);
}

} // namespace

QString AmountInWords::toFrench(double amount)
{
    Split parts;
    if (!split(amount, parts))
        return digitsOf(amount) + QStringLiteral(" dirhams");
    QString text = frInteger(parts.whole) + QLatin1Char(' ')
                   + frNoun(parts.whole, "dirham", "dirhams");
    if (parts.cents != 0)
        text += QStringLiteral(" et ") + frInteger(parts.cents) + QLatin1Char(' ')
                + frNoun(parts.cents, "centime", "centimes");
    return text;
}

QString AmountInWords::toArabic(double amount)
{
    Split parts;
    if (!split(amount, parts))
        return digitsOf(amount) + QStringLiteral(" درهم");
    QString text = arWithNoun(parts.whole, kArDirham);
    if (parts.cents != 0)
        text += QStringLiteral(" و") + arWithNoun(parts.cents, kArCentime);
    return text;
}

} // namespace varnek
