#pragma once

#include <QApplication>
#include <QPalette>

#include "core/theme/app_theme.h"

namespace varnek::testing {

// Installs the app's light or dark theme in the default brand, as the root view does when
// the user switches; the application's palette and sheet come back when it goes.
class AppThemeSwitch
{
public:
    AppThemeSwitch() : m_palette(QApplication::palette()) {}
    ~AppThemeSwitch()
    {
        to(false);
        qApp->setStyleSheet(QString());
        QApplication::setPalette(m_palette);
    }
    AppThemeSwitch(const AppThemeSwitch&) = delete;
    AppThemeSwitch& operator=(const AppThemeSwitch&) = delete;

    // The theme now in force.
    ThemeData to(bool dark)
    {
        const QColor brand = QColor::fromRgba(VkThemeTokens::kDefaultLightBrand);
        ThemeData theme = dark ? AppTheme::darkTheme(QStringLiteral("en"), brand)
                               : AppTheme::lightTheme(QStringLiteral("en"), brand);
        AppTheme::applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()), theme);
        return theme;
    }

private:
    QPalette m_palette;
};

} // namespace varnek::testing
