#include "core/theme/vk_theme_tokens.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

Q_DECLARE_METATYPE(varnek::VkThemeTokens)

namespace varnek {
namespace {

constexpr const char* kTokensProperty = "varnekThemeTokens";
constexpr const char* kDarkProperty = "varnekThemeDark";

QColor argb(QRgb value) { return QColor::fromRgba(value); }

int lerpChannel(int a, int b, double t)
{
    return std::clamp(static_cast<int>(std::lround(a + (b - a) * t)), 0, 255);
}

QColor lerpColour(const QColor& a, const QColor& b, double t)
{
    return QColor(lerpChannel(a.red(), b.red(), t), lerpChannel(a.green(), b.green(), t),
                  lerpChannel(a.blue(), b.blue(), t), lerpChannel(a.alpha(), b.alpha(), t));
}

std::optional<VkThemeTokens>& applicationTokens()
{
    static std::optional<VkThemeTokens> tokens;
    return tokens;
}

std::optional<bool>& applicationDark()
{
    static std::optional<bool> dark;
    return dark;
}

bool paletteIsDark()
{
    if (!qApp)
        return false;
    return QApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace

QColor blendOver(QColor colour, double opacity, QColor background)
{
    const auto channel = [opacity](int source, int target) {
        return std::clamp(
            static_cast<int>(std::lround(source * opacity + target * (1.0 - opacity))), 0, 255);
    };
    return QColor(channel(colour.red(), background.red()),
                  channel(colour.green(), background.green()),
                  channel(colour.blue(), background.blue()));
}

VkThemeTokens VkThemeTokens::light(QColor brand)
{
    VkThemeTokens t;
    t.brand = brand;
    t.accent = argb(0xFFFF6B1A);
    t.brandSoft = blendOver(brand, 0.08, Qt::white);
    t.brandBright = argb(0xFF5B82FF);
    t.violet = argb(0xFF7C3AED);
    t.bg = argb(0xFFF2EEE8);
    t.surface = argb(0xFFFDFBF8);
    t.surface2 = argb(0xFFEAE4DB);
    t.surface3 = argb(0xFFE1D9CE);
    t.border = argb(0xFFE1D9CE);
    t.borderStrong = argb(0xFFCEC4B6);
    t.ink = argb(0xFF14204F);
    t.ink2 = argb(0xFF16130F);
    t.ink3 = argb(0xFF4A443C);
    t.muted = argb(0xFF857C71);
    t.faint = argb(0xFFA39A8F);
    t.success = argb(0xFF18A06A);
    t.successSoft = argb(0xFFE6F7F0);
    t.warning = argb(0xFFD97706);
    t.warningSoft = argb(0xFFFEF3C7);
    t.danger = argb(0xFFC2362F);
    t.dangerSoft = argb(0xFFFDECEC);
    t.info = t.brand;
    t.infoSoft = t.brandSoft;
    return t;
}

VkThemeTokens VkThemeTokens::dark(QColor brand)
{
    VkThemeTokens t;
    t.brand = brand;
    t.accent = argb(0xFFFF6B1A);
    t.brandSoft = blendOver(brand, 0.18, argb(0xFF191613));
    t.brandBright = argb(0xFF5B82FF);
    t.violet = argb(0xFFA78BFA);
    t.bg = argb(0xFF12100E);
    t.surface = argb(0xFF191613);
    t.surface2 = argb(0xFF211D19);
    t.surface3 = argb(0xFF2A2520);
    t.border = argb(0xFF2E2924);
    t.borderStrong = argb(0xFF3E3831);
    t.ink = argb(0xFFF5F1EB);
    t.ink2 = argb(0xFFC4BBB0);
    t.ink3 = argb(0xFF9A9084);
    t.muted = argb(0xFF786F65);
    t.faint = argb(0xFF5A524A);
    t.success = argb(0xFF34D399);
    t.successSoft = argb(0x2134D399);
    t.warning = argb(0xFFFF853D);
    t.warningSoft = argb(0x21FF853D);
    t.danger = argb(0xFFF87171);
    t.dangerSoft = argb(0x21EF4444);
    t.info = t.brand;
    t.infoSoft = t.brandSoft;
    return t;
}

VkThemeTokens VkThemeTokens::posLight()
{
    VkThemeTokens t;
    t.brand = argb(0xFF7E64E8);
    t.accent = argb(0xFFF59E0B);
    t.brandSoft = argb(0xFFF3EFFC);
    t.brandBright = argb(0xFFA28DF6);
    t.violet = argb(0xFF7C3AED);
    t.bg = argb(0xFFEFEBF5);
    t.surface = argb(0xFFFFFFFF);
    t.surface2 = argb(0xFFF8F6FA);
    t.surface3 = argb(0xFFEFEBF5);
    t.border = argb(0xFFE2E8F0);
    t.borderStrong = argb(0xFFCBD5E1);
    t.ink = argb(0xFF0F172A);
    t.ink2 = argb(0xFF1E293B);
    t.ink3 = argb(0xFF475569);
    t.muted = argb(0xFF64748B);
    t.faint = argb(0xFF94A3B8);
    t.success = argb(0xFF059669);
    t.successSoft = argb(0xFFD1FAE5);
    t.warning = argb(0xFFD97706);
    t.warningSoft = argb(0xFFFEF3C7);
    t.danger = argb(0xFFDC2626);
    t.dangerSoft = argb(0xFFFEE2E2);
    t.info = argb(0xFF7E64E8);
    t.infoSoft = argb(0xFFF3EFFC);
    return t;
}

VkThemeTokens VkThemeTokens::posDark()
{
    VkThemeTokens t;
    t.brand = argb(0xFFA28DF6);
    t.accent = argb(0xFFF59E0B);
    t.brandSoft = blendOver(argb(0xFFA28DF6), 0.18, argb(0xFF111726));
    t.brandBright = argb(0xFFA28DF6);
    t.violet = argb(0xFFA78BFA);
    t.bg = argb(0xFF0A0E1A);
    t.surface = argb(0xFF111726);
    t.surface2 = argb(0xFF1A1F2E);
    t.surface3 = argb(0xFF222836);
    t.border = argb(0xFF1F2937);
    t.borderStrong = argb(0xFF334155);
    t.ink = argb(0xFFF8FAFC);
    t.ink2 = argb(0xFFCBD5E1);
    t.ink3 = argb(0xFF94A3B8);
    t.muted = argb(0xFF64748B);
    t.faint = argb(0xFF475569);
    t.success = argb(0xFF10B981);
    t.successSoft = argb(0x2110B981);
    t.warning = argb(0xFFF59E0B);
    t.warningSoft = argb(0x21F59E0B);
    t.danger = argb(0xFFF87171);
    t.dangerSoft = argb(0x21EF4444);
    t.info = argb(0xFFA28DF6);
    t.infoSoft = t.brandSoft;
    return t;
}

VkThemeTokens VkThemeTokens::lerp(const VkThemeTokens& other, double t) const
{
    VkThemeTokens out;
    const auto mix = [t](const QColor& a, const QColor& b) { return lerpColour(a, b, t); };
    out.brand = mix(brand, other.brand);
    out.accent = mix(accent, other.accent);
    out.brandSoft = mix(brandSoft, other.brandSoft);
    out.brandBright = mix(brandBright, other.brandBright);
    out.violet = mix(violet, other.violet);
    out.bg = mix(bg, other.bg);
    out.surface = mix(surface, other.surface);
    out.surface2 = mix(surface2, other.surface2);
    out.surface3 = mix(surface3, other.surface3);
    out.border = mix(border, other.border);
    out.borderStrong = mix(borderStrong, other.borderStrong);
    out.ink = mix(ink, other.ink);
    out.ink2 = mix(ink2, other.ink2);
    out.ink3 = mix(ink3, other.ink3);
    out.muted = mix(muted, other.muted);
    out.faint = mix(faint, other.faint);
    out.success = mix(success, other.success);
    out.successSoft = mix(successSoft, other.successSoft);
    out.warning = mix(warning, other.warning);
    out.warningSoft = mix(warningSoft, other.warningSoft);
    out.danger = mix(danger, other.danger);
    out.dangerSoft = mix(dangerSoft, other.dangerSoft);
    out.info = mix(info, other.info);
    out.infoSoft = mix(infoSoft, other.infoSoft);
    return out;
}

bool isDarkTheme(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant dark = w->property(kDarkProperty);
        if (dark.isValid())
            return dark.toBool();
    }
    if (applicationDark())
        return *applicationDark();
    return paletteIsDark();
}

VkThemeTokens vk(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant tokens = w->property(kTokensProperty);
        if (tokens.isValid())
            return tokens.value<VkThemeTokens>();
    }
    if (applicationTokens())
        return *applicationTokens();
    return isDarkTheme(widget) ? VkThemeTokens::dark() : VkThemeTokens::light();
}

void setThemeTokens(QWidget* scope, const VkThemeTokens& tokens)
{
    scope->setProperty(kTokensProperty, QVariant::fromValue(tokens));
}

void setApplicationThemeTokens(const VkThemeTokens& tokens) { applicationTokens() = tokens; }

void setApplicationDark(bool dark) { applicationDark() = dark; }

void setThemeDark(QWidget* scope, bool dark) { scope->setProperty(kDarkProperty, dark); }

// ---- login strip ----
QColor onBrandInk(double opacity)
{
    QColor ink(Qt::white);
    ink.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return ink;
}

} // namespace varnek
