#include "core/theme/app_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/theme/sign_in_roles.h"
#include "core/theme/token_roles.h"

namespace varnek {
namespace {

// A tab's label: its size and its weights, unselected and selected.
constexpr int kTabLabelPx = 14;
constexpr int kTabLabelWeight = 500;
constexpr int kSelectedTabLabelWeight = 700;

std::atomic<bool> g_motionEnabled{true};
std::atomic<bool> g_effectsEnabled{true};

QColor argb(QRgb value) { return QColor::fromRgba(value); }

QColor withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

QString css(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// The colours that differ between the two built-in themes; everything else in the style
// sheet is shared.
struct Look
{
    bool dark;
    QColor brand, bg, surface, fill, border, borderStrong, titleInk, bodyInk, labelInk, mutedInk,
        hintInk, error;
    QColor snackBg, railBg, railIndicator, railSelected, railUnselected, cardBorder, chipSelected;
    QColor onColour, shade;
};

Look lookFor(bool dark, const QColor& brand)
{
    if (!dark) {
        const VkThemeTokens t = VkThemeTokens::light(brand);
        // The light theme's rail and snack bar are dark: the dark page and the navy ink.
        return {false,
                brand,
                t.bg,
                t.surface,
                t.surface2,
                t.border,
                t.borderStrong,
                t.ink,
                t.ink2,
                t.ink3,
                t.muted,
                t.faint,
                t.danger,
                t.ink,
                VkThemeTokens::dark().bg,
                withOpacity(brand, 0.2),
                t.railInk,
                withOpacity(t.railInk, 0.55),
                t.border,
                t.chipBrand,
                t.onColour,
                t.shade};
    }
    // The dark theme brings no outlined/text button, chip, tab or check-box styles of its
    // own; the values here are what the scheme's defaults give those widgets. Its muted and
    // hint inks sit one step lighter than the tokens of the same names.
    const VkThemeTokens t = VkThemeTokens::dark(brand);
    return {true,
            brand,
            t.bg,
            t.surface,
            t.surface2,
            t.border,
            t.borderStrong,
            t.ink,
            t.ink2,
            t.ink3,
            t.ink3,
            t.muted,
            t.danger,
            t.surface2,
            t.surface,
            withOpacity(brand, 0.18),
            brand,
            withOpacity(t.ink3, 0.7),
            withOpacity(t.border, 0.5),
            t.brandSoft,
            t.onColour,
            t.shade};
}

QPalette paletteFor(const Look& l)
{
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, l.bg);
        p.setColor(group, QPalette::WindowText, l.titleInk);
        p.setColor(group, QPalette::Base, l.fill);
        p.setColor(group, QPalette::AlternateBase, l.surface);
        p.setColor(group, QPalette::Text, l.titleInk);
        p.setColor(group, QPalette::PlaceholderText, l.hintInk);
        p.setColor(group, QPalette::Button, l.surface);
        p.setColor(group, QPalette::ButtonText, l.bodyInk);
        p.setColor(group, QPalette::BrightText, l.onColour);
        p.setColor(group, QPalette::Highlight, l.brand);
        p.setColor(group, QPalette::HighlightedText, l.onColour);
        p.setColor(group, QPalette::Link, l.brand);
        p.setColor(group, QPalette::ToolTipBase, l.snackBg);
        p.setColor(group, QPalette::ToolTipText, l.onColour);
        p.setColor(group, QPalette::Light, l.surface);
        p.setColor(group, QPalette::Midlight, l.fill);
        p.setColor(group, QPalette::Mid, l.border);
        p.setColor(group, QPalette::Dark, l.borderStrong);
        p.setColor(group, QPalette::Shadow, l.shade);
    }
    const QColor disabledInk = withOpacity(l.titleInk, 0.38);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledInk);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledInk);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledInk);
    return p;
}

QString styleSheetFor(const Look& l)
{
    const QString brand = css(l.brand);
    QString s;
    // App bar and tool bars: flat surface, title ink, no shadow.
    s += QStringLiteral("QToolBar, QWidget[appBar=\"true\"] { background: %1; color: %2; border: "
                        "none; spacing: 8px; }\n"
                        "QToolBar QToolButton { color: %3; icon-size: 22px; }\n"
                        "QLabel[appBarTitle=\"true\"] { color: %2; font-size: 22px; font-weight: "
                        "700; letter-spacing: -0.3px; }\n")
             .arg(css(l.surface), css(l.titleInk), css(l.bodyInk));
    // Cards: a QFrame with the property card=true.
    s += QStringLiteral("QFrame[card=\"true\"] { background: %1; border: 1px solid %2; "
                        "border-radius: 20px; }\n")
             .arg(css(l.surface), css(l.cardBorder));
    // Buttons: filled by default, outlined and text variants by the property variant.
    s += QStringLiteral(
             "QPushButton { background: %1; color: white; border: none; border-radius: 14px; "
             "padding: 14px 22px; font-weight: 700; letter-spacing: %2px; }\n"
             "QPushButton:disabled { background: %3; color: %4; }\n"
             "QPushButton[variant=\"outlined\"] { background: transparent; color: %1; border: 1px "
             "solid %5; padding: 12px 20px; font-weight: 600; letter-spacing: 0px; }\n"
             "QPushButton[variant=\"text\"] { background: transparent; color: %1; border: none; "
             "border-radius: 10px; padding: 8px 14px; font-weight: 600; letter-spacing: 0px; }\n")
             .arg(brand, l.dark ? QStringLiteral("0") : QStringLiteral("0.1"),
                  css(withOpacity(l.titleInk, 0.12)), css(withOpacity(l.titleInk, 0.38)),
                  css(withOpacity(l.brand, 0.4)));
    // Inputs: filled, radius 14, 1 px border when enabled, 2 px brand when focused.
    s += QStringLiteral(
             "QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox { "
             "background: %1; color: %2; border: 1px solid %3; border-radius: 14px; padding: 13px; "
             "font-size: 14px; selection-background-color: %4; }\n"
             "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, "
             "QSpinBox:focus, QDoubleSpinBox:focus { border: 2px solid %4; padding: 12px; }\n"
             "QComboBox::drop-down { border: none; width: 28px; }\n"
             "QComboBox::down-arrow { image: url(:/theme/drop_down_%6.png); width: 12px; "
             "height: 12px; }\n"
             "QLabel[fieldLabel=\"true\"] { color: %5; font-size: 13px; }\n")
             .arg(css(l.fill), css(l.titleInk), css(l.border), brand, css(l.labelInk),
                  l.dark ? QStringLiteral("dark") : QStringLiteral("light"));
    if (!l.dark) {
        s += QStringLiteral("QLineEdit[error=\"true\"], QTextEdit[error=\"true\"], "
                            "QComboBox[error=\"true\"] { border: 1.5px solid %1; }\n"
                            "QLineEdit[error=\"true\"]:focus, QTextEdit[error=\"true\"]:focus, "
                            "QComboBox[error=\"true\"]:focus { border: 2px solid %1; }\n")
                 .arg(css(l.error));
    }
    // Navigation rail: dark in both themes.
    s += QStringLiteral("QListView[navRail=\"true\"] { background: %1; border: none; color: %2; "
                        "font-size: 13px; font-weight: 500; outline: none; }\n"
                        "QListView[navRail=\"true\"]::item { border-radius: 14px; padding: 8px; }\n"
                        "QListView[navRail=\"true\"]::item:selected { background: %3; color: %4; "
                        "font-weight: 700; }\n")
             .arg(css(l.railBg), css(l.railUnselected), css(l.railIndicator), css(l.railSelected));
    // Tabs: 3 px brand underline as wide as the label, divider under the bar.
    s +=
        QStringLiteral(
            "QTabWidget::pane { border: none; border-top: 1px solid %1; }\n"
            "QTabBar::tab { background: transparent; color: %2; font-size: %4px; font-weight: %5; "
            "padding: 10px 16px; border: none; border-bottom: 3px solid transparent; }\n"
            "QTabBar::tab:selected { color: %3; font-weight: %6; border-bottom: 3px solid %3; }\n")
            .arg(css(l.border), css(l.mutedInk), brand)
            .arg(kTabLabelPx)
            .arg(kTabLabelWeight)
            .arg(kSelectedTabLabelWeight);
    // Chips: a checkable button with chip=true.
    s +=
        QStringLiteral(
            "QPushButton[chip=\"true\"] { background: %1; color: %2; border: none; border-radius: "
            "10px; padding: 4px 12px; font-size: 12px; font-weight: 600; letter-spacing: 0px; }\n"
            "QPushButton[chip=\"true\"]:checked { background: %3; color: %4; font-weight: 700; }\n")
            .arg(css(l.fill), css(l.bodyInk), css(l.chipSelected), brand);
    // Scroll bars: a slim rounded handle on no track, no arrow buttons.
    s += QStringLiteral(
             "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
             "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n"
             "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: "
             "32px; }\n"
             "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: "
             "32px; }\n"
             "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %2; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; "
             "background: none; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
             .arg(css(l.borderStrong), css(l.mutedInk));
    // Dialogs and sheets.
    s += QStringLiteral(
             "QDialog { background: %1; border-radius: 26px; }\n"
             "QLabel[dialogTitle=\"true\"] { color: %2; font-size: 22px; font-weight: 700; }\n")
             .arg(css(l.surface), css(l.titleInk));
    // Check boxes (and switches, drawn as check boxes with switch=true).
    s += QStringLiteral("QCheckBox { color: %1; spacing: 8px; }\n"
                        "QCheckBox::indicator { width: 18px; height: 18px; border-radius: 4px; "
                        "border: 1.5px solid %2; background: transparent; }\n"
                        "QCheckBox::indicator:checked { background: %3; border-color: %3; }\n"
                        "QCheckBox[switch=\"true\"]::indicator { width: 40px; height: 22px; "
                        "border-radius: 11px; border: none; background: %4; }\n"
                        "QCheckBox[switch=\"true\"]::indicator:checked { background: %3; }\n")
             .arg(css(l.titleInk), css(l.borderStrong), brand, css(l.border));
    // Progress bars.
    s += QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; "
                        "max-height: 4px; text-align: center; color: transparent; }\n"
                        "QProgressBar::chunk { background: %2; border-radius: 2px; }\n")
             .arg(css(l.border), brand);
    // Snack bar: floating, 360 wide, radius 14, white text 12/500.
    s += QStringLiteral("QLabel[snackBar=\"true\"] { background: %1; color: white; font-size: "
                        "12px; font-weight: 500; border-radius: 14px; padding: 14px 16px; "
                        "min-width: 328px; max-width: 328px; }\n")
             .arg(css(l.snackBg));
    // Dividers: a line frame with divider=true.
    s += QStringLiteral("QFrame[divider=\"true\"] { background: %1; border: none; min-height: 1px; "
                        "max-height: 1px; }\n")
             .arg(css(l.border));
    // Lists.
    s += QStringLiteral("QListView { background: %1; color: %2; border: none; }\n")
             .arg(css(l.surface), css(l.titleInk));
    return s;
}

ThemeData buildTheme(const QString& languageCode, const QColor& brand, bool dark)
{
    const Look look = lookFor(dark, brand);
    ThemeData theme;
    theme.dark = dark;
    theme.languageCode = languageCode;
    theme.brand = brand;
    theme.tokens = dark ? VkThemeTokens::dark(brand) : VkThemeTokens::light(brand);
    theme.palette = paletteFor(look);
    theme.styleSheet = styleSheetFor(look) + tokenRoleStyleSheet(theme.tokens)
                       + signInStyleSheet(theme.tokens);
    theme.font = AppTheme::uiFont(languageCode);
    return theme;
}

// Three box blurs approximate the Gaussian a blur radius stands for.
void boxBlur(QImage& image, int radius)
{
    if (radius <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(static_cast<size_t>(std::max(w, h)) * 4);
    const auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            const auto at = [&](int i) -> QRgb* {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(o)) + i
                                  : reinterpret_cast<QRgb*>(image.scanLine(i)) + o;
            };
            for (int i = 0; i < inner; ++i) {
                const QRgb px = *at(i);
                line[i * 4] = qAlpha(px);
                line[i * 4 + 1] = qRed(px);
                line[i * 4 + 2] = qGreen(px);
                line[i * 4 + 3] = qBlue(px);
            }
            int sum[4] = {0, 0, 0, 0};
            const int window = radius * 2 + 1;
            for (int i = -radius; i <= radius; ++i) {
                if (i >= 0 && i < inner)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += line[i * 4 + c];
            }
            for (int i = 0; i < inner; ++i) {
                *at(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
                const int leaving = i - radius;
                const int entering = i + radius + 1;
                for (int c = 0; c < 4; ++c) {
                    if (leaving >= 0)
                        sum[c] -= line[leaving * 4 + c];
                    if (entering < inner)
                        sum[c] += line[entering * 4 + c];
                }
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

double sigmaOf(double blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

} // namespace

Hsl toHsl(const QColor& colour)
{
    const double r = colour.redF(), g = colour.greenF(), b = colour.blueF();
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double delta = mx - mn;
    Hsl hsl;
    hsl.lightness = (mx + mn) / 2.0;
    if (delta == 0)
        return hsl;
    if (mx == r)
        hsl.hue = 60.0 * std::fmod((g - b) / delta, 6.0);
    else if (mx == g)
        hsl.hue = 60.0 * ((b - r) / delta + 2.0);
    else
        hsl.hue = 60.0 * ((r - g) / delta + 4.0);
    if (hsl.hue < 0)
        hsl.hue += 360.0;
    hsl.saturation = std::clamp(delta / (1.0 - std::abs(2.0 * hsl.lightness - 1.0)), 0.0, 1.0);
    return hsl;
}

QColor fromHsl(const Hsl& hsl, int alpha)
{
    const double chroma = (1.0 - std::abs(2.0 * hsl.lightness - 1.0)) * hsl.saturation;
    const double h = hsl.hue / 60.0;
    const double x = chroma * (1.0 - std::abs(std::fmod(h, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    if (h < 1) {
        r = chroma;
        g = x;
    } else if (h < 2) {
        r = x;
        g = chroma;
    } else if (h < 3) {
        g = chroma;
        b = x;
    } else if (h < 4) {
        g = x;
        b = chroma;
    } else if (h < 5) {
        r = x;
        b = chroma;
    } else {
        r = chroma;
        b = x;
    }
    const double m = hsl.lightness - chroma / 2.0;
    const auto channel = [m](double v) {
        return std::clamp(static_cast<int>(std::lround((v + m) * 255.0)), 0, 255);
    };
    return QColor(channel(r), channel(g), channel(b), alpha);
}

bool AppTheme::motionEnabled() { return g_motionEnabled.load(std::memory_order_relaxed); }

bool AppTheme::effectsEnabled() { return g_effectsEnabled.load(std::memory_order_relaxed); }

void AppTheme::setMotionEnabled(bool enabled)
{
    g_motionEnabled.store(enabled, std::memory_order_relaxed);
}

void AppTheme::setEffectsEnabled(bool enabled)
{
    g_effectsEnabled.store(enabled, std::memory_order_relaxed);
}

std::chrono::milliseconds AppTheme::animDuration(std::chrono::milliseconds duration)
{
    return motionEnabled() && effectsEnabled() ? duration : std::chrono::milliseconds{0};
}

double AppTheme::pageFadeFraction() { return motionEnabled() && effectsEnabled() ? 0.35 : 0.12; }

ThemeData AppTheme::lightTheme(const QString& languageCode, const QColor& brand)
{
    return buildTheme(languageCode, brand, false);
}

ThemeData AppTheme::darkTheme(const QString& languageCode, const QColor& brand)
{
    return buildTheme(languageCode, _liftForDark(brand), true);
}

void AppTheme::applyTheme(QApplication& app, const ThemeData& theme)
{
    // Tokens first: a widget rebuilding its colours on the palette or sheet change that
    // follows reads the new ones.
    setApplicationThemeTokens(theme.tokens);
    setApplicationDark(theme.dark);
    QApplication::setPalette(theme.palette);
    QApplication::setFont(theme.font);
    app.setStyleSheet(theme.styleSheet);
}

void AppTheme::posPreservedTheme(QWidget* page)
{
    const bool dark = isDarkTheme(page);
    setThemeTokens(page, dark ? VkThemeTokens::posDark() : VkThemeTokens::posLight());
    setThemeDark(page, dark);
    QPalette palette = page->palette();
    const QColor primary = argb(dark ? 0xFFA28DF6 : 0xFF7E64E8);
    const QColor surface = argb(dark ? 0xFF111726 : 0xFFFFFFFF);
    const QColor fill = argb(dark ? 0xFF1A1F2E : 0xFFF8F6FA);
    const QColor outline = argb(dark ? 0xFF1F2937 : 0xFFE2E8F0);
    const QColor canvas = argb(dark ? 0xFF0A0E1A : 0xFFEFEBF5);
    palette.setColor(QPalette::Window, canvas);
    palette.setColor(QPalette::Base, fill);
    palette.setColor(QPalette::AlternateBase, surface);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::Mid, outline);
    page->setPalette(palette);
    page->setAutoFillBackground(true);
    // Only the surfaces change here: buttons and other styles stay those of the app's theme.
    QString sheet = QStringLiteral("QFrame[card=\"true\"] { background: %1; %2 }\n"
                                   "QLineEdit, QTextEdit, QPlainTextEdit, QComboBox { background: "
                                   "%3; border-color: %4; }\n"
                                   "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, "
                                   "QComboBox:focus { border-color: %5; }\n")
                        .arg(css(surface),
                             dark ? QString()
                                  : QStringLiteral("border: none; border-radius: 26px;"),
                             css(fill), css(outline), css(vk(nullptr).brand));
    page->setStyleSheet(sheet);
}

Hsl AppTheme::_liftForDark(const Hsl& hsl)
{
    Hsl lifted = hsl;
    lifted.lightness = hsl.lightness < 0.32 ? 0.55 : std::clamp(hsl.lightness + 0.05, 0.0, 0.85);
    lifted.saturation = std::clamp(hsl.saturation + 0.05, 0.0, 1.0);
    return lifted;
}

QColor AppTheme::_liftForDark(const QColor& colour)
{
    return fromHsl(_liftForDark(toHsl(colour)), colour.alpha());
}

void AppTheme::ensureFontsLoaded()
{
    static const bool loaded = [] {
        const char* files[] = {"Cairo-Regular.woff",         "Cairo-Bold.woff",
                               "Inter-Regular.otf",          "Inter-Medium.otf",
                               "Inter-SemiBold.otf",         "Inter-Bold.otf",
                               "Inter-ExtraBold.otf",        "Inter-Black.otf",
                               "NotoSansArabic-Regular.ttf", "NotoSansArabic-Bold.ttf"};
        for (const char* file : files)
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(file));
        return true;
    }();
    (void)loaded;
}

QFont AppTheme::uiFont(const QString& languageCode)
{
    ensureFontsLoaded();
    QFont font;
    if (languageCode == QLatin1String("ar"))
        font.setFamilies(
            {QStringLiteral("Cairo"), QStringLiteral("Inter"), QStringLiteral("Noto Sans Arabic")});
    else
        font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Noto Sans Arabic")});
    font.setPixelSize(14);
    return font;
}

QFont AppTheme::textFont(TextRole role, const QString& languageCode)
{
    struct Style
    {
        int size;
        QFont::Weight weight;
        double spacing;
    };
    // Size, weight and letter spacing; the display, headline and title rows already carry
    // the theme's own adjustments.
    static constexpr Style kStyles[] = {
        {57, QFont::Normal, -0.5}, {45, QFont::Normal, -0.4},   {36, QFont::Normal, -0.3},
        {32, QFont::Normal, -0.3}, {28, QFont::Normal, -0.2},   {24, QFont::Normal, -0.1},
        {22, QFont::Bold, -0.1},   {16, QFont::DemiBold, 0.15}, {14, QFont::DemiBold, 0.1},
        {16, QFont::Normal, 0.5},  {14, QFont::Normal, 0.25},   {12, QFont::Normal, 0.4},
        {14, QFont::Medium, 0.1},  {12, QFont::Medium, 0.5},    {11, QFont::Medium, 0.5},
    };
    const Style& style = kStyles[static_cast<int>(role)];
    QFont font = uiFont(languageCode);
    font.setPixelSize(style.size);
    font.setWeight(style.weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.spacing);
    return font;
}

// Light, the tokens of the light set. Dark, past the page, the card and the border, the
// slate shades of the point-of-sale pages.
#define VARNEK_ACCESSOR(name, token, dark)                                                         \
    QColor AppTheme::name(const QWidget* widget)                                                   \
    {                                                                                              \
        return isDarkTheme(widget) ? (dark) : VkThemeTokens::light().token;                        \
    }

VARNEK_ACCESSOR(bgOf, bg, VkThemeTokens::dark().bg)
VARNEK_ACCESSOR(surfaceOf, surface, VkThemeTokens::dark().surface)
VARNEK_ACCESSOR(surface2Of, surface2, VkThemeTokens::posDark().surface2)
VARNEK_ACCESSOR(surface3Of, surface3, argb(0xFF161B28))
VARNEK_ACCESSOR(borderOf, border, VkThemeTokens::dark().border)
VARNEK_ACCESSOR(inkOf, ink, VkThemeTokens::posDark().ink)
VARNEK_ACCESSOR(ink2Of, ink2, VkThemeTokens::posDark().ink2)
VARNEK_ACCESSOR(ink3Of, ink3, VkThemeTokens::posDark().ink3)
VARNEK_ACCESSOR(mutedOf, muted, VkThemeTokens::posDark().muted)
VARNEK_ACCESSOR(brandBlueSoftOf, chipBrand, argb(0xFF1E2A4F))

#undef VARNEK_ACCESSOR

QList<BoxShadow> AppTheme::cardShadow()
{
    if (!effectsEnabled())
        return {};
    const QColor base = VkThemeTokens::light().cardShade;
    return {{withOpacity(base, 0.06), 8, {0, 2}}, {withOpacity(base, 0.045), 18, {0, 8}}};
}

QList<BoxShadow> AppTheme::cardShadowOf(const QWidget* widget)
{
    if (!effectsEnabled())
        return {};
    if (!isDarkTheme(widget))
        return cardShadow();
    const QColor base = VkThemeTokens::dark().cardShade;
    return {{withOpacity(base, 0.45), 20, {0, 10}}, {withOpacity(base, 0.2), 6, {0, 2}}};
}

QList<BoxShadow> AppTheme::brandGlow(double opacity)
{
    if (!effectsEnabled())
        return {};
    return {{withOpacity(argb(VkThemeTokens::kDefaultLightBrand), opacity), 18, {0, 6}}};
}

ShadowExtent shadowExtent(const QList<BoxShadow>& shadows)
{
    ShadowExtent e;
    for (const BoxShadow& s : shadows) {
        const double reach = std::ceil(sigmaOf(s.blur) * 2.5);
        e.left = std::max(e.left, reach - s.offset.x());
        e.right = std::max(e.right, reach + s.offset.x());
        e.top = std::max(e.top, reach - s.offset.y());
        e.bottom = std::max(e.bottom, reach + s.offset.y());
    }
    return e;
}

void paintBoxShadows(QPainter& painter, const QRectF& box, double radius,
                     const QList<BoxShadow>& shadows)
{
    for (const BoxShadow& s : shadows) {
        const double sigma = sigmaOf(s.blur);
        const int pad = static_cast<int>(std::ceil(sigma * 3));
        const QRectF shape = box.translated(s.offset);
        const QRect area = shape.adjusted(-pad, -pad, pad, pad).toAlignedRect();
        if (area.isEmpty())
            continue;
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(s.color);
            p.drawRoundedRect(shape.translated(-area.topLeft()), radius, radius);
        }
        boxBlur(image, static_cast<int>(std::lround(sigma)));
        painter.drawImage(area.topLeft(), image);
    }
}

QFont AppTheme::tabLabelFont(const QFont& base, bool selected)
{
    QFont font = base;
    font.setPixelSize(kTabLabelPx);
    font.setWeight(QFont::Weight(selected ? kSelectedTabLabelWeight : kTabLabelWeight));
    return font;
}

} // namespace varnek
