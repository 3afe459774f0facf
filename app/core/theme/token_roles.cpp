#include "core/theme/token_roles.h"

#include <QStyle>
#include <QWidget>

#include <utility>

#include "core/theme/vk_theme_tokens.h"

namespace varnek {
namespace {

QString css(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

} // namespace

QString inkRoleName(InkRole role)
{
    switch (role) {
    case InkRole::ink: return QStringLiteral("ink");
    case InkRole::ink2: return QStringLiteral("ink2");
    case InkRole::ink3: return QStringLiteral("ink3");
    case InkRole::muted: return QStringLiteral("muted");
    case InkRole::brand: return QStringLiteral("brand");
    case InkRole::success: return QStringLiteral("success");
    case InkRole::warning: return QStringLiteral("warning");
    case InkRole::danger: return QStringLiteral("danger");
    }
    return {};
}

QString surfaceRoleName(SurfaceRole role)
{
    switch (role) {
    case SurfaceRole::bg: return QStringLiteral("bg");
    case SurfaceRole::surface: return QStringLiteral("surface");
    case SurfaceRole::surface2: return QStringLiteral("surface2");
    case SurfaceRole::brandSoft: return QStringLiteral("brandSoft");
    case SurfaceRole::transparent: return QStringLiteral("transparent");
    }
    return {};
}

namespace {

// A property selector is matched when the widget is polished: a widget already on screen
// is polished again to take its new role.
void repolish(QWidget* widget)
{
    if (widget->style() && widget->isVisible()) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

} // namespace

void setInkRole(QWidget* widget, InkRole role)
{
    widget->setProperty("ink", inkRoleName(role));
    repolish(widget);
}

void setSurfaceRole(QWidget* widget, SurfaceRole role)
{
    widget->setProperty("surface", surfaceRoleName(role));
    repolish(widget);
}

QString tokenRoleStyleSheet(const VkThemeTokens& t)
{
    const std::pair<InkRole, QColor> inks[] = {
        {InkRole::ink, t.ink},         {InkRole::ink2, t.ink2},     {InkRole::ink3, t.ink3},
        {InkRole::muted, t.muted},     {InkRole::brand, t.brand},   {InkRole::success, t.success},
        {InkRole::warning, t.warning}, {InkRole::danger, t.danger},
    };
    QString s;
    for (const auto& [role, colour] : inks)
        s += QStringLiteral("*[ink=\"%1\"] { color: %2; }\n").arg(inkRoleName(role), css(colour));
    const std::pair<SurfaceRole, QColor> surfaces[] = {
        {SurfaceRole::bg, t.bg},
        {SurfaceRole::surface, t.surface},
        {SurfaceRole::surface2, t.surface2},
        {SurfaceRole::brandSoft, t.brandSoft},
        {SurfaceRole::transparent, Qt::transparent},
    };
    for (const auto& [role, colour] : surfaces)
        s += QStringLiteral("*[surface=\"%1\"] { background: %2; }\n")
                 .arg(surfaceRoleName(role), css(colour));
    // Outlined chips: a range or filter choice, filled with the brand while checked; the
    // text on the brand is the palette's highlighted text, as on every brand fill.
    s += QStringLiteral(
             "QPushButton[chip=\"outlined\"] { padding: 6px 14px; border-radius: 16px; border: "
             "1px solid %1; background: %2; color: %3; font-weight: 400; letter-spacing: 0px; }\n"
             "QPushButton[chip=\"outlined\"]:checked { border-color: %4; background: %4; "
             "color: palette(highlighted-text); font-weight: 600; }\n")
             .arg(css(t.border), css(t.surface), css(t.ink2), css(t.brand));
    return s;
}

} // namespace varnek
