#pragma once

// The single source of the app's look: the light, dark and point-of-sale themes, the colour
// every screen asks for at the current brightness, and the shadows, glows and durations
// that obey the fast performance mode.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QPointF>
#include <QString>

#include <chrono>

#include "core/theme/vk_theme_tokens.h"

class QApplication;
class QPainter;
class QRectF;
class QWidget;

namespace varnek {

// One box shadow (spread 0, normal blur): colour with its opacity, blur radius, offset.
struct BoxShadow
{
    QColor color;
    double blur = 0;
    QPointF offset;

    bool operator==(const BoxShadow&) const = default;
};

// A built theme: what the application (or a scope) installs to take on this look.
struct ThemeData
{
    bool dark = false;
    QString languageCode;
    QColor brand; // the primary colour (lifted for dark)
    VkThemeTokens tokens;
    QPalette palette;
    QString styleSheet; // the component styles
    QFont font;
};

// Hue in degrees [0, 360), saturation and lightness in [0, 1], computed in full precision.
struct Hsl
{
    double hue = 0;
    double saturation = 0;
    double lightness = 0;
};
Hsl toHsl(const QColor& colour);
QColor fromHsl(const Hsl& hsl, int alpha = 255);

// The fifteen text styles of the theme, large to small within each group.
enum class TextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

class AppTheme
{
public:
    AppTheme() = delete;

    // Process-wide switches, rewritten by the root view at every build from the fast
    // performance mode (both are its negation). Shadows and glows need effects; motion
    // (animations, press ripples, page fades) needs both.
    static bool motionEnabled();
    static bool effectsEnabled();
    static void setMotionEnabled(bool enabled);
    static void setEffectsEnabled(bool enabled);

    // The given duration while motion and effects are on, else zero.
    static std::chrono::milliseconds animDuration(std::chrono::milliseconds duration);

    // The part of a route's transition time over which a new page fades in (ease-out):
    // 0.35, or 0.12 while motion or effects are off. The outgoing page is not animated.
    static double pageFadeFraction();

    static ThemeData lightTheme(const QString& languageCode, const QColor& brand);
    static ThemeData darkTheme(const QString& languageCode, const QColor& brand);
    // Installs palette, style sheet, font and tokens for the whole application.
    static void applyTheme(QApplication& app, const ThemeData& theme);
    // Gives `page` and its subtree the violet point-of-sale look at the brightness in
    // force for it; buttons keep the user's brand colour.
    static void posPreservedTheme(QWidget* page);

    // The lifted brand of the dark theme: lightness 0.55 below 0.32, else +0.05 up to
    // 0.85; saturation +0.05 up to 1; hue unchanged.
    static QColor _liftForDark(const QColor& colour);
    static Hsl _liftForDark(const Hsl& hsl);

    // Loads the program's fonts once; later calls do nothing.
    static void ensureFontsLoaded();
    // Cairo (Arabic glyphs) then Inter for Latin, then Noto Sans Arabic for "ar"; Inter
    // otherwise.
    static QFont uiFont(const QString& languageCode);
    // The stock 2021 type scale in the UI font of the language, with the theme's tighter
    // display and headline spacing and bolder titles.
    static QFont textFont(TextRole role, const QString& languageCode);
    // The font the style sheet gives a tab's label, in the family of `base`.
    static QFont tabLabelFont(const QFont& base, bool selected);

    static QColor bgOf(const QWidget* widget);
    static QColor surfaceOf(const QWidget* widget);
    static QColor surface2Of(const QWidget* widget);
    static QColor surface3Of(const QWidget* widget);
    static QColor borderOf(const QWidget* widget);
    static QColor inkOf(const QWidget* widget);
    static QColor ink2Of(const QWidget* widget);
    static QColor ink3Of(const QWidget* widget);
    static QColor mutedOf(const QWidget* widget);
    static QColor brandBlueSoftOf(const QWidget* widget);

    // Empty while effects are off.
    static QList<BoxShadow> cardShadow();
    static QList<BoxShadow> cardShadowOf(const QWidget* widget);
    static QList<BoxShadow> brandGlow(double opacity);
};

// Paints `shadows` (outermost first) of a rounded box at `box` with corner `radius`.
void paintBoxShadows(QPainter& painter, const QRectF& box, double radius,
                     const QList<BoxShadow>& shadows);
// How far the shadows reach outside a box, per side: for reserving room around it.
struct ShadowExtent
{
    double left = 0, top = 0, right = 0, bottom = 0;
};
ShadowExtent shadowExtent(const QList<BoxShadow>& shadows);

} // namespace varnek
