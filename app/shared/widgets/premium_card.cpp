#include "shared/widgets/premium_card.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/app_theme.h"

namespace varnek {

PremiumCard::PremiumCard(QWidget* child, QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setSpacing(0);
    updateMargins();
    if (child)
        setChild(child);
}

void PremiumCard::setChild(QWidget* child)
{
    if (m_child == child)
        return;
    delete m_child;
    m_child = child;
    if (child)
        m_layout->addWidget(child);
}

void PremiumCard::setPadding(int padding)
{
    m_padding = padding;
    updateMargins();
}

void PremiumCard::setRadius(double radius)
{
    m_radius = radius;
    update();
}

void PremiumCard::setAccent(std::optional<CardAccent> accent)
{
    m_accent = accent;
    update();
}

void PremiumCard::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QRectF PremiumCard::boxRect() const
{
    const ShadowExtent e = shadowExtent(AppTheme::cardShadow());
    return QRectF(rect()).adjusted(e.left, e.top, -e.right, -e.bottom);
}

void PremiumCard::updateMargins()
{
    const ShadowExtent e = shadowExtent(AppTheme::cardShadow());
    m_layout->setContentsMargins(
        static_cast<int>(e.left) + m_padding, static_cast<int>(e.top) + m_padding,
        static_cast<int>(e.right) + m_padding, static_cast<int>(e.bottom) + m_padding);
    update();
}

void PremiumCard::showEvent(QShowEvent* event)
{
    // The effect switches may have changed since the card was made.
    updateMargins();
    QWidget::showEvent(event);
}

void PremiumCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        update();
    QWidget::changeEvent(event);
}

void PremiumCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    paintBoxShadows(p, box, m_radius, AppTheme::cardShadow());

    const VkThemeTokens tokens = vk(this);
    p.setPen(QPen(tokens.cardRim, 1.2));
    p.setBrush(tokens.surface);
    p.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), m_radius, m_radius);

    if (m_accent) {
        // A 4 px strip on the start edge with its outer corners rounded; a 4 px wide box
        // cannot carry more than a 4 px corner.
        const double width = 4;
        const double r = std::min(20.0, width);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF strip = rtl ? QRectF(box.right() - width, box.top(), width, box.height())
                                 : QRectF(box.left(), box.top(), width, box.height());
        QPainterPath path;
        path.addRoundedRect(strip, r, r);
        // Square the end side by adding the inner half as a plain rectangle.
        path.addRect(rtl ? strip.adjusted(0, 0, -width / 2, 0)
                         : strip.adjusted(width / 2, 0, 0, 0));
        path.setFillRule(Qt::WindingFill);
        p.setPen(Qt::NoPen);
        p.setBrush(m_accent->color);
        p.drawPath(path);
    }

    if (m_pressed && m_onTap && AppTheme::motionEnabled() && AppTheme::effectsEnabled()) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        QColor ink = AppTheme::inkOf(this);
        ink.setAlphaF(0.08f);
        p.fillPath(clip, ink);
    }
}

void PremiumCard::mousePressEvent(QMouseEvent* event)
{
    if (m_onTap && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PremiumCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressed) {
        m_pressed = false;
        update();
        if (boxRect().contains(event->position()) && m_onTap)
            m_onTap();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace varnek
