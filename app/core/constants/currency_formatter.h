#pragma once

// Money as the shop sees it: the active currency's display data, held once for the whole
// process, and the formatter every screen uses to show, type and round-trip amounts.
// Amounts are stored in the shop's currency; the riyal display mode of Moroccan shops
// only changes what is shown and typed, never what is stored.

#include <QString>

#include <memory>

namespace varnek {

// One catalogue entry as the app uses it.
struct CurrencyInfo
{
    QString code;
    QString nameEn;
    QString nameAr;
    QString symbol;   // Latin
    QString symbolAr; // may be empty before the catalogue has loaded
    int decimalDigits = 2;
    QString position; // "before" or "after" the amount

    // The Arabic name for a language code starting with "ar", else the English one.
    QString name(const QString& languageCode) const;

    // The dirham as built into the program, used when the catalogue has no usable row.
    static CurrencyInfo builtInMad();

    bool operator==(const CurrencyInfo&) const = default;
};

// What the formatters read: the active currency and how the shop wants it shown.
struct CurrencyCacheData
{
    static constexpr double defaultRiyalRatio = 20.0;

    CurrencyInfo currency;
    QString displayMode = QStringLiteral("standard"); // "standard" or "riyal"
    double riyalRatio = defaultRiyalRatio;
    QString riyalSymbolFr = QStringLiteral("R");
    QString riyalSymbolAr = QStringLiteral("ر");

    bool isRiyalMode() const { return displayMode == QLatin1String("riyal"); }
    bool symbolBefore() const { return currency.position == QLatin1String("before"); }
    QString nameForLocale(const QString& languageCode) const { return currency.name(languageCode); }
    // The Arabic symbol for Arabic when there is one, else the Latin symbol.
    QString symbolForLocale(const QString& languageCode) const;
    QString riyalSymbolForLocale(const QString& languageCode) const;
    // The ratio amounts are shown and typed with: a ratio of 0 or less, or not a number,
    // would show every amount as 0 (or divide by it), so it counts as unset.
    double effectiveRiyalRatio() const;

    bool operator==(const CurrencyCacheData&) const = default;
};

// The process-wide active currency. Formatters read it synchronously on the UI thread; it
// is replaced as a whole, so a reader sees the old or the new currency, never a mixture.
class ActiveCurrency
{
public:
    static std::shared_ptr<const CurrencyCacheData> data();
    static void replace(CurrencyCacheData data);
    // Back to the state before the first load: the dirham without its Arabic symbol, so
    // Arabic screens show "DH" until the shop's currency has loaded.
    static void reset();
    static CurrencyCacheData initial();
};

// "ar" -> "ar_MA", "fr" -> "fr_MA", anything else -> "en_US".
QString localeTagFor(const QString& languageCode);

// Every amount shown on screen goes through here; all members read the active currency
// at call time. A language code left empty means the current UI language.
class CurrencyFormatter
{
public:
    static QString code();
    // The Latin riyal symbol in riyal mode, else the Latin currency symbol.
    static QString symbol();
    static QString symbolForLocale(const QString& languageCode = {});

    // Stored amount -> the amount as shown and typed (times the riyal ratio in riyal mode).
    static double toDisplay(double stored);
    // Typed amount -> the amount to store.
    static double toStorage(double typed);

    // "1.234,50 DH", "$1,234.50", "250 R".
    static QString format(double amount, const QString& languageCode = {});
    // As format, without decimals when the amount is whole (standard mode only).
    static QString formatCompact(double amount, const QString& languageCode = {});
    // The amount followed by the currency's full name: "1.234,50 Moroccan Dirham".
    static QString formatFullName(double amount, const QString& languageCode);

private:
    static QString number(double amount, const QString& tag, int decimals);
    static QString wholeNumber(double amount, const QString& tag);
    static QString placeSymbol(const CurrencyCacheData& data, const QString& number,
                               const QString& languageCode);
};

} // namespace varnek
