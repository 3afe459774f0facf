#include "core/theme/token_roles.h"

#include <QEvent>
#include <QStyle>
#include <QWidget>

#include <utility>

#include "core/theme/vk_theme_tokens.h"

namespace varnek {
namespace {

// Rebuilds its widget's sheet when the application's palette or sheet changes (the theme
// installs its tokens before either, so the rebuilt sheet reads the new ones).
class TokenSheet final : public QObject
{
public:
    static constexpr const char* kName = "varnekTokenSheet";

    TokenSheet(QWidget* widget, std::function<QString(const QWidget*)> build)
        : QObject(widget), m_widget(widget), m_build(std::move(build))
    {
        setObjectName(QString::fromLatin1(kName));
        widget->installEventFilter(this);
        apply();
    }

    void apply()
    {
        const QString sheet = m_build(m_widget);
        // Setting a sheet sends the widget a style change of its own: an equal sheet ends it.
        if (sheet != m_widget->styleSheet())
            m_widget->setStyleSheet(sheet);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget
            && (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange
                || event->type() == QEvent::ParentChange))
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_widget;
    std::function<QString(const QWidget*)> m_build;
};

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
        s += QStringLiteral("*[ink=\"%1\"] { color: %2; }\n")
                 .arg(inkRoleName(role), cssRgba(colour));
    const std::pair<SurfaceRole, QColor> surfaces[] = {
        {SurfaceRole::bg, t.bg},
        {SurfaceRole::surface, t.surface},
        {SurfaceRole::surface2, t.surface2},
        {SurfaceRole::brandSoft, t.brandSoft},
        {SurfaceRole::transparent, Qt::transparent},
    };
    for (const auto& [role, colour] : surfaces)
        s += QStringLiteral("*[surface=\"%1\"] { background: %2; }\n")
                 .arg(surfaceRoleName(role), cssRgba(colour));
    // Outlined chips: a range or filter choice, filled with the brand while checked; the
    // text on the brand is the palette's highlighted text, as on every brand fill.
    s += QStringLiteral(
             "QPushButton[chip=\"outlined\"] { padding: 6px 14px; border-radius: 16px; border: "
             "1px solid %1; background: %2; color: %3; font-weight: 400; letter-spacing: 0px; }\n"
             "QPushButton[chip=\"outlined\"]:checked { border-color: %4; background: %4; "
             "color: palette(highlighted-text); font-weight: 600; }\n")
             .arg(cssRgba(t.border), cssRgba(t.surface), cssRgba(t.ink2), cssRgba(t.brand));
    return s;
}

QString cssRgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

void setTokenStyleSheet(QWidget* widget, std::function<QString(const QWidget*)> build)
{
    const auto old = widget->findChildren<QObject*>(QString::fromLatin1(TokenSheet::kName),
                                                    Qt::FindDirectChildrenOnly);
    qDeleteAll(old);
    new TokenSheet(widget, std::move(build));
}

} // namespace varnek
