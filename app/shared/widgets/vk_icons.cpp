#include "shared/widgets/vk_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace varnek {
namespace {

// Shapes on a 24-unit grid, the grid the rounded glyph set is drawn on.
QPainterPath glyphPath(VkGlyph glyph)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    switch (glyph) {
    case VkGlyph::checkCircle: {
        path.addEllipse(QPointF(12, 12), 10, 10);
        QPainterPath tick;
        tick.moveTo(6.9, 12.4);
        tick.lineTo(10.3, 15.8);
        tick.lineTo(17.1, 9.0);
        QPainterPathStroker stroker;
        stroker.setWidth(2.2);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        path = path.subtracted(stroker.createStroke(tick));
        break;
    }
    case VkGlyph::info:
    case VkGlyph::error: {
        path.addEllipse(QPointF(12, 12), 10, 10);
        QPainterPath mark;
        const bool info = glyph == VkGlyph::info;
        mark.addRoundedRect(QRectF(11, info ? 10.6 : 6.6, 2, 6.6), 1, 1);
        mark.addEllipse(QPointF(12, info ? 7.6 : 16.4), 1.25, 1.25);
        path = path.subtracted(mark);
        break;
    }
    case VkGlyph::warning: {
        QPainterPath triangle;
        triangle.moveTo(12, 2.6);
        triangle.lineTo(22.4, 20.6);
        triangle.lineTo(1.6, 20.6);
        triangle.closeSubpath();
        QPainterPathStroker rounder;
        rounder.setWidth(1.6);
        rounder.setJoinStyle(Qt::RoundJoin);
        path = triangle.united(rounder.createStroke(triangle));
        QPainterPath mark;
        mark.addRoundedRect(QRectF(11, 8.6, 2, 6), 1, 1);
        mark.addEllipse(QPointF(12, 17.4), 1.2, 1.2);
        path = path.subtracted(mark);
        break;
    }
    case VkGlyph::deleteOutline:
    case VkGlyph::deleteFilled: {
        QPainterPath can;
        can.addRoundedRect(QRectF(6, 7, 12, 14), 2, 2);
        if (glyph == VkGlyph::deleteOutline) {
            QPainterPath inner;
            inner.addRect(QRectF(8, 9, 8, 10));
            can = can.subtracted(inner);
        }
        QPainterPath lid;
        lid.addRoundedRect(QRectF(4.5, 4, 15, 2), 1, 1);
        lid.addRoundedRect(QRectF(9.5, 2.8, 5, 2), 1, 1);
        path = can.united(lid);
        break;
    }
    case VkGlyph::chat: {
        path.addRoundedRect(QRectF(2, 2, 20, 16), 2.5, 2.5);
        QPainterPath tail;
        tail.moveTo(2, 16);
        tail.lineTo(2, 22);
        tail.lineTo(7, 17);
        tail.closeSubpath();
        path = path.united(tail);
        QPainterPath lines;
        lines.addRoundedRect(QRectF(6, 6.2, 12, 1.8), 0.9, 0.9);
        lines.addRoundedRect(QRectF(6, 9.2, 12, 1.8), 0.9, 0.9);
        lines.addRoundedRect(QRectF(6, 12.2, 8, 1.8), 0.9, 0.9);
        path = path.subtracted(lines);
        break;
    }
    }
    return path;
}

class GlyphEngine final : public QIconEngine
{
public:
    explicit GlyphEngine(VkGlyph glyph) : m_glyph(glyph) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        paintVkGlyph(*painter, QRectF(rect), m_glyph, Qt::black);
    }
    QIconEngine* clone() const override { return new GlyphEngine(m_glyph); }

private:
    VkGlyph m_glyph;
};

} // namespace

void paintVkGlyph(QPainter& painter, const QRectF& box, VkGlyph glyph, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(glyphPath(glyph));
    painter.restore();
}

QIcon vkGlyphIcon(VkGlyph glyph)
{
    return QIcon(new GlyphEngine(glyph));
}

QPixmap tintedIconPixmap(const QIcon& icon, int size, const QColor& colour, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    icon.paint(&painter, QRect(0, 0, size, size));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(0, 0, size, size), colour);
    return pixmap;
}

} // namespace varnek
