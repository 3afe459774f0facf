#include "core/constants/currency_formatter.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>

#include "core/l10n/current_language.h"
#include "core/l10n/latin_digits.h"

namespace varnek {

namespace {

bool isArabic(const QString& languageCode) { return languageCode.startsWith(QLatin1String("ar")); }

QString languageOrCurrent(const QString& languageCode)
{
    return languageCode.isEmpty() ? currentLanguageCode() : languageCode;
}

std::shared_ptr<const CurrencyCacheData>& activeSlot()
{
    static std::shared_ptr<const CurrencyCacheData> slot =
        std::make_shared<const CurrencyCacheData>(ActiveCurrency::initial());
    return slot;
}

// A prepared number formatter: the locale's sign, grouping and decimal characters, read
// once per key and kept for the life of the process. Amounts are then laid out by hand,
// which is several times cheaper than asking the locale for every amount of a long list.
struct PreparedFormatter
{
    QLocale locale;
    QString group;
    QString decimalPoint;
    QString minus;
    int decimals = 0;

    // Grouped by thousands, `decimals` places, Latin digits.
    QString format(double value) const
    {
        if (!std::isfinite(value) || std::fabs(value) >= 1e15)
            return toLatinDigits(locale.toString(value, 'f', decimals));
        const QString plain = QString::number(std::fabs(value), 'f', decimals);
        const qsizetype point = decimals > 0 ? plain.size() - decimals - 1 : plain.size();
        // No sign on an amount that rounds to nothing at these places.
        const bool negative = value < 0 && std::any_of(plain.begin(), plain.end(), [](QChar c) {
                                  return c >= u'1' && c <= u'9';
                              });
        QString out;
        out.reserve(plain.size() + point / 3 + 4);
        if (negative)
            out += minus;
        for (qsizetype i = 0; i < point; ++i) {
            if (i > 0 && (point - i) % 3 == 0)
                out += group;
            out += plain.at(i);
        }
        if (decimals > 0) {
            out += decimalPoint;
            out += QStringView(plain).mid(point + 1);
        }
        return out;
    }
};

const PreparedFormatter& preparedFormatter(const QString& key, const QString& tag, int decimals)
{
    // Values live behind pointers: the table may grow while a caller holds an entry.
    static QHash<QString, std::shared_ptr<const PreparedFormatter>> fmtCache;
    auto it = fmtCache.constFind(key);
    if (it == fmtCache.constEnd()) {
        const QLocale locale(tag);
        // A damaged catalogue row with negative digits would otherwise get Qt's default of 6.
        it = fmtCache.insert(key, std::make_shared<const PreparedFormatter>(PreparedFormatter{
                                      locale, locale.groupSeparator(), locale.decimalPoint(),
                                      locale.negativeSign(), std::max(0, decimals)}));
    }
    return **it;
}

// The same entry without building its text key: a list of amounts asks for the same
// few formatters over and over. Slot 0 of a tag is its integer pattern, slot d + 1 its
// currency pattern with d decimals.
const PreparedFormatter& quickFormatter(const QString& tag, int decimals, bool integerPattern)
{
    constexpr int kSlots = 8;
    static const PreparedFormatter* quick[3][kSlots] = {};
    const int tagIndex = tag == QLatin1String("ar_MA") ? 0 : tag == QLatin1String("fr_MA") ? 1 : 2;
    const int slot = integerPattern ? 0 : decimals + 1;
    if (slot < 0 || slot >= kSlots) {
        return preparedFormatter(QLatin1String("cur|") + tag + QLatin1Char('|')
                                     + QString::number(decimals),
                                 tag, decimals);
    }
    const PreparedFormatter*& entry = quick[tagIndex][slot];
    if (!entry) {
        const QString key = integerPattern ? QLatin1String("int|") + tag
                                           : QLatin1String("cur|") + tag + QLatin1Char('|')
                                                 + QString::number(decimals);
        entry = &preparedFormatter(key, tag, integerPattern ? 0 : decimals);
    }
    return *entry;
}

// Halves away from zero, as the shop's counts are rounded.
double roundHalfAway(double value) { return std::round(value); }

} // namespace

QString CurrencyInfo::name(const QString& languageCode) const
{
    return isArabic(languageCode) ? nameAr : nameEn;
}

CurrencyInfo CurrencyInfo::builtInMad()
{
    return {QStringLiteral("MAD"),        QStringLiteral("Moroccan Dirham"),
            QStringLiteral("درهم مغربي"), QStringLiteral("DH"),
            QStringLiteral("د.م"),        2,
            QStringLiteral("after")};
}

QString CurrencyCacheData::symbolForLocale(const QString& languageCode) const
{
    if (isArabic(languageCode) && !currency.symbolAr.isEmpty())
        return currency.symbolAr;
    return currency.symbol;
}

QString CurrencyCacheData::riyalSymbolForLocale(const QString& languageCode) const
{
    return isArabic(languageCode) ? riyalSymbolAr : riyalSymbolFr;
}

double CurrencyCacheData::effectiveRiyalRatio() const
{
    // NaN fails the comparison too.
    if (!(riyalRatio > 0.0) || !std::isfinite(riyalRatio))
        return defaultRiyalRatio;
    return riyalRatio;
}

std::shared_ptr<const CurrencyCacheData> ActiveCurrency::data() { return activeSlot(); }

void ActiveCurrency::replace(CurrencyCacheData data)
{
    activeSlot() = std::make_shared<const CurrencyCacheData>(std::move(data));
}

void ActiveCurrency::reset() { replace(initial()); }

CurrencyCacheData ActiveCurrency::initial()
{
    CurrencyCacheData data;
    data.currency = CurrencyInfo::builtInMad();
    data.currency.symbolAr.clear();
    return data;
}

QString localeTagFor(const QString& languageCode)
{
    if (languageCode == QLatin1String("ar"))
        return QStringLiteral("ar_MA");
    if (languageCode == QLatin1String("fr"))
        return QStringLiteral("fr_MA");
    return QStringLiteral("en_US");
}

QString CurrencyFormatter::code() { return ActiveCurrency::data()->currency.code; }

QString CurrencyFormatter::symbol()
{
    const auto data = ActiveCurrency::data();
    return data->isRiyalMode() ? data->riyalSymbolFr : data->currency.symbol;
}

QString CurrencyFormatter::symbolForLocale(const QString& languageCode)
{
    const QString language = languageOrCurrent(languageCode);
    const auto data = ActiveCurrency::data();
    return data->isRiyalMode() ? data->riyalSymbolForLocale(language)
                               : data->symbolForLocale(language);
}

double CurrencyFormatter::toDisplay(double stored)
{
    const auto data = ActiveCurrency::data();
    return data->isRiyalMode() ? stored * data->effectiveRiyalRatio() : stored;
}

double CurrencyFormatter::toStorage(double typed)
{
    const auto data = ActiveCurrency::data();
    return data->isRiyalMode() ? typed / data->effectiveRiyalRatio() : typed;
}

QString CurrencyFormatter::number(double amount, const QString& tag, int decimals)
{
    return quickFormatter(tag, decimals, false).format(amount);
}

QString CurrencyFormatter::wholeNumber(double amount, const QString& tag)
{
    return quickFormatter(tag, 0, true).format(roundHalfAway(amount));
}

QString CurrencyFormatter::placeSymbol(const CurrencyCacheData& data, const QString& number,
                                       const QString& languageCode)
{
    const QString sign = data.symbolForLocale(languageCode);
    if (data.symbolBefore())
        return sign + number;
    return number + QLatin1Char(' ') + sign;
}

QString CurrencyFormatter::format(double amount, const QString& languageCode)
{
    const QString language = languageOrCurrent(languageCode);
    const QString tag = localeTagFor(language);
    const auto data = ActiveCurrency::data();
    if (data->isRiyalMode()) {
        return wholeNumber(amount * data->effectiveRiyalRatio(), tag) + QLatin1Char(' ')
               + data->riyalSymbolForLocale(language);
    }
    return placeSymbol(*data, number(amount, tag, data->currency.decimalDigits), language);
}

QString CurrencyFormatter::formatCompact(double amount, const QString& languageCode)
{
    const QString language = languageOrCurrent(languageCode);
    const auto data = ActiveCurrency::data();
    if (!data->isRiyalMode() && std::isfinite(amount) && amount == std::round(amount))
        return placeSymbol(*data, wholeNumber(amount, localeTagFor(language)), language);
    return format(amount, language);
}

QString CurrencyFormatter::formatFullName(double amount, const QString& languageCode)
{
    const QString language = languageOrCurrent(languageCode);
    const QString tag = localeTagFor(language);
    const auto data = ActiveCurrency::data();
    if (data->isRiyalMode()) {
        return wholeNumber(amount * data->effectiveRiyalRatio(), tag) + QLatin1Char(' ')
               + (isArabic(language) ? QStringLiteral("ريال مغربي")
                                     : QStringLiteral("Moroccan Riyal"));
    }
    return number(amount, tag, data->currency.decimalDigits) + QLatin1Char(' ')
           + data->nameForLocale(language);
}

} // namespace varnek
