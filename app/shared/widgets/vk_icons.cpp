#include "shared/widgets/vk_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <initializer_list>

#include "shared/widgets/vk_paint.h"

namespace varnek {
namespace {

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

// The line glyphs, as centre lines that `glyphPath` strokes.
QPainterPath lineGlyph(VkGlyph glyph)
{
    QPainterPath lines;
    switch (glyph) {
    case VkGlyph::check: lines = polyline({{4.5, 12.5}, {9.5, 17.5}, {19.5, 7}}); break;
    case VkGlyph::history:
        lines.arcMoveTo(QRectF(4, 3, 18, 18), 200);
        lines.arcTo(QRectF(4, 3, 18, 18), 200, -310);
        lines.addPath(polyline({{2.2, 9.8}, {4.6, 13.2}, {7.6, 10.6}}));
        lines.addPath(polyline({{13, 7.5}, {13, 12}, {16, 14}}));
        break;
    case VkGlyph::pdf:
        lines = polyline({{14, 2.5},
                          {6, 2.5},
                          {5, 3.5},
                          {5, 20.5},
                          {6, 21.5},
                          {18, 21.5},
                          {19, 20.5},
                          {19, 7.5},
                          {14, 2.5}});
        lines.addPath(polyline({{14, 2.5}, {14, 7.5}, {19, 7.5}}));
        lines.addPath(polyline({{8.5, 17.5}, {8.5, 12.5}, {10.5, 12.5}, {10.5, 15}, {8.5, 15}}));
        lines.addPath(polyline({{13, 12.5}, {13, 17.5}}));
        lines.addPath(polyline({{13, 12.5}, {15.5, 12.5}}));
        lines.addPath(polyline({{13, 15}, {15, 15}}));
        break;
    case VkGlyph::refresh:
        lines.arcMoveTo(QRectF(4, 4, 16, 16), 60);
        lines.arcTo(QRectF(4, 4, 16, 16), 60, 290);
        lines.addPath(polyline({{14.5, 3}, {16.4, 5.2}, {14, 7.4}}));
        break;
    case VkGlyph::filter:
        lines = polyline(
            {{3, 4.5}, {21, 4.5}, {14, 12.5}, {14, 19.5}, {10, 21}, {10, 12.5}, {3, 4.5}});
        break;
    case VkGlyph::people:
        lines.addEllipse(QPointF(9, 8), 3.5, 3.5);
        lines.arcMoveTo(QRectF(2, 14, 14, 12), 180);
        lines.arcTo(QRectF(2, 14, 14, 12), 180, -180);
        lines.addPath(polyline({{15, 4.8}, {16.5, 4.6}}));
        lines.arcMoveTo(QRectF(13.5, 4.5, 7, 7), 100);
        lines.arcTo(QRectF(13.5, 4.5, 7, 7), 100, -200);
        lines.arcMoveTo(QRectF(16, 14, 8, 12), 90);
        lines.arcTo(QRectF(16, 14, 8, 12), 90, -90);
        break;
    case VkGlyph::trophy:
        lines = polyline({{7, 3.5}, {17, 3.5}, {17, 9}});
        lines.arcTo(QRectF(7, 4, 10, 10), 0, -180);
        lines.lineTo(7, 3.5);
        lines.addPath(polyline({{7, 5.5}, {3.5, 5.5}, {3.5, 7.5}, {7.5, 11.5}}));
        lines.addPath(polyline({{17, 5.5}, {20.5, 5.5}, {20.5, 7.5}, {16.5, 11.5}}));
        lines.addPath(polyline({{12, 14}, {12, 18}}));
        lines.addPath(polyline({{8, 20.5}, {16, 20.5}, {15, 18}, {9, 18}, {8, 20.5}}));
        break;
    case VkGlyph::inventory:
        lines = polyline({{3, 4}, {21, 4}, {21, 8}, {3, 8}, {3, 4}});
        lines.addPath(polyline({{4.5, 8}, {4.5, 20}, {19.5, 20}, {19.5, 8}}));
        lines.addPath(polyline({{9.5, 12}, {14.5, 12}}));
        break;
    case VkGlyph::truck:
        lines = polyline({{2, 6}, {14, 6}, {14, 16.5}, {2, 16.5}, {2, 6}});
        lines.addPath(polyline({{14, 9.5}, {18.5, 9.5}, {22, 13}, {22, 16.5}, {14, 16.5}}));
        lines.addEllipse(QPointF(6.5, 18), 2, 2);
        lines.addEllipse(QPointF(17.5, 18), 2, 2);
        break;
    case VkGlyph::starOutline:
        lines = polyline({{12, 2.8},
                          {14.7, 8.9},
                          {21.3, 9.5},
                          {16.3, 13.9},
                          {17.8, 20.4},
                          {12, 17},
                          {6.2, 20.4},
                          {7.7, 13.9},
                          {2.7, 9.5},
                          {9.3, 8.9},
                          {12, 2.8}});
        break;
    case VkGlyph::cartPlus:
        lines = polyline({{2, 3.5}, {5, 3.5}, {7.5, 15.5}, {19, 15.5}, {21, 7.5}, {16.5, 7.5}});
        lines.addEllipse(QPointF(9, 19.8), 1.6, 1.6);
        lines.addEllipse(QPointF(17.5, 19.8), 1.6, 1.6);
        lines.addPath(polyline({{12, 4}, {12, 11}}));
        lines.addPath(polyline({{8.5, 7.5}, {15.5, 7.5}}));
        break;
    case VkGlyph::lockClosed:
    case VkGlyph::lockOpen: {
        lines = polyline({{5, 11}, {19, 11}, {19, 21}, {5, 21}, {5, 11}});
        const bool open = glyph == VkGlyph::lockOpen;
        lines.moveTo(8, 11);
        lines.lineTo(8, 7);
        lines.arcTo(QRectF(8, 3, 8, 8), 180, -180);
        lines.lineTo(16, open ? 6 : 11);
        lines.addPath(polyline({{12, 15}, {12, 17}}));
        break;
    }
    default: break;
    }
    return lines;
}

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
    default:
        path = stroked(lineGlyph(glyph));
        path.setFillRule(Qt::WindingFill);
        break;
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
    // Pixmaps start transparent: the engine's default leaves them uninitialised, which
    // turns into a solid square once the pixmap is tinted.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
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

QIcon vkGlyphIcon(VkGlyph glyph) { return QIcon(new GlyphEngine(glyph)); }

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
