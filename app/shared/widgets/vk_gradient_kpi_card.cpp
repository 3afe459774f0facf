#include "shared/widgets/vk_gradient_kpi_card.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/theme/app_theme.h"
#include "shared/widgets/brand_gradient.h"

namespace varnek {
namespace {

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor argb(QRgb v) { return QColor::fromRgba(v); }

QFont sized(QFont f, double px, QFont::Weight weight, double spacing)
{
    f.setPointSizeF(px * 72.0 / 96.0);
    f.setWeight(weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// A padlock, for locked figures (the card carries no icon font).
void paintLock(QPainter& p, const QRectF& box, const QColor& ink)
{
    const double w = box.width();
    QPen pen(ink, std::max(1.4, w * 0.11));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF shackle(box.left() + w * 0.28, box.top() + w * 0.06, w * 0.44, w * 0.5);
    p.drawArc(shackle, 0, 180 * 16);
    p.drawLine(QPointF(shackle.left(), shackle.center().y()),
               QPointF(shackle.left(), box.top() + w * 0.45));
    p.drawLine(QPointF(shackle.right(), shackle.center().y()),
               QPointF(shackle.right(), box.top() + w * 0.45));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(box.left() + w * 0.16, box.top() + w * 0.43, w * 0.68, w * 0.5),
                      w * 0.1, w * 0.1);
}

// A stable text hash (FNV-1a over the UTF-16 units): the same title gets the same pattern
// in every run.
quint32 stableHash(const QString& text)
{
    quint32 h = 2166136261u;
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

QList<BoxShadow> cardShadows(const std::pair<QColor, QColor>& g, bool highlighted, bool compact)
{
    return {{withOpacity(g.second, highlighted ? 0.38 : 0.25),
             compact ? 10.0 : 16.0,
             {0, compact ? 4.0 : 7.0}},
            {withOpacity(g.first, 0.12), 4, {0, 2}}};
}

ShadowExtent room(bool compact)
{
    // The room does not depend on the effect switches, so the card never jumps.
    return shadowExtent(cardShadows({Qt::transparent, Qt::transparent}, false, compact));
}

} // namespace

std::pair<QColor, QColor> VkGradientKpiCard::gradientFor(const QColor& colour, bool alert)
{
    if (alert)
        return {argb(0xFFF43F5E), argb(0xFFDC2626)};
    const Hsl hsl = toHsl(colour);
    const double h = hsl.hue;
    if (hsl.saturation < 0.12)
        return {argb(0xFF64748B), argb(0xFF334155)};
    if (h >= 335 || h < 15)
        return {argb(0xFFF43F5E), argb(0xFFE11D48)};
    if (h < 32)
        return {argb(0xFFFB923C), argb(0xFFEA580C)};
    if (h < 60)
        return {argb(0xFFFBBF24), argb(0xFFF97316)};
    if (h < 160)
        return {argb(0xFF10B981), argb(0xFF047857)};
    if (h < 192)
        return {argb(0xFF14B8A6), argb(0xFF0F766E)};
    if (h < 228)
        return {argb(0xFF22C1F5), argb(0xFF2563EB)};
    if (h < 262)
        return {argb(0xFF6366F1), argb(0xFF4338CA)};
    if (h < 305)
        return {argb(0xFF8B5CF6), argb(0xFF5B4CE6)};
    return {argb(0xFFEC4899), argb(0xFFBE185D)};
}

bool VkGradientKpiCard::usesBars(const QString& title, std::optional<bool> barsDecor)
{
    return barsDecor.value_or(stableHash(title) % 2 == 0);
}

QList<QPointF> VkGradientKpiCard::sparklinePoints(const QList<double>& values, const QSizeF& size)
{
    if (values.size() < 2)
        return {};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    double range = *hi - *lo;
    if (range == 0 || std::abs(range) < 0.001)
        range = 1;
    const double w = size.width();
    const double h = size.height();
    QList<QPointF> points;
    const auto n = values.size();
    for (qsizetype i = 0; i < n; ++i)
        points.append(QPointF(w / static_cast<double>(n - 1) * static_cast<double>(i),
                              h - 2 - (values[i] - *lo) / range * (h - 4)));
    return points;
}

void paintWhiteSparkline(QPainter& p, const QRectF& box, const QList<double>& values,
                         const QColor& ink)
{
    const QList<QPointF> local = VkGradientKpiCard::sparklinePoints(values, box.size());
    if (local.isEmpty())
        return;
    QPolygonF line;
    for (const QPointF& pt : local)
        line << pt + box.topLeft();
    QPolygonF area;
    area << QPointF(box.left(), box.bottom()) << line << QPointF(box.right(), box.bottom());
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, withOpacity(ink, 0.26));
    fill.setColorAt(1, withOpacity(ink, 0.02));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(area);
    QPen pen(withOpacity(ink, 0.72), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
    p.restore();
}

void paintWhiteDecor(QPainter& p, const QRectF& box, bool bars, const QColor& ink)
{
    const double W = box.width();
    const double H = box.height();
    const double x0 = box.left();
    const double y0 = box.top();
    p.save();
    if (bars) {
        static constexpr double kShares[] = {0.35, 0.58, 0.42, 0.78, 0.52, 0.9, 0.65, 0.48};
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(ink, 0.22));
        for (int i = 0; i < 8; ++i) {
            const double h = 0.72 * H * kShares[i];
            const QRectF bar(x0 + W - 82 + 9 * i, y0 + H - h, 5, h);
            QPainterPath path;
            path.addRoundedRect(bar, 3, 3);
            path.addRect(bar.adjusted(0, h / 2, 0, 0)); // square bottom
            path.setFillRule(Qt::WindingFill);
            p.drawPath(path);
        }
    } else {
        QPainterPath curve(QPointF(x0, y0 + 0.72 * H));
        curve.cubicTo(QPointF(x0 + 0.22 * W, y0 + 0.28 * H), QPointF(x0 + 0.38 * W, y0 + 0.85 * H),
                      QPointF(x0 + 0.58 * W, y0 + 0.45 * H));
        curve.cubicTo(QPointF(x0 + 0.75 * W, y0 + 0.12 * H), QPointF(x0 + 0.88 * W, y0 + 0.55 * H),
                      QPointF(x0 + W, y0 + 0.3 * H));
        QPainterPath area = curve;
        area.lineTo(x0 + W, y0 + H);
        area.lineTo(x0, y0 + H);
        area.closeSubpath();
        QLinearGradient fill(box.topLeft(), box.bottomLeft());
        fill.setColorAt(0, withOpacity(ink, 0.24));
        fill.setColorAt(1, withOpacity(ink, 0.03));
        p.setPen(Qt::NoPen);
        p.fillPath(area, fill);
        QPen pen(withOpacity(ink, 0.45), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
    }
    p.restore();
}

VkGradientKpiCard::VkGradientKpiCard(VkGradientKpiCardData data, QWidget* parent)
    : QWidget(parent), m_data(std::move(data))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    if (m_data.valueChild)
        m_data.valueChild->setParent(this);
    if (m_data.onTap)
        setCursor(Qt::PointingHandCursor);
}

QRectF VkGradientKpiCard::cardRect() const
{
    const ShadowExtent e = room(m_data.compact);
    return QRectF(rect()).adjusted(e.left, e.top, -e.right, -e.bottom);
}

double VkGradientKpiCard::contentHeight() const
{
    const bool c = m_data.compact;
    double h = (c ? 10 : 14) * 2;
    h += c ? 28 : 34; // top row: the icon tile is its tallest part
    h += c ? 6 : 10;  // gap
    h += (c ? 21 : 27) * 1.08;
    if (m_data.badge || !m_data.subtitle.isEmpty()) {
        h += c ? 5 : 9;
        h += std::max(11.0 * 1.2 + 5, (c ? 10.5 : 11.5) * 1.3);
    }
    return h;
}

QSize VkGradientKpiCard::sizeHint() const
{
    const ShadowExtent e = room(m_data.compact);
    const double band = m_data.compact ? 30 : 44;
    return QSize(
        static_cast<int>(std::ceil((m_data.compact ? 180 : 240) + e.left + e.right)),
        static_cast<int>(std::ceil(std::max(contentHeight(), band + 20) + e.top + e.bottom)));
}

QSize VkGradientKpiCard::minimumSizeHint() const { return QSize(120, sizeHint().height()); }

QRectF VkGradientKpiCard::valueRect() const
{
    const bool c = m_data.compact;
    const QRectF card = cardRect();
    const QRectF content = card.adjusted(c ? 12 : 16, c ? 10 : 14, c ? -12 : -16, c ? -10 : -14);
    const double top = content.top() + (c ? 28 : 34) + (c ? 6 : 10);
    return QRectF(content.left(), top, content.width(), (c ? 21 : 27) * 1.08);
}

void VkGradientKpiCard::resizeEvent(QResizeEvent* event)
{
    if (m_data.valueChild)
        m_data.valueChild->setGeometry(valueRect().toAlignedRect());
    QWidget::resizeEvent(event);
}

void VkGradientKpiCard::paintEvent(QPaintEvent*)
{
    const bool c = m_data.compact;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const auto gradient = gradientFor(m_data.color, m_data.alert);
    const double R = c ? 14 : 18;
    const QRectF card = cardRect();
    // Every text, icon and ornament on the gradient is this ink at some opacity.
    const QColor ink = vk(this).onColour;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (AppTheme::effectsEnabled())
        paintBoxShadows(p, card, R, cardShadows(gradient, m_data.highlighted, c));

    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0, gradient.first);
    fill.setColorAt(1, gradient.second);
    QPainterPath shape;
    shape.addRoundedRect(card, R, R);
    p.fillPath(shape, fill);

    p.save();
    p.setClipPath(shape);
    const double bandHeight = c ? 30 : 44;
    const QRectF band(card.left(), card.bottom() - bandHeight, card.width(), bandHeight);
    if (m_data.sparkline.size() >= 2)
        paintWhiteSparkline(p, band.adjusted(0, 8, 0, 0), m_data.sparkline, ink);
    else
        paintWhiteDecor(p, band, usesBars(m_data.title, m_data.barsDecor), ink);

    const QRectF content = card.adjusted(c ? 12 : 16, c ? 10 : 14, c ? -12 : -16, c ? -10 : -14);
    // Top row: title filling, 8 px, icon tile at the end.
    const double tile = c ? 28 : 34;
    const QRectF tileRect(rtl ? content.left() : content.right() - tile, content.top(), tile, tile);
    const QRectF titleRect(rtl ? content.left() + tile + 8 : content.left(), content.top(),
                           content.width() - tile - 8, tile);
    const QFont titleFont = sized(font(), c ? 11.5 : 13, QFont::Bold, -0.1);
    p.setFont(titleFont);
    p.setPen(withOpacity(ink, 0.92));
    const Qt::Alignment start = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    p.drawText(
        titleRect, start,
        QFontMetricsF(titleFont).elidedText(m_data.title, Qt::ElideRight, titleRect.width()));

    p.setPen(QPen(withOpacity(ink, 0.28), 1));
    p.setBrush(withOpacity(ink, 0.2));
    const double tileRadius = c ? 8 : 10;
    p.drawRoundedRect(tileRect.adjusted(0.5, 0.5, -0.5, -0.5), tileRadius, tileRadius);
    const double iconSize = c ? 15 : 17;
    const QRectF iconRect(tileRect.center().x() - iconSize / 2,
                          tileRect.center().y() - iconSize / 2, iconSize, iconSize);
    if (m_data.locked)
        paintLock(p, iconRect, ink);
    else if (!m_data.icon.isNull())
        p.drawPixmap(iconRect.topLeft(),
                     tintedIcon(m_data.icon, ink, static_cast<int>(iconSize), devicePixelRatioF()));
    if (m_data.alert) {
        const QRectF dot(tileRect.right() + 3 - 10, tileRect.top() - 3, 10, 10);
        p.setPen(QPen(gradient.second, 1.5));
        p.setBrush(vk(this).alertDot);
        p.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
    }

    // The value, scaled down (never up) to fit the width.
    const QRectF vr = valueRect();
    if (!m_data.valueChild) {
        QFont valueFont = sized(font(), c ? 21 : 27, QFont::Black, m_data.locked ? 2 : -0.6);
        const double natural = QFontMetricsF(valueFont).horizontalAdvance(m_data.value);
        if (natural > vr.width() && natural > 0) {
            const double scale = vr.width() / natural;
            valueFont = sized(font(), (c ? 21 : 27) * scale, QFont::Black,
                              (m_data.locked ? 2 : -0.6) * scale);
        }
        p.setFont(valueFont);
        p.setPen(ink);
        p.drawText(
            vr, start,
            QFontMetricsF(valueFont).elidedText(m_data.value, Qt::ElideRight, vr.width() + 1));
    }

    // Pill and subtitle.
    if (m_data.badge || !m_data.subtitle.isEmpty()) {
        double top = vr.bottom() + (c ? 5 : 9);
        const QFont badgeFont = sized(font(), 11, QFont::ExtraBold, 0);
        const QFontMetricsF bfm(badgeFont);
        double x = rtl ? content.right() : content.left();
        const double rowHeight = bfm.height() + 5;
        if (m_data.badge) {
            const double iconPart = m_data.badgeIcon.isNull() ? 0 : 11 + 2;
            const double pillWidth = std::min(bfm.horizontalAdvance(*m_data.badge) + iconPart + 14,
                                              content.width());
            const QRectF pill(rtl ? x - pillWidth : x, top, pillWidth, rowHeight);
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(ink, 0.22));
            p.drawRoundedRect(pill, rowHeight / 2, rowHeight / 2);
            QRectF inner = pill.adjusted(7, 2.5, -7, -2.5);
            if (!m_data.badgeIcon.isNull()) {
                const double ix = rtl ? inner.right() - 11 : inner.left();
                p.drawPixmap(QPointF(ix, inner.center().y() - 5.5),
                             tintedIcon(m_data.badgeIcon, ink, 11, devicePixelRatioF()));
                inner = rtl ? inner.adjusted(0, 0, -13, 0) : inner.adjusted(13, 0, 0, 0);
            }
            p.setFont(badgeFont);
            p.setPen(ink);
            p.drawText(inner, Qt::AlignCenter, *m_data.badge);
            x = rtl ? pill.left() - 7 : pill.right() + 7;
        }
        if (!m_data.subtitle.isEmpty()) {
            const QFont subFont = sized(font(), c ? 10.5 : 11.5, QFont::DemiBold, 0);
            const double w = rtl ? x - content.left() : content.right() - x;
            const QRectF sub(rtl ? content.left() : x, top, std::max(0.0, w), rowHeight);
            p.setFont(subFont);
            p.setPen(withOpacity(ink, 0.86));
            p.drawText(
                sub, start,
                QFontMetricsF(subFont).elidedText(m_data.subtitle, Qt::ElideRight, sub.width()));
        }
    }

    if (m_pressed && m_data.onTap)
        p.fillPath(shape, withOpacity(ink, AppTheme::motionEnabled() && AppTheme::effectsEnabled()
                                               ? 0.16
                                               : 0.08));
    p.restore();

    // The border sits on top of the clipped layers.
    p.setBrush(Qt::NoBrush);
    const double borderWidth = m_data.highlighted ? 2.5 : 1;
    p.setPen(QPen(m_data.highlighted ? ink : withOpacity(ink, 0.18), borderWidth));
    const double inset = borderWidth / 2;
    p.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), R - inset, R - inset);
}

void VkGradientKpiCard::mousePressEvent(QMouseEvent* event)
{
    if (m_data.onTap && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    event->accept();
}

void VkGradientKpiCard::mouseReleaseEvent(QMouseEvent* event)
{
    const bool was = m_pressed;
    m_pressed = false;
    update();
    if (was && m_data.onTap && cardRect().contains(event->position()))
        m_data.onTap();
    event->accept();
}

} // namespace varnek
