#pragma once

// The app's named colour vocabulary. Every theme carries one set; a screen asks the set of
// the theme it is drawn in (`vk(widget)`) for its success colour or its second ink instead
// of hard-coding one.

#include <QColor>

class QWidget;

namespace varnek {

struct VkThemeTokens
{
    QColor brand;
    QColor accent;
    QColor brandSoft;
    QColor brandBright;
    QColor violet;
    QColor bg;
    QColor surface;
    QColor surface2;
    QColor surface3;
    QColor border;
    QColor borderStrong;
    QColor ink;
    QColor ink2;
    QColor ink3;
    QColor muted;
    QColor faint;
    QColor success;
    QColor successSoft;
    QColor warning;
    QColor warningSoft;
    QColor danger;
    QColor dangerSoft;
    QColor info;
    QColor infoSoft;

    static constexpr QRgb kDefaultLightBrand = 0xFF1E45E0;
    static constexpr QRgb kDefaultDarkBrand = 0xFF5B82FF;

    static VkThemeTokens light(QColor brand = QColor::fromRgba(kDefaultLightBrand));
    static VkThemeTokens dark(QColor brand = QColor::fromRgba(kDefaultDarkBrand));
    // The violet sets of the point-of-sale pages: fixed, whatever the brand colour.
    static VkThemeTokens posLight();
    static VkThemeTokens posDark();

    // Field by field, alpha included; t = 0 gives this set, t = 1 the other.
    VkThemeTokens lerp(const VkThemeTokens& other, double t) const;

    bool operator==(const VkThemeTokens&) const = default;
};

// Source-over blend of `colour` at `opacity` onto an opaque background, each channel rounded.
QColor blendOver(QColor colour, double opacity, QColor background);

// The token set in force for `widget`: the one installed on the nearest widget up its
// parent chain (a theme scope, such as the point-of-sale pages), else the application's;
// when none was installed anywhere, the default light or dark set by the application
// palette's brightness. Never null; a null widget reads the application's set.
VkThemeTokens vk(const QWidget* widget);

// Installs a token set for a widget and its descendants (a theme scope).
void setThemeTokens(QWidget* scope, const VkThemeTokens& tokens);
// Installs the application's token set (the root view, at every build of its themes).
void setApplicationThemeTokens(const VkThemeTokens& tokens);
// Whether the set in force for `widget` is a dark one.
bool isDarkTheme(const QWidget* widget);
void setApplicationDark(bool dark);
void setThemeDark(QWidget* scope, bool dark);

// ---- login strip ----
// Ink on the login screen's brand gradient, which stays deep in the light and the dark
// theme alike: white at `opacity` (0 to 1) for texts, lines and washes over it.
QColor onBrandInk(double opacity);

} // namespace varnek
