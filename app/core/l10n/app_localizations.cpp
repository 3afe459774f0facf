#include "core/l10n/app_localizations.h"

#include "core/l10n/message_catalogue.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <QWidget>

#include <array>

namespace varnek {
namespace {

struct Catalogue
{
    // en, fr, ar; an empty text is a count form the language does not use.
    QHash<QString, std::array<QString, 3>> texts;
    QStringList keys;
};

// Loaded once, on first use, from the program's resources (every .tsv file of :/l10n/, in
// name order); read-only afterwards, so any thread may read it.
const Catalogue& catalogue()
{
    static const Catalogue loaded = [] {
        Catalogue c;
        const QDir folder(QStringLiteral(":/l10n"));
        const QStringList files = folder.entryList({QStringLiteral("*.tsv")}, QDir::Files,
                                                   QDir::Name);
        if (files.isEmpty())
            qWarning("The message catalogue is missing from the program's resources");
        QList<CatalogueEntry> entries;
        for (const QString& name : files) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const ParsedCatalogue parsed = parseCatalogue(name, QString::fromUtf8(file.readAll()),
                                                          entries);
            for (const QString& problem : parsed.problems)
                qWarning("Message catalogue %s", qUtf8Printable(problem));
            entries += parsed.entries;
        }
        for (const CatalogueEntry& e : entries) {
            c.keys.append(e.key);
            c.texts.insert(e.key, e.texts);
        }
        return c;
    }();
    return loaded;
}

const QString kSupportedCodes[] = {QStringLiteral("ar"), QStringLiteral("en"),
                                   QStringLiteral("fr")};

QString canonicalLanguageCode(const QLocale& locale)
{
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return {};
    return QLocale::languageToCode(locale.language());
}

const AppLocalizations* catalogueFor(const QString& code)
{
    static const AppLocalizationsAr ar;
    static const AppLocalizationsEn en;
    static const AppLocalizationsFr fr;
    if (code == QLatin1String("ar"))
        return &ar;
    if (code == QLatin1String("en"))
        return &en;
    if (code == QLatin1String("fr"))
        return &fr;
    return nullptr;
}

} // namespace

UnsupportedLocaleError::UnsupportedLocaleError(const QString& locale)
    : std::invalid_argument(
        QStringLiteral("The message catalogue cannot load the unsupported locale \"%1\"; "
                       "it carries ar, en and fr only.")
            .arg(locale)
            .toStdString())
{}

AppLocalizations::AppLocalizations(QString name, Column column)
    : localeName(std::move(name)), m_column(column)
{}

const QString* AppLocalizations::find(QStringView key) const
{
    const Catalogue& c = catalogue();
    const auto it = c.texts.constFind(key.toString());
    if (it == c.texts.constEnd())
        return nullptr;
    const QString& text = (*it)[static_cast<int>(m_column)];
    return text.isEmpty() ? nullptr : &text;
}

bool AppLocalizations::hasKey(QStringView key) const { return find(key) != nullptr; }

QString AppLocalizations::text(QStringView key) const
{
    if (const QString* found = find(key))
        return *found;
    return key.toString();
}

QString AppLocalizations::countText(QStringView key, qint64 count) const
{
    QString base = key.toString();
    auto form = [&](const char* name) {
        return find(QString(base + QLatin1Char('.') + QLatin1String(name)));
    };
    const QString* chosen = nullptr;
    if (count == 0)
        chosen = form("none");
    if (!chosen && count == 1)
        chosen = form("one");
    if (!chosen && count == 2)
        chosen = form("two");
    if (!chosen) {
        switch (pluralCategory(count)) {
        case PluralCategory::One: {
            // A one form that is a fixed text for a single item ("1 an") fits a count of 1
            // only; one that writes the count ("%1 page") also fits French 0.
            const QString* one = form("one");
            if (one && one->contains(QLatin1String("%1")))
                chosen = one;
            break;
        }
        case PluralCategory::Two:
            chosen = form("two");
            if (!chosen)
                chosen = form("few");
            break;
        case PluralCategory::Zero: chosen = form("zero"); break;
        case PluralCategory::Few: chosen = form("few"); break;
        case PluralCategory::Many: chosen = form("many"); break;
        case PluralCategory::Other: break;
        }
    }
    if (!chosen)
        chosen = form("other");
    if (!chosen)
        return base;
    // Plain decimal, no grouping, whatever the language.
    return QString(*chosen).replace(QLatin1String("%1"), QString::number(count));
}

QString AppLocalizations::supplierInUseCannotDelete(qint64 productCount) const
{
    return supplierInUseCannotDelete(supplierInUseProducts(productCount));
}

QStringList AppLocalizations::keys() { return catalogue().keys; }

bool AppLocalizations::isCountForm(QStringView key) { return isCountFormKey(key.toString()); }

const AppLocalizations* AppLocalizations::of(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    return catalogueFor(canonicalLanguageCode(widget->locale()));
}

bool AppLocalizations::isSupported(const QLocale& locale)
{
    return catalogueFor(canonicalLanguageCode(locale)) != nullptr;
}

PluralCategory AppLocalizationsEn::pluralCategory(qint64 count) const
{
    return count == 1 ? PluralCategory::One : PluralCategory::Other;
}

PluralCategory AppLocalizationsFr::pluralCategory(qint64 count) const
{
    // Whole numbers only: 0 and 1 are "one"; the "many" of millions applies to compact
    // decimal forms, which no entry uses.
    return (count == 0 || count == 1) ? PluralCategory::One : PluralCategory::Other;
}

PluralCategory AppLocalizationsAr::pluralCategory(qint64 count) const
{
    if (count == 0)
        return PluralCategory::Zero;
    if (count == 1)
        return PluralCategory::One;
    if (count == 2)
        return PluralCategory::Two;
    const qint64 rest = count % 100;
    if (rest >= 3 && rest <= 10)
        return PluralCategory::Few;
    if (rest >= 11 && rest <= 99)
        return PluralCategory::Many;
    return PluralCategory::Other;
}

const AppLocalizations& lookupAppLocalizations(const QLocale& locale)
{
    const QString code = canonicalLanguageCode(locale);
    if (const AppLocalizations* found = catalogueFor(code))
        return *found;
    throw UnsupportedLocaleError(locale.name());
}

const AppLocalizations& lookupAppLocalizations(const QString& localeOrCode)
{
    const QString trimmed = localeOrCode.trimmed();
    if (!trimmed.isEmpty()) {
        if (const AppLocalizations* found = catalogueFor(canonicalLanguageCode(QLocale(trimmed))))
            return *found;
    }
    throw UnsupportedLocaleError(localeOrCode);
}

} // namespace varnek
