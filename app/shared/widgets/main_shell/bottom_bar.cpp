#include "shared/widgets/main_shell/bottom_bar.h"
#include "shared/widgets/main_shell/shell_helpers.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include "core/l10n/app_localizations.h"
#include "core/providers/app_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/vk_theme_tokens.h"
#include "core/ui/material_icon.h"
#include "platform/detached_task.h"
#include "platform/provider_container.h"
#include "shared/widgets/main_shell/shell_paint.h"
#include "shared/widgets/vk_confirm_dialog.h"

namespace varnek {

namespace {

// The faint shade of the bar's top edge and of its dividers.
QColor edge(const QWidget* widget)
{
    QColor c = vk(widget).shade;
    c.setAlpha(20);
    return c;
}

using shell::pixelFont;
using shell::withAlpha;

// A pill of the bar: a click target of the bar's height.
class Pill : public shell::Tappable
{
public:
    explicit Pill(std::function<void()> onTap, QWidget* parent) : Tappable(std::move(onTap), parent)
    {
        setFixedHeight(BottomBar::kHeight - 16);
    }
};

class NavPill final : public Pill
{
public:
    NavPill(const NavDestination& destination, const QString& label, bool selected, QColor accent,
            int badge, std::function<void()> onTap, QWidget* parent)
        : Pill(std::move(onTap), parent), m_destination(destination), m_label(label),
          m_selected(selected), m_accent(accent), m_badge(badge)
    {
        setObjectName(QStringLiteral("navPill:") + destination.path);
        setAccessibleName(label);
        setToolTip(label);
        if (selected) {
            const QFontMetrics metrics(pixelFont(font(), 13, QFont::Bold));
            setFixedWidth(14 + 22 + 8 + qMin(metrics.horizontalAdvance(label) + 2, 160) + 14);
        } else {
            setFixedWidth(12 + 22 + 12);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const VkThemeTokens tokens = vk(this);
        const QRectF box(rect());
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(m_accent, 0.10));
            p.drawRoundedRect(box, 14, 14);
        } else if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(m_accent, 0.05));
            p.drawRoundedRect(box, 14, 14);
        }
        const double pad = m_selected ? 14 : 12;
        const QRectF icon(rtl ? box.right() - pad - 22 : box.left() + pad, box.center().y() - 11,
                          22, 22);
        paintNavIcon(p, icon, m_destination, m_selected ? m_accent : tokens.muted,
                     layoutDirection());
        paintCountBadge(p, icon, m_badge, m_selected, rtl, tokens.brand, tokens.danger,
                        tokens.surface, vk(this).onColour);
        if (!m_selected)
            return;
        p.setFont(pixelFont(font(), 13, QFont::Bold));
        p.setPen(m_accent);
        const QRectF text = rtl ? QRectF(box.left() + 14, box.top(),
                                         icon.left() - 8 - box.left() - 14, box.height())
                                : QRectF(icon.right() + 8, box.top(),
                                         box.right() - 14 - icon.right() - 8, box.height());
        p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   p.fontMetrics().elidedText(m_label, Qt::ElideRight, int(text.width())));
    }

private:
    NavDestination m_destination;
    QString m_label;
    bool m_selected;
    QColor m_accent;
    int m_badge;
};

class LogoutPill final : public Pill
{
public:
    LogoutPill(const QString& label, std::function<void()> onTap, QWidget* parent)
        : Pill(std::move(onTap), parent), m_label(label)
    {
        setObjectName(QStringLiteral("logoutPill"));
        setAccessibleName(label);
        QFont f = pixelFont(font(), 13, QFont::ExtraBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
        setFixedWidth(14 + 18 + 6 + QFontMetrics(f).horizontalAdvance(label) + 2 + 14);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QColor danger = vk(this).danger;
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(withAlpha(danger, 0.2), 1));
        p.setBrush(withAlpha(danger, underMouse() ? 0.10 : 0.08));
        p.drawRoundedRect(box, 20, 20);
        const QRectF icon(rtl ? box.right() - 14 - 18 : box.left() + 14, box.center().y() - 9, 18,
                          18);
        paintMaterialIcon(p, icon, u"logout", danger);
        QFont f = pixelFont(font(), 13, QFont::ExtraBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
        p.setFont(f);
        p.setPen(danger);
        const QRectF text = rtl ? QRectF(box.left() + 14, box.top(),
                                         icon.left() - 6 - box.left() - 14, box.height())
                                : QRectF(icon.right() + 6, box.top(),
                                         box.right() - 14 - icon.right() - 6, box.height());
        p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), m_label);
    }

private:
    QString m_label;
};

class Divider final : public QWidget
{
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedWidth(6 + 1 + 6); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRectF(6, 8, 1, height() - 16), edge(this));
    }
};

} // namespace

BottomBar::BottomBar(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("bottomBar"));
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("bottomBarScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    layout->addWidget(m_scroll);
}

int BottomBar::centredOffset(int index, int viewportWidth, int maximum)
{
    const int target = index * kPillEstimate + kLeadIn - viewportWidth / 2;
    return qBound(0, target, qMax(0, maximum));
}

void BottomBar::setParams(BottomBarParams params)
{
    m_params = std::move(params);
    const QString language = MainShellNav::languageOf(m_container.read(localeProvider));
    const AppLocalizations* catalogue = AppLocalizations::of(this);
    const QString localeName = catalogue ? catalogue->localeName : language;
    const QColor accent = palette().color(QPalette::Highlight);

    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("bottomBarRow"));
    auto* items = new QHBoxLayout(row);
    items->setContentsMargins(8, 8, 8, 8);
    items->setSpacing(4);
    for (int i = 0; i < m_params.visible.size(); ++i) {
        const NavDestination& d = m_params.visible[i];
        auto navigate = m_params.navigate;
        const QString path = d.path;
        items->addWidget(new NavPill(
            d, MainShellNav::labelFor(catalogue, localeName, d.labelKey),
            i == m_params.selectedIndex, accent, 0,
            [navigate, path] {
                if (navigate)
                    navigate(path);
            },
            row));
    }
    items->addWidget(new Divider(row));
    const QString logoutText = catalogue ? catalogue->logout()
                                         : localizationsForCode(language).shellLogout();
    QPointer<BottomBar> self(this);
    items->addWidget(new LogoutPill(
        logoutText,
        [self] {
            if (self)
                runDetached(QStringLiteral("bottomBar/logout"), self->confirmAndLogout());
        },
        row));
    // The chat assistant's button takes the last place once it is part of the app.
    items->addWidget(new QWidget(row));
    items->addStretch(1);
    // A rebuild keeps where the bar was scrolled to.
    const int keptOffset = m_scroll->horizontalScrollBar()->value();
    delete m_scroll->takeWidget();
    m_scroll->setWidget(row);
    m_row = row;
    // An offset means another place once the reading direction has turned: the bar
    // centres again instead.
    const bool sameDirection = layoutDirection() == m_lastDirection;
    m_lastDirection = layoutDirection();
    if (!sameDirection)
        m_lastCentredIndex = -1;
    if (sameDirection && keptOffset > 0 && m_params.selectedIndex == m_lastCentredIndex) {
        QTimer::singleShot(0, this, [self, keptOffset] {
            if (self
                && (!self->m_animation
                    || self->m_animation->state() != QAbstractAnimation::Running))
                self->m_scroll->horizontalScrollBar()->setValue(keptOffset);
        });
    }

    if (m_params.selectedIndex != m_lastCentredIndex) {
        m_lastCentredIndex = m_params.selectedIndex;
        const int index = m_params.selectedIndex;
        const int count = int(m_params.visible.size());
        QTimer::singleShot(0, this, [self, index, count] {
            if (self)
                self->centerActivePill(index, count);
        });
    }
}

void BottomBar::centerActivePill(int index, int count)
{
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    if (count <= 0 || !m_row)
        return;
    if (!isVisible()) {
        // Not laid out yet: the bar centres once it is shown at its size.
        m_pendingCentre = index;
        return;
    }
    m_pendingCentre = -1;
    // The row takes its laid-out width now, so the scroll range is known.
    m_row->resize(qMax(m_row->sizeHint().width(), m_scroll->viewport()->width()),
                  m_scroll->viewport()->height());
    const int target = centredOffset(index, m_scroll->viewport()->width(), bar->maximum());
    // The scroll bar counts from the start edge in either direction.
    if (m_animation)
        m_animation->stop();
    const auto duration = AppTheme::animDuration(std::chrono::milliseconds(280));
    if (duration.count() == 0) {
        bar->setValue(target);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->setDuration(int(duration.count()));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, bar,
            [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<> BottomBar::confirmAndLogout()
{
    const QString language = MainShellNav::languageOf(m_container.read(localeProvider));
    QPointer<BottomBar> self(this);
    const bool confirmed = co_await VkConfirmDialog::show(
        this, localizationsForCode(language).shellSignOutTitle(),
        localizationsForCode(language).shellSignOutQuestion(),
        localizationsForCode(language).shellSignOut(),
        localizationsForCode(language).shellCancel());
    if (!confirmed || !self)
        co_return;
    if (self->m_params.logout)
        self->m_params.logout();
}

void BottomBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    retryCentre();
}

void BottomBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    retryCentre();
}

void BottomBar::retryCentre()
{
    if (m_pendingCentre < 0)
        return;
    QPointer<BottomBar> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_pendingCentre >= 0 && self->isVisible())
            self->centerActivePill(self->m_pendingCentre, int(self->m_params.visible.size()));
    });
}

void BottomBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), vk(this).surface);
    // The bar's elevation, seen as a faint edge along its top.
    p.fillRect(QRectF(0, 0, width(), 1), edge(this));
}

} // namespace varnek
