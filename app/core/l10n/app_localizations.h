#pragma once

// The message catalogue, one object per language ("ar", "en", "fr"). Pages take it from the
// widget they draw in; document builders take it by language code, so that a document can
// print in a language other than the screen's; texts not tied to a widget take the process's
// language (currentLocalizations()). The texts are data (the catalogue resources, loaded
// once); lookup is a hash read. Each entry's accessor (`employeesTitle()`) is generated from
// the catalogue into CatalogueTexts.

#include "core/l10n/catalogue_texts.h"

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

class AppLocalizations : public CatalogueTexts
{
public:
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

    // A count of products ("1 product uses") inside "Cannot delete — %1 this supplier".
    using CatalogueTexts::supplierInUseCannotDelete;
    QString supplierInUseCannotDelete(qint64 productCount) const;

    // Every key the catalogue carries, and whether the key is one form of a counted entry
    // (those may be missing in a language that does not use the form).
    static QStringList keys();
    static bool isCountForm(QStringView key);

protected:
    enum class Column { En = 0, Fr = 1, Ar = 2 };
    AppLocalizations(QString name, Column column);

    QString entryText(QStringView key) const override { return text(key); }
    QString countedEntryText(QStringView key, qint64 count) const override
    {
        return countText(key, count);
    }

private:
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
