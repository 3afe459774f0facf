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

// ---- Sign-in and lock screens ----

double onBrandLevel(OnBrand use)
{
    switch (use) {
    case OnBrand::text: return 1.0;
    case OnBrand::control: return 0.85;
    case OnBrand::body: return 0.8;
    case OnBrand::secondary: return 0.75;
    case OnBrand::link: return 190 / 255.0;
    case OnBrand::icon: return 0.7;
    case OnBrand::subtitle: return 0.6;
    case OnBrand::faint: return 0.55;
    case OnBrand::separator: return 0.4;
    case OnBrand::disabledLabel: return 0.35;
    case OnBrand::disabled: return 0.3;
    case OnBrand::disabledKey: return 0.25;
    case OnBrand::spark: return 0.95;
    case OnBrand::logoDisc: return 1.0;
    case OnBrand::outline: return 0.45;
    case OnBrand::fieldBorder: return 0.25;
    case OnBrand::pillBorder: return 0.18;
    case OnBrand::hintBorder: return 30 / 255.0;
    case OnBrand::boxBorder: return 31 / 255.0;
    case OnBrand::nameBorder: return 40 / 255.0;
    case OnBrand::keyBorder: return 0.10;
    case OnBrand::disabledKeyBorder: return 0.04;
    case OnBrand::divider: return 0.08;
    case OnBrand::grid: return 0.035;
    case OnBrand::pressedKey: return 0.22;
    case OnBrand::key: return 0.12;
    case OnBrand::lockFill: return 0.1;
    case OnBrand::hover: return 30 / 255.0;
    case OnBrand::nameFill: return 20 / 255.0;
    case OnBrand::badgePillHover: return 28 / 255.0;
    case OnBrand::badgePill: return 16 / 255.0;
    case OnBrand::keyFill: return 0.08;
    case OnBrand::glassFill: return 14 / 255.0;
    case OnBrand::disabledKeyFill: return 0.03;
    }
    return 1.0;
}

QColor VkSignInTokens::onBrandAt(OnBrand use) const
{
    QColor c = onBrand;
    c.setAlphaF(float(onBrandLevel(use)));
    return c;
}

VkSignInTokens VkSignInTokens::light()
{
    VkSignInTokens t;
    t.onBrand = Qt::white;
    t.gradientStart = argb(0xFF0B1638);
    t.gradientMiddle = argb(0xFF0A112B);
    t.gradientEnd = argb(0xFF050A1C);
    t.accent = argb(0xFF1E45E0);
    t.accentBright = argb(0xFF5B82FF);
    const auto accentAt = [&t](float opacity) {
        QColor c = t.accent;
        c.setAlphaF(opacity);
        return c;
    };
    t.accentKey = accentAt(0.85f);
    t.accentPressed = accentAt(0.25f);
    t.accentHover = accentAt(0.10f);
    t.refusal = argb(0xFFC2362F);
    t.lockRefusal = argb(0xFFF87171);
    t.lockBackdrop = Qt::black;
    t.lockBackdrop.setAlphaF(0.85f);
    t.lockScrim = argb(0xA6000000);
    t.windowPlate = argb(0xC8070C1E);
    t.closeHover = argb(0x96E53935);
    t.emblemSky = argb(0xFF38BDF8);
    t.emblemViolet = argb(0xFF8B5CF6);
    t.emblemBlue = argb(0xFF3B6BFF);
    t.emblemLilac = argb(0xFFC4B5FD);
    t.titleFade = argb(0xFFD8CCFF);
    t.badgePillEdge = argb(0x827DD3FC);
    t.badgePillEdgeHover = argb(0xC87DD3FC);
    t.badgePillMark = argb(0xFF7DD3FC);
    t.badgeLink = argb(0xFF1E45E0);
    t.badgeLinkHover = argb(0x181E45E0);
    t.badgeScanMark = argb(0xFF64748B);
    return t;
}

VkSignInTokens VkSignInTokens::dark()
{
    VkSignInTokens t = light();
    t.badgeLink = argb(0xFF8FA8FF);
    return t;
}

VkSignInTokens VkSignInTokens::lerp(const VkSignInTokens& other, double t) const
{
    VkSignInTokens out;
    QColor VkSignInTokens::*const fields[] = {
        &VkSignInTokens::onBrand,        &VkSignInTokens::gradientStart,
        &VkSignInTokens::gradientMiddle, &VkSignInTokens::gradientEnd,
        &VkSignInTokens::accent,         &VkSignInTokens::accentBright,
        &VkSignInTokens::accentKey,      &VkSignInTokens::accentPressed,
        &VkSignInTokens::accentHover,    &VkSignInTokens::refusal,
        &VkSignInTokens::lockRefusal,    &VkSignInTokens::lockBackdrop,
        &VkSignInTokens::lockScrim,      &VkSignInTokens::windowPlate,
        &VkSignInTokens::closeHover,     &VkSignInTokens::emblemSky,
        &VkSignInTokens::emblemViolet,   &VkSignInTokens::emblemBlue,
        &VkSignInTokens::emblemLilac,    &VkSignInTokens::titleFade,
        &VkSignInTokens::badgePillEdge,  &VkSignInTokens::badgePillEdgeHover,
        &VkSignInTokens::badgePillMark,  &VkSignInTokens::badgeLink,
        &VkSignInTokens::badgeLinkHover, &VkSignInTokens::badgeScanMark,
    };
    // In 16 bits a channel: some of these carry an opacity finer than 8 bits, which the
    // ends must keep.
    const auto mix = [t](const QColor& a, const QColor& b) {
        const QRgba64 x = a.rgba64();
        const QRgba64 y = b.rgba64();
        const auto channel = [t](quint16 p, quint16 q) {
            return quint16(std::clamp(std::lround(p + (q - p) * t), 0L, 65535L));
        };
        return QColor::fromRgba64(channel(x.red(), y.red()), channel(x.green(), y.green()),
                                  channel(x.blue(), y.blue()), channel(x.alpha(), y.alpha()));
    };
    for (QColor VkSignInTokens::*field : fields)
        out.*field = mix(this->*field, other.*field);
    return out;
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
    setShellAndPages(t, false);
    t.signIn = VkSignInTokens::light();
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
    t.signIn = VkSignInTokens::dark();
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
    t.signIn = VkSignInTokens::light();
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
    t.signIn = VkSignInTokens::dark();
    return t;
}

VkThemeTokens VkThemeTokens::lerp(const VkThemeTokens& other, double t) const
{
    VkThemeTokens out;
    for (QColor VkThemeTokens::*colour : kColours)
        out.*colour = lerpColour(this->*colour, other.*colour, t);
    out.signIn = signIn.lerp(other.signIn, t);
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
    QColor ink = vk(nullptr).signIn.onBrand;
    ink.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return ink;
}

} // namespace varnek
