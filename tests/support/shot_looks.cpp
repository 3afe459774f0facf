#include "support/shot_looks.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QStringList>

#include "core/l10n/current_language.h"
#include "core/theme/app_theme.h"

namespace varnek::testing {

bool forEachShotLook(const QStringList& languages,
                     const std::function<void(const QString& folder, const QString& tone,
                                              const QString& language)>& shoot)
{
    const QString folder = qEnvironmentVariable("VARNEK_SHOTS_DIR");
    if (folder.isEmpty())
        return false;
    QDir().mkpath(folder);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QPalette palette = QApplication::palette();
    const QString language = currentLanguageCode();
    const QColor brand = QColor::fromRgba(0xFF1E45E0);
    for (const bool dark : {false, true}) {
        for (const QString& code : languages) {
            AppTheme::applyTheme(*app, dark ? AppTheme::darkTheme(code, brand)
                                            : AppTheme::lightTheme(code, brand));
            setCurrentLanguageCode(code);
            shoot(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"), code);
        }
    }
    app->setStyleSheet(QString());
    QApplication::setPalette(palette);
    setCurrentLanguageCode(language);
    return true;
}

} // namespace varnek::testing
