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

// In whole steps of alpha, as every other token, so a blend between two sets ends on them.
QColor translucent(QColor colour, double opacity)
{
    colour.setAlpha(static_cast<int>(std::lround(opacity * 255)));
    return colour;
}

// Shell and pages: the same in the point-of-sale sets as in the general ones.
void setShellAndPages(VkThemeTokens& t, bool dark)
{
    t.railTop = argb(0xFF101836);
    t.railMiddle = argb(0xFF14204F);
    t.railBottom = argb(0xFF18275E);
    t.railInk = argb(0xFFFFFFFF);
    t.selection = argb(0xFF2563EB);
    t.railCloseHover = argb(0x55E53935);
    t.logoStart = argb(0xFF14204F);
    t.logoMiddle = argb(0xFF1E45E0);
    t.logoEnd = argb(0xFF2D5BFF);
    t.onColour = argb(0xFFFFFFFF);
    t.shade = argb(0xFF000000);
    t.cardShade = argb(0xFF281E0A);
    t.cardRim = translucent(Qt::white, 0.8);
    t.dialogCard = argb(0xFFFFFFFF);
    t.dialogTitle = argb(0xFF0F172A);
    t.dialogMessage = argb(0xFF64748B);
    t.dialogBorder = argb(0xFFE6E1D9);
    t.destructive = argb(0xFFDC2626);
    t.destructiveDeep = argb(0xFFB91C1C);
    t.errorPage = argb(0xFFFFFFFF);
    t.errorMessage = argb(0xFF334155);
    t.errorDetailBox = argb(0xFFF1F5F9);
    t.errorDetailBorder = argb(0xFFE2E8F0);
    t.errorDetail = argb(0xFF64748B);
    t.errorAction = argb(0xFF4338CA);
    t.errorActionBorder = argb(0xFFC7D2FE);
    t.errorActionHover = argb(0xFFEEF2FF);
    t.sectionIcon = argb(0xFF1E45E0);
    t.sectionTitle = argb(0xFF14204F);
    t.sectionSubtitle = argb(0xFF857C71);
    t.emptyIcon = argb(0xFFA39A8F);
    t.chipBrand = argb(0xFFEBF0FF);
    t.chipBrandInk = argb(0xFF14204F);
    t.chipSuccess = argb(0xFFE6F7F0);
    t.chipSuccessInk = argb(0xFF0E6B46);
    t.chipWarning = argb(0xFFFEF3C7);
    t.chipWarningInk = argb(0xFF92400E);
    t.chipError = argb(0xFFFDECEC);
    t.chipErrorInk = argb(0xFF991B1B);
    t.chipNeutral = argb(0xFFEAE4DB);
    t.chipNeutralInk = argb(0xFF16130F);
    t.buttonGlow = argb(0xFF7E64E8);
    t.textAction = argb(0xFF1E45E0);
    t.backOnline = argb(0xFF18A06A);
    t.chartGrid = argb(0xFFE5DDD2);
    t.chartTooltip = argb(0xFF14204F);
    t.staffDisc = argb(0xFF0D9488);
    t.retired = argb(0xFF94A3B8);
    t.alertDot = argb(0xFFFEF08A);
    t.kpiCompleted = argb(0xFF2E7D32);
    t.kpiPeople = argb(0xFF1565C0);
    t.kpiLeader = argb(0xFFFFA000);
    t.placeholderPage = argb(0xFFF5F5F5);
    t.placeholderInk = argb(0xFF991B1B);
    if (dark) {
        t.cardShade = t.shade;
        t.chartGrid = translucent(Qt::white, 0.08);
        t.chartTooltip = argb(0xFF231F1B);
        t.dialogCard = argb(0xFF1E293B);
        t.dialogTitle = argb(0xFFFFFFFF);
        t.dialogMessage = argb(0xFF94A3B8);
        t.dialogBorder = translucent(Qt::white, 0.10);
        // Titles on the page: the navy of the light set vanishes on a near-black page.
        t.sectionTitle = t.ink;
    }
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

const std::array<QColor VkThemeTokens::*, 78> VkThemeTokens::kColours = {
    &VkThemeTokens::brand,
    &VkThemeTokens::accent,
    &VkThemeTokens::brandSoft,
    &VkThemeTokens::brandBright,
    &VkThemeTokens::violet,
    &VkThemeTokens::bg,
    &VkThemeTokens::surface,
    &VkThemeTokens::surface2,
    &VkThemeTokens::surface3,
    &VkThemeTokens::border,
    &VkThemeTokens::borderStrong,
    &VkThemeTokens::ink,
    &VkThemeTokens::ink2,
    &VkThemeTokens::ink3,
    &VkThemeTokens::muted,
    &VkThemeTokens::faint,
    &VkThemeTokens::success,
    &VkThemeTokens::successSoft,
    &VkThemeTokens::warning,
    &VkThemeTokens::warningSoft,
    &VkThemeTokens::danger,
    &VkThemeTokens::dangerSoft,
    &VkThemeTokens::info,
    &VkThemeTokens::infoSoft,
    &VkThemeTokens::railTop,
    &VkThemeTokens::railMiddle,
    &VkThemeTokens::railBottom,
    &VkThemeTokens::railInk,
    &VkThemeTokens::selection,
    &VkThemeTokens::railCloseHover,
    &VkThemeTokens::logoStart,
    &VkThemeTokens::logoMiddle,
    &VkThemeTokens::logoEnd,
    &VkThemeTokens::onColour,
    &VkThemeTokens::shade,
    &VkThemeTokens::cardShade,
    &VkThemeTokens::cardRim,
    &VkThemeTokens::dialogCard,
    &VkThemeTokens::dialogTitle,
    &VkThemeTokens::dialogMessage,
    &VkThemeTokens::dialogBorder,
    &VkThemeTokens::destructive,
    &VkThemeTokens::destructiveDeep,
    &VkThemeTokens::errorPage,
    &VkThemeTokens::errorMessage,
    &VkThemeTokens::errorDetailBox,
    &VkThemeTokens::errorDetailBorder,
    &VkThemeTokens::errorDetail,
    &VkThemeTokens::errorAction,
    &VkThemeTokens::errorActionBorder,
    &VkThemeTokens::errorActionHover,
    &VkThemeTokens::sectionIcon,
    &VkThemeTokens::sectionTitle,
    &VkThemeTokens::sectionSubtitle,
    &VkThemeTokens::emptyIcon,
    &VkThemeTokens::chipBrand,
    &VkThemeTokens::chipBrandInk,
    &VkThemeTokens::chipSuccess,
    &VkThemeTokens::chipSuccessInk,
    &VkThemeTokens::chipWarning,
    &VkThemeTokens::chipWarningInk,
    &VkThemeTokens::chipError,
    &VkThemeTokens::chipErrorInk,
    &VkThemeTokens::chipNeutral,
    &VkThemeTokens::chipNeutralInk,
    &VkThemeTokens::buttonGlow,
    &VkThemeTokens::textAction,
    &VkThemeTokens::backOnline,
    &VkThemeTokens::chartGrid,
    &VkThemeTokens::chartTooltip,
    &VkThemeTokens::staffDisc,
    &VkThemeTokens::retired,
    &VkThemeTokens::alertDot,
    &VkThemeTokens::kpiCompleted,
    &VkThemeTokens::kpiPeople,
    &VkThemeTokens::kpiLeader,
    &VkThemeTokens::placeholderPage,
    &VkThemeTokens::placeholderInk,
};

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
    setShellAndPages(t, false);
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
    setShellAndPages(t, true);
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
    setShellAndPages(t, false);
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
    setShellAndPages(t, true);
    return t;
}

VkThemeTokens VkThemeTokens::lerp(const VkThemeTokens& other, double t) const
{
    VkThemeTokens out;
    for (QColor VkThemeTokens::*colour : kColours)
        out.*colour = lerpColour(this->*colour, other.*colour, t);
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
