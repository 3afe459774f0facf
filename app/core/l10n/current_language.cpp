#include "core/l10n/current_language.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/qt_translations.h"

#include <QMutex>

namespace varnek {
namespace {

QMutex g_mutex;
// English until the root view reads the chosen locale (its default when none is stored).
QString g_code = QStringLiteral("en");

} // namespace

QString currentLanguageCode()
{
    QMutexLocker lock(&g_mutex);
    return g_code;
}

void setCurrentLanguageCode(const QString& code)
{
    {
        QMutexLocker lock(&g_mutex);
        g_code = code;
    }
    // Qt's own dialogs and pickers speak the same language as ours.
    if (loadedQtTranslationsCode() != code)
        loadQtTranslations(code);
}

const AppLocalizations& currentLocalizations()
{
    return localizationsForCode(currentLanguageCode());
}

const AppLocalizations& localizationsForCode(const QString& code)
{
    if (code == QLatin1String("ar") || code == QLatin1String("fr"))
        return lookupAppLocalizations(code);
    return lookupAppLocalizations(QStringLiteral("en"));
}

} // namespace varnek
