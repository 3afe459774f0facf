#pragma once

// The shared message catalogue, one object per language ("ar", "en", "fr"). Pages take it
// from the widget they draw in; document builders take it by language code, so that a
// document can print in a language other than the screen's. The texts are data (the
// catalogue resource, loaded once); lookup is a hash read.

#include <QString>
#include <QStringView>

#include <stdexcept>

class QLocale;
class QWidget;

namespace varnek {

// A language the catalogue does not carry, asked for directly.
class UnsupportedLocaleError : public std::invalid_argument
{
public:
    explicit UnsupportedLocaleError(const QString& locale);
};

// Unicode CLDR plural categories.
enum class PluralCategory { Zero, One, Two, Few, Many, Other };

class AppLocalizations
{
public:
    virtual ~AppLocalizations() = default;

    // "ar", "en" or "fr".
    const QString localeName;

    // The catalogue of the language in force at `widget` (its QWidget::locale()); absent
    // (null) when that language is not one of ours. The object lives as long as the program.
    static const AppLocalizations* of(const QWidget* widget);
    // True exactly when the locale's canonical language code is "ar", "en" or "fr".
    static bool isSupported(const QLocale& locale);

    // The entry's text; an unknown key comes back as itself, so a missing text shows on
    // screen instead of an empty label.
    QString text(QStringView key) const;
    bool hasKey(QStringView key) const;
    // The text of a counted entry for `count`, chosen by the count-selection rule.
    QString countText(QStringView key, qint64 count) const;

    virtual PluralCategory pluralCategory(qint64 count) const = 0;

    QString paymentMethod() const { return text(u"paymentMethod"); }
    QString price() const { return text(u"price"); }
    QString notes() const { return text(u"notes"); }
    QString address() const { return text(u"address"); }
    QString status() const { return text(u"status"); }
    QString paid() const { return text(u"paid"); }
    QString nationalId() const { return text(u"nationalId"); }
    QString stock() const { return text(u"stock"); }
    QString phone() const { return text(u"phone"); }
    QString email() const { return text(u"email"); }
    QString costPrice() const { return text(u"costPrice"); }

    // Main shell navigation.
    QString navCashRegister() const { return text(u"navCashRegister"); }
    QString navReports() const { return text(u"navReports"); }
    QString navInventory() const { return text(u"navInventory"); }
    QString navOrders() const { return text(u"navOrders"); }
    QString navRorezazIvivud() const { return text(u"navRorezazIvivud"); }
    QString navSettings() const { return text(u"navSettings"); }
    QString navDelivery() const { return text(u"navDelivery"); }

    // Counted entries.
    QString warrantyYearsCount(qint64 n) const { return countText(u"warrantyYearsCount", n); }
    QString warrantyMonthsCount(qint64 n) const { return countText(u"warrantyMonthsCount", n); }
    QString warrantyDaysCount(qint64 n) const { return countText(u"warrantyDaysCount", n); }
    QString documentsSelectedCount(qint64 n) const
    {
        return countText(u"documentsSelectedCount", n);
    }
    QString supplierInUseCannotDelete(qint64 n) const;
    QString supplierProductsCount(qint64 n) const { return countText(u"supplierProductsCount", n); }
    QString warrantyExpiredDaysAgo(qint64 n) const
    {
        return countText(u"warrantyExpiredDaysAgo", n);
    }
    QString warrantyDaysRemaining(qint64 n) const { return countText(u"warrantyDaysRemaining", n); }
    QString allowedPagesCount(qint64 n) const { return countText(u"allowedPagesCount", n); }
    QString activeWarrantiesCount(qint64 n) const { return countText(u"activeWarrantiesCount", n); }
    QString paginationFooter(qint64 shown, qint64 total) const;

    // Entries with inserted values.
    QString importValidCount(qint64 n) const { return fill(u"importValidCount", n); }
    QString importInvalidCount(qint64 n) const { return fill(u"importInvalidCount", n); }
    QString importDuplicatesCount(qint64 n) const { return fill(u"importDuplicatesCount", n); }
    QString importNewCount(qint64 n) const { return fill(u"importNewCount", n); }
    QString importLineDuplicate(qint64 line) const { return fill(u"importLineDuplicate", line); }
    QString importLineWillCreate(qint64 line) const { return fill(u"importLineWillCreate", line); }
    QString importRowsButton(qint64 validCount) const
    {
        return fill(u"importRowsButton", validCount);
    }
    QString cancelDocumentWarning(const QString& documentNumber) const
    {
        return fill(u"cancelDocumentWarning", documentNumber);
    }
    QString documentConverted(const QString& newNumber) const
    {
        return fill(u"documentConverted", newNumber);
    }
    QString errorWithDetails(const QString& error) const
    {
        return fill(u"errorWithDetails", error);
    }
    QString loyaltyTierDiscount(const QString& percent) const
    {
        return fill(u"loyaltyTierDiscount", percent);
    }
    // `amountLeft` already without decimals, then a space and the currency symbol.
    QString loyaltyNextTier(const QString& amountLeft, const QString& currencySymbol,
                            const QString& tierName) const;
    QString customerDebtDeleteWarning(const QString& amount) const
    {
        return fill(u"customerDebtDeleteWarning", amount);
    }
    QString couldNotOpenImage(const QString& error) const
    {
        return fill(u"couldNotOpenImage", error);
    }
    QString uploadToServerVia(const QString& protocol) const
    {
        return fill(u"uploadToServerVia", protocol);
    }
    QString downloadFromServerVia(const QString& protocol) const
    {
        return fill(u"downloadFromServerVia", protocol);
    }
    QString lastBackupAt(const QString& time) const { return fill(u"lastBackupAt", time); }
    QString initialSyncProducts(qint64 n) const { return fill(u"initialSyncProducts", n); }
    QString initialSyncOrders(qint64 n) const { return fill(u"initialSyncOrders", n); }
    QString initialSyncCustomers(qint64 n) const { return fill(u"initialSyncCustomers", n); }
    QString quoteValidUntil(const QString& date) const { return fill(u"quoteValidUntil", date); }
    QString printerSystemDefault(const QString& printerName) const
    {
        return fill(u"printerSystemDefault", printerName);
    }
    QString couldNotListPrinters(const QString& error) const
    {
        return fill(u"couldNotListPrinters", error);
    }
    QString confirmRefundOf(const QString& amount) const
    {
        return fill(u"confirmRefundOf", amount);
    }
    QString deleteNamedConfirm(const QString& name) const
    {
        return fill(u"deleteNamedConfirm", name);
    }
    QString deleteBranchConfirm(const QString& name) const
    {
        return fill(u"deleteBranchConfirm", name);
    }
    QString restoredNamed(const QString& name) const { return fill(u"restoredNamed", name); }
    QString savedPrinterUnavailable(const QString& printerName) const
    {
        return fill(u"savedPrinterUnavailable", printerName);
    }
    QString privateServerBackupHelp(const QString& backupName) const
    {
        return fill(u"privateServerBackupHelp", backupName);
    }

    // Every key the catalogue carries, and whether the key is one form of a counted entry
    // (those may be missing in a language that does not use the form).
    static QStringList keys();
    static bool isCountForm(QStringView key);

protected:
    enum class Column { En = 0, Fr = 1, Ar = 2 };
    AppLocalizations(QString name, Column column);

private:
    QString fill(QStringView key, qint64 value) const;
    QString fill(QStringView key, const QString& value) const;
    const QString* find(QStringView key) const;

    Column m_column;
};

class AppLocalizationsAr final : public AppLocalizations
{
public:
    AppLocalizationsAr() : AppLocalizations(QStringLiteral("ar"), Column::Ar) {}
    PluralCategory pluralCategory(qint64 count) const override;
};

class AppLocalizationsEn final : public AppLocalizations
{
public:
    AppLocalizationsEn() : AppLocalizations(QStringLiteral("en"), Column::En) {}
    PluralCategory pluralCategory(qint64 count) const override;
};

class AppLocalizationsFr final : public AppLocalizations
{
public:
    AppLocalizationsFr() : AppLocalizations(QStringLiteral("fr"), Column::Fr) {}
    PluralCategory pluralCategory(qint64 count) const override;
};

// The catalogue of the locale's canonical language code (deprecated codes such as "iw" and
// "in" read as "he" and "id"). Throws UnsupportedLocaleError for anything but ar, en, fr.
// The object lives as long as the program.
const AppLocalizations& lookupAppLocalizations(const QLocale& locale);
const AppLocalizations& lookupAppLocalizations(const QString& localeOrCode);

} // namespace varnek
