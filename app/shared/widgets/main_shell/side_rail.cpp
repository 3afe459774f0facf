#include "shared/widgets/main_shell/side_rail.h"
#include "shared/widgets/main_shell/shell_helpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/l10n/app_localizations.h"
#include "core/providers/app_providers.h"
#include "core/router/route_access.h"
#include "core/services/window_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/token_roles.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/provider_container.h"
#include "shared/widgets/brand_logo.h"
#include "shared/widgets/main_shell/shell_paint.h"

namespace varnek {

namespace {

// The rail's ink at `opacity`: the rail is navy in both brightnesses.
QColor railInk(const QWidget* widget, double opacity)
{
    QColor c = vk(widget).railInk;
    c.setAlphaF(opacity);
    return c;
}

// A label's sheet on the rail: its ink at `alpha` (of 255) over the rail's own background.
std::function<QString(const QWidget*)> railLabelSheet(int alpha)
{
    return [alpha](const QWidget* w) {
        return QStringLiteral("color: %1; background: transparent;")
            .arg(cssRgba(railInk(w, alpha / 255.0)));
    };
}

using shell::pixelFont;
using shell::withAlpha;

using shell::Tappable;

class WindowButton final : public Tappable
{
public:
    WindowButton(QStringView glyph, const QString& tip, QColor hover, double scale,
                 std::function<void()> onTap, QWidget* parent)
        : Tappable(std::move(onTap), parent), m_glyph(glyph.toString()), m_hover(hover),
          m_scale(scale)
    {
        setFixedSize(qRound(26 * scale), qRound(24 * scale));
        setToolTip(tip);
        setToolTipDuration(-1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hovered()) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_hover);
            p.drawRoundedRect(QRectF(rect()), 6 * m_scale, 6 * m_scale);
        }
        const double icon = 15 * m_scale;
        paintMaterialIcon(p, QRectF((width() - icon) / 2.0, (height() - icon) / 2.0, icon, icon),
                          m_glyph, railInk(this, 0.6));
    }

private:
    QString m_glyph;
    QColor m_hover;
    double m_scale;
};

class Lamp final : public QWidget
{
public:
    Lamp(QStringView glyph, QColor colour, const QString& tip, bool compact, QWidget* parent)
        : QWidget(parent), m_glyph(glyph.toString()), m_colour(colour), m_compact(compact)
    {
        setToolTip(tip);
        setFixedSize(compact ? 13 : 4 + 13 + 3 + 7, compact ? 13 : 17);
    }
    void set(QColor colour, const QString& tip)
    {
        m_colour = colour;
        setToolTip(tip);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        double x = 2;
        const double mid = height() / 2.0;
        auto place = [&](double w) {
            const double left = rtl ? width() - x - w : x;
            x += w;
            return left;
        };
        if (!m_compact) {
            paintMaterialIcon(p, QRectF(place(13), mid - 6.5, 13, 13), m_glyph, m_colour);
            x += 3;
        }
        const double dot = m_compact ? 9 : 7;
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        p.drawEllipse(QRectF(place(dot), mid - dot / 2, dot, dot));
    }

private:
    QString m_glyph;
    QColor m_colour;
    bool m_compact;
};

class SidebarItem final : public Tappable
{
public:
    SidebarItem(const NavDestination& destination, const QString& label, bool selected,
                bool expanded, int badge, std::function<void()> onTap, QWidget* parent)
        : Tappable(std::move(onTap), parent), m_destination(destination), m_label(label),
          m_selected(selected), m_expanded(expanded), m_badge(badge)
    {
        setObjectName(QStringLiteral("sidebarItem:") + destination.path);
        setAccessibleName(label);
        if (expanded) {
            setFixedHeight(1 + 8 + 20 + 8 + 1 + 2);
        } else {
            setFixedHeight(4 + 52 + 4);
            setToolTip(label);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const VkThemeTokens tokens = vk(this);
        const VkThemeTokens shell = vk(this);
        if (m_expanded) {
            const QRectF box = QRectF(rect()).adjusted(8, 1, -8, -1);
            if (m_selected) {
                QPainterPath clip;
                clip.addRoundedRect(box, 8, 8);
                p.fillPath(clip, withAlpha(shell.selection, 0.22));
                p.save();
                p.setClipPath(clip);
                const QRectF bar = rtl ? QRectF(box.right() - 3, box.top(), 3, box.height())
                                       : QRectF(box.left(), box.top(), 3, box.height());
                p.fillRect(bar, shell.selection);
                p.restore();
            } else if (hovered()) {
                p.setPen(Qt::NoPen);
                p.setBrush(railInk(this, 0.06));
                p.drawRoundedRect(box, 8, 8);
            }
            const QRectF inner = box.adjusted(10, 8, -10, -8);
            const QRectF icon(rtl ? inner.right() - 20 : inner.left(), inner.center().y() - 10, 20,
                              20);
            paintNavIcon(p, icon, m_destination, railInk(this, m_selected ? 1.0 : 0.62),
                         layoutDirection());
            paintCountBadge(p, icon, m_badge, m_selected, rtl, tokens.brand, tokens.danger,
                            tokens.surface, shell.onColour);
            const QRectF text =
                rtl ? QRectF(inner.left(), inner.top(), inner.width() - 32, inner.height())
                    : QRectF(inner.left() + 32, inner.top(), inner.width() - 32, inner.height());
            p.setFont(pixelFont(font(), 13, m_selected ? QFont::Bold : QFont::Medium));
            p.setPen(railInk(this, m_selected ? 1.0 : 0.72));
            const QString shown = p.fontMetrics().elidedText(m_label, Qt::ElideRight,
                                                             int(text.width()));
            p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
            return;
        }
        const QRectF tile = QRectF(rect()).adjusted(10, 4, -10, -4);
        const QColor colour = MainShellNav::railColor(m_destination.path);
        if (m_selected && AppTheme::effectsEnabled())
            paintBoxShadows(p, tile, 16, {BoxShadow{withAlpha(colour, 0.45), 10, QPointF(0, 3)}});
        p.setPen(m_selected ? QPen(shell.onColour, 2) : Qt::NoPen);
        p.setBrush(m_selected ? colour : withAlpha(colour, hovered() ? 1.0 : 0.85));
        p.drawRoundedRect(m_selected ? tile.adjusted(1, 1, -1, -1) : tile, 16, 16);
        const QRectF icon(tile.center().x() - 13, tile.center().y() - 13, 26, 26);
        paintNavIcon(p, icon, m_destination, shell.onColour, layoutDirection());
        paintCountBadge(p, icon, m_badge, true, rtl, tokens.brand, tokens.danger, tokens.surface,
                        shell.onColour);
    }

private:
    NavDestination m_destination;
    QString m_label;
    bool m_selected;
    bool m_expanded;
    int m_badge;
};

class SidebarActionRow final : public Tappable
{
public:
    SidebarActionRow(QStringView glyph, const QString& label, bool expanded, bool danger,
                     std::function<void()> onTap, QWidget* parent)
        : Tappable(std::move(onTap), parent), m_glyph(glyph.toString()), m_label(label),
          m_expanded(expanded), m_danger(danger)
    {
        setAccessibleName(label);
        if (expanded) {
            setFixedHeight(2 + 9 + 20 + 9 + 2);
        } else {
            setFixedHeight(4 + 52 + 4);
            setToolTip(label);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QColor danger = vk(this).danger;
        const QColor colour = m_danger ? danger : railInk(this, 0.65);
        if (m_expanded) {
            const QRectF box = QRectF(rect()).adjusted(10, 2, -10, -2);
            if (hovered()) {
                p.setPen(Qt::NoPen);
                p.setBrush(m_danger ? withAlpha(danger, 0.12) : railInk(this, 0.08));
                p.drawRoundedRect(box, 20, 20);
            }
            const QRectF inner = box.adjusted(12, 9, -12, -9);
            const QRectF icon(rtl ? inner.right() - 20 : inner.left(), inner.center().y() - 10, 20,
                              20);
            paintMaterialIcon(p, icon, m_glyph, colour);
            const QRectF text =
                rtl ? QRectF(inner.left(), inner.top(), inner.width() - 32, inner.height())
                    : QRectF(inner.left() + 32, inner.top(), inner.width() - 32, inner.height());
            p.setFont(pixelFont(font(), 13, QFont::DemiBold));
            p.setPen(colour);
            p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                       p.fontMetrics().elidedText(m_label, Qt::ElideRight, int(text.width())));
            return;
        }
        const QRectF tile = QRectF(rect()).adjusted(10, 4, -10, -4).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(m_danger ? withAlpha(danger, 0.28) : railInk(this, 0.06), 1));
        p.setBrush(hovered() ? (m_danger ? withAlpha(danger, 0.18) : railInk(this, 0.08))
                             : (m_danger ? withAlpha(danger, 0.10) : railInk(this, 0.05)));
        p.drawRoundedRect(tile, 16, 16);
        paintMaterialIcon(p, QRectF(tile.center().x() - 13, tile.center().y() - 13, 26, 26),
                          m_glyph, colour);
    }

private:
    QString m_glyph;
    QString m_label;
    bool m_expanded;
    bool m_danger;
};

// The "VARNEK" wordmark painted with the brand gradient.
class Wordmark final : public QWidget
{
public:
    explicit Wordmark(QWidget* parent) : QWidget(parent) { setFixedHeight(21); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont f = pixelFont(font(), 18, QFont::Black);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        p.setFont(f);
        const QString text = p.fontMetrics().elidedText(QStringLiteral("VARNEK"), Qt::ElideRight,
                                                        width());
        QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
        const VkThemeTokens shell = vk(this);
        gradient.setColorAt(0, shell.logoStart);
        gradient.setColorAt(0.55, shell.logoMiddle);
        gradient.setColorAt(1, shell.logoEnd);
        QPainterPath path;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const double textWidth = p.fontMetrics().horizontalAdvance(text);
        path.addText(rtl ? width() - textWidth : 0, p.fontMetrics().ascent(), f, text);
        p.fillPath(path, gradient);
    }
};

// Holds the place of the 32 px logo in the layout; the logo itself, with the room its glow
// needs, is a sibling centred on this slot, so the glow does not push the wordmark away.
class LogoSlot final : public QWidget
{
public:
    explicit LogoSlot(QWidget* header) : QWidget(header), m_logo(new BrandLogo(32, true, header))
    {
        setFixedSize(32, 32);
        m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_logo->lower();
    }

protected:
    void moveEvent(QMoveEvent*) override { place(); }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() { m_logo->move(geometry().center() - m_logo->rect().center()); }

    BrandLogo* m_logo;
};

} // namespace

// ---- RailInfoBlock ----

RailInfoBlock::RailInfoBlock(ProviderContainer& container, bool expanded,
                             const QString& languageCode, ServiceTimerFactory timers,
                             QWidget* parent)
    : QWidget(parent), m_container(container), m_expanded(expanded), m_language(languageCode)
{
    setObjectName(QStringLiteral("railInfoBlock"));
    const AuthState auth = container.read(authProvider);
    const QString name = auth.username.value_or(QString());
    const VkThemeTokens tokens = vk(this);

    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("railClock"));
    QFont clockFont = pixelFont(font(), 11, QFont::Bold);
    // Inter's digits are of one width already; Qt 6.4 cannot ask for tabular figures.
    m_clock->setFont(clockFont);
    setTokenStyleSheet(m_clock, railLabelSheet(191));

    // No sync engine reports its health yet: the cloud lamp shows the disabled state, and
    // the local network counts as down until the mesh reports a running link.
    m_cloudLamp = new Lamp(u"cloud", tokens.muted, cloudTip(), !expanded, this);
    m_lanLamp = new Lamp(u"lan", tokens.danger, lanTip(), !expanded, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (expanded) {
        if (!name.isEmpty()) {
            auto* row = new QHBoxLayout;
            row->setSpacing(4);
            auto* person = new QLabel(this);
            QPixmap pm(12, 12);
            pm.fill(Qt::transparent);
            {
                QPainter pp(&pm);
                paintMaterialIcon(pp, QRectF(0, 0, 12, 12), u"person", railInk(this, 140 / 255.0));
            }
            person->setPixmap(pm);
            auto* nameLabel = new QLabel(this);
            nameLabel->setObjectName(QStringLiteral("railUserName"));
            nameLabel->setFont(pixelFont(font(), 11, QFont::DemiBold));
            setTokenStyleSheet(nameLabel, railLabelSheet(191));
            // One line, cut with an ellipsis within the expanded rail's text column.
            nameLabel->setText(
                QFontMetrics(nameLabel->font()).elidedText(name, Qt::ElideRight, 120));
            row->addWidget(person);
            row->addWidget(nameLabel);
            row->addStretch(1);
            column->addLayout(row);
        }
        column->addSpacing(3);
        auto* lamps = new QHBoxLayout;
        lamps->setSpacing(0);
        lamps->addWidget(m_cloudLamp);
        lamps->addSpacing(4);
        lamps->addWidget(m_lanLamp);
        lamps->addStretch(1);
        lamps->addWidget(m_clock);
        column->addLayout(lamps);
    } else {
        auto* lamps = new QHBoxLayout;
        lamps->setSpacing(4);
        lamps->addStretch(1);
        lamps->addWidget(m_cloudLamp);
        lamps->addWidget(m_lanLamp);
        lamps->addStretch(1);
        column->addLayout(lamps);
        column->addSpacing(2);
        column->addWidget(m_clock, 0, Qt::AlignHCenter);
    }
    refresh();
    if (!timers)
        timers = qtServiceTimers();
    m_timer = timers();
    m_timer->start(kRefresh, TimerRepeat::Every, [this] { refresh(); });
}

RailInfoBlock::~RailInfoBlock() = default;

QString RailInfoBlock::clockText() const
{
    return Clock::current().now().toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString RailInfoBlock::cloudTip() const
{
    return localizationsForCode(m_language).shellCloudDisabled();
}

QString RailInfoBlock::lanTip() const { return localizationsForCode(m_language).shellLanDown(); }

void RailInfoBlock::refresh()
{
    m_clock->setText(clockText());
    update();
}

// ---- SideRail ----

SideRail::SideRail(ProviderContainer& container, SideRailParams params, QWidget* parent)
    : QWidget(parent), m_container(container), m_params(std::move(params))
{
    setObjectName(QStringLiteral("sideRail"));
    setAttribute(Qt::WA_StyledBackground, false);
    m_language = MainShellNav::languageOf(container.read(localeProvider));
    const bool expanded = m_params.expanded;
    const AppLocalizations* catalogue = AppLocalizations::of(this);
    const QString localeName = catalogue ? catalogue->localeName : m_language;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sideRailScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTokenStyleSheet(scroll, [](const QWidget* w) {
        return QStringLiteral(
                   "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                   "QScrollBar:vertical { background: transparent; width: 4px; margin: 0; }"
                   "QScrollBar::handle:vertical { background: %1; "
                   "border-radius: 2px; min-height: 18px; }"
                   "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                   "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: "
                   "transparent; }")
            .arg(cssRgba(railInk(w, 56 / 255.0)));
    });
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("sideRailContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildWindowControls());
    column->addWidget(buildHeader());
    auto* sepRow = new QHBoxLayout;
    sepRow->setContentsMargins(12, 0, 12, 0);
    auto* line = new QFrame(content);
    line->setFixedHeight(1);
    setTokenStyleSheet(line, [](const QWidget* w) {
        return QStringLiteral("background: %1; border: none;").arg(cssRgba(railInk(w, 26 / 255.0)));
    });
    sepRow->addWidget(line);
    column->addLayout(sepRow);
    column->addSpacing(6);

    for (const MainShellNav::RailGroup& group : MainShellNav::railGroups(m_params.visible)) {
        if (expanded) {
            column->addSpacing(10);
            auto* heading = new QLabel(MainShellNav::groupLabel(group.key, m_language).toUpper(),
                                       content);
            heading->setObjectName(QStringLiteral("railGroup:") + group.key);
            QFont f = pixelFont(font(), 10, QFont::ExtraBold);
            f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
            heading->setFont(f);
            setTokenStyleSheet(heading, railLabelSheet(115));
            heading->setContentsMargins(20, 0, 20, 4);
            column->addWidget(heading);
        } else {
            column->addSpacing(8);
        }
        for (int index : group.indices) {
            const NavDestination& d = m_params.visible[index];
            auto navigate = m_params.navigate;
            const QString path = d.path;
            column->addWidget(new SidebarItem(
                d, MainShellNav::labelFor(catalogue, localeName, d.labelKey),
                index == m_params.selectedIndex, expanded, 0,
                [navigate, path] {
                    if (navigate)
                        navigate(path);
                },
                content));
        }
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    outer->addWidget(buildFooter());
}

SideRail::~SideRail() = default;

QWidget* SideRail::buildWindowControls()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("windowControls"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 6, 8, 0);
    row->setSpacing(2);
    // Scaled down to fit the collapsed rail.
    const int room = (m_params.expanded ? kExpandedWidth : kCollapsedWidth) - 16;
    const double scale = qMin(1.0, room / double(3 * 26 + 2 * 2));
    const bool fullscreen = m_container.read(windowFullscreenProvider);
    const QColor hover = railInk(this, 0x22 / 255.0);
    ProviderContainer* container = &m_container;
    row->addStretch(1);
    row->addWidget(new WindowButton(
        u"remove", localizationsForCode(m_language).shellMinimize(), hover, scale,
        [] { runDetached(QStringLiteral("rail/minimize"), WindowService::minimize()); }, box));
    row->addWidget(new WindowButton(
        fullscreen ? u"fullscreen_exit" : u"fullscreen",
        fullscreen ? localizationsForCode(m_language).shellExitFullscreen()
                   : localizationsForCode(m_language).shellFullscreen(),
        hover, scale,
        [container] {
            const bool next = !container->read(windowFullscreenProvider);
            container->notifier(windowFullscreenProvider)->set(next);
            runDetached(QStringLiteral("rail/fullscreen"), WindowService::setFullscreen(next));
        },
        box));
    row->addWidget(new WindowButton(
        u"close", localizationsForCode(m_language).shellCloseApp(), vk(this).railCloseHover, scale,
        [] { runDetached(QStringLiteral("rail/close"), WindowService::close()); }, box));
    row->addStretch(1);
    return box;
}

QWidget* SideRail::buildHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("railHeader"));
    auto* info = new RailInfoBlock(m_container, m_params.expanded, m_language, m_params.timers,
                                   header);
    if (m_params.expanded) {
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(12, 16, 12, 10);
        row->setSpacing(10);
        row->addWidget(new LogoSlot(header), 0, Qt::AlignVCenter);
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        column->addWidget(new Wordmark(header));
        column->addSpacing(2);
        column->addWidget(info);
        row->addLayout(column, 1);
    } else {
        auto* column = new QVBoxLayout(header);
        column->setContentsMargins(12, 16, 12, 10);
        column->setSpacing(0);
        column->addWidget(new LogoSlot(header), 0, Qt::AlignHCenter);
        column->addSpacing(6);
        column->addWidget(info, 0, Qt::AlignHCenter);
    }
    return header;
}

QWidget* SideRail::buildFooter()
{
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("railFooter"));
    footer->setAttribute(Qt::WA_StyledBackground, true);
    setTokenStyleSheet(footer, [](const QWidget* w) {
        return QStringLiteral("#railFooter { background: %1; border-top: 0.5px solid %2; }")
            .arg(cssRgba(railInk(w, 13 / 255.0)), cssRgba(railInk(w, 26 / 255.0)));
    });
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 6, 0, 8);
    column->setSpacing(0);
    const bool expanded = m_params.expanded;
    const AppLocalizations* catalogue = AppLocalizations::of(this);
    const QString localeName = catalogue ? catalogue->localeName : m_language;
    for (int i = 0; i < m_params.visible.size(); ++i) {
        const NavDestination& d = m_params.visible[i];
        if (d.path != QLatin1String("/settings"))
            continue;
        auto navigate = m_params.navigate;
        const QString path = d.path;
        column->addWidget(new SidebarItem(
            d, MainShellNav::labelFor(catalogue, localeName, d.labelKey),
            i == m_params.selectedIndex, expanded, 0,
            [navigate, path] {
                if (navigate)
                    navigate(path);
            },
            footer));
    }
    const QString logoutText = catalogue ? catalogue->logout()
                                         : localizationsForCode(m_language).shellLogout();
    auto* logout = new SidebarActionRow(u"logout", logoutText, expanded, true, m_params.logout,
                                        footer);
    logout->setObjectName(QStringLiteral("railLogout"));
    column->addWidget(logout);
    if (m_params.wide) {
        const bool ar = m_language == QLatin1String("ar");
        ProviderContainer* container = &m_container;
        const QString label = expanded ? localizationsForCode(m_language).shellCollapse()
                                       : localizationsForCode(m_language).shellExpand();
        const QStringView glyph = expanded ? (ar ? u"chevron_right" : u"chevron_left")
                                           : (ar ? u"chevron_left" : u"chevron_right");
        auto* toggle = new SidebarActionRow(
            glyph, label, expanded, false,
            [container] { container->notifier(navRailCollapsedProvider)->toggle(); }, footer);
        toggle->setObjectName(QStringLiteral("railCollapseToggle"));
        column->addWidget(toggle);
    }
    return footer;
}

void SideRail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, height()));
    const VkThemeTokens shell = vk(this);
    gradient.setColorAt(0, shell.railTop);
    gradient.setColorAt(0.55, shell.railMiddle);
    gradient.setColorAt(1, shell.railBottom);
    p.fillRect(rect(), gradient);
}

} // namespace varnek
