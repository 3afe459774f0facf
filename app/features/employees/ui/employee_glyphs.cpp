#include "features/employees/ui/employee_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include "shared/widgets/vk_paint.h"

namespace varnek {

namespace {

// Shoulders: a half-round arc from `left` to `right` at `baseline`.
void shoulders(QPainterPath& path, double left, double right, double baseline)
{
    const double width = right - left;
    path.moveTo(left, baseline);
    path.arcTo(QRectF(left, baseline - width * 0.55, width, width * 1.1), 180, -180);
}

QPainterPath glyphPath(EmployeeGlyph glyph)
{
    QPainterPath lines;
    QPainterPath solid;
    switch (glyph) {
    case EmployeeGlyph::person:
        lines.addEllipse(QPointF(12, 8), 3.6, 3.6);
        shoulders(lines, 5, 19, 20);
        break;
    case EmployeeGlyph::people:
        lines.addEllipse(QPointF(9, 8.5), 3.2, 3.2);
        shoulders(lines, 3, 15, 20);
        lines.addEllipse(QPointF(16.5, 8), 2.6, 2.6);
        lines.moveTo(17, 13.2);
        lines.quadTo(21.5, 13.6, 21.5, 19);
        break;
    case EmployeeGlyph::personAdd:
        lines.addEllipse(QPointF(10, 8), 3.4, 3.4);
        shoulders(lines, 3.5, 16.5, 20);
        lines.moveTo(19, 6);
        lines.lineTo(19, 12);
        lines.moveTo(16, 9);
        lines.lineTo(22, 9);
        break;
    case EmployeeGlyph::edit:
        lines.moveTo(4, 20);
        lines.lineTo(5, 15.5);
        lines.lineTo(15.5, 5);
        lines.lineTo(19, 8.5);
        lines.lineTo(8.5, 19);
        lines.closeSubpath();
        lines.moveTo(13.5, 7);
        lines.lineTo(17, 10.5);
        break;
    case EmployeeGlyph::restore:
        lines.arcMoveTo(QRectF(4, 4, 16, 16), 150);
        lines.arcTo(QRectF(4, 4, 16, 16), 150, -300);
        lines.moveTo(5.1, 15.9);
        lines.lineTo(4.2, 11.2);
        lines.moveTo(5.1, 15.9);
        lines.lineTo(9.4, 14.2);
        lines.moveTo(12, 8);
        lines.lineTo(12, 12);
        lines.lineTo(14.5, 14);
        break;
    case EmployeeGlyph::deleteForever:
        lines.addRoundedRect(QRectF(6.5, 7.5, 11, 13), 1.8, 1.8);
        lines.moveTo(4.5, 5);
        lines.lineTo(19.5, 5);
        lines.moveTo(10, 3.5);
        lines.lineTo(14, 3.5);
        lines.moveTo(9.8, 11);
        lines.lineTo(14.2, 17);
        lines.moveTo(14.2, 11);
        lines.lineTo(9.8, 17);
        break;
    case EmployeeGlyph::close:
        lines.moveTo(6, 6);
        lines.lineTo(18, 18);
        lines.moveTo(18, 6);
        lines.lineTo(6, 18);
        break;
    case EmployeeGlyph::check:
        lines.moveTo(5, 12.5);
        lines.lineTo(10, 17.5);
        lines.lineTo(19.5, 7);
        break;
    case EmployeeGlyph::eye:
    case EmployeeGlyph::eyeOff:
        lines.moveTo(2.5, 12);
        lines.quadTo(12, 2, 21.5, 12);
        lines.quadTo(12, 22, 2.5, 12);
        lines.addEllipse(QPointF(12, 12), 3, 3);
        if (glyph == EmployeeGlyph::eyeOff) {
            lines.moveTo(4, 4);
            lines.lineTo(20, 20);
        }
        break;
    case EmployeeGlyph::adminPanel:
        lines.moveTo(12, 2.5);
        lines.lineTo(19.5, 5.5);
        lines.lineTo(19.5, 11);
        lines.quadTo(19.5, 18, 12, 21.5);
        lines.quadTo(4.5, 18, 4.5, 11);
        lines.lineTo(4.5, 5.5);
        lines.closeSubpath();
        lines.addEllipse(QPointF(12, 10), 2, 2);
        lines.moveTo(8.5, 16.5);
        lines.quadTo(12, 12.5, 15.5, 16.5);
        break;
    case EmployeeGlyph::badge:
        lines.addRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
        lines.addRoundedRect(QRectF(9.5, 3, 5, 4), 1, 1);
        lines.addEllipse(QPointF(9, 12.5), 2, 2);
        lines.moveTo(13.5, 11.5);
        lines.lineTo(18, 11.5);
        lines.moveTo(13.5, 15);
        lines.lineTo(17, 15);
        lines.moveTo(6, 17.5);
        lines.quadTo(9, 14.5, 12, 17.5);
        break;
    case EmployeeGlyph::pin:
        lines.addRoundedRect(QRectF(2.5, 6.5, 19, 11), 2.5, 2.5);
        for (double x : {7.0, 12.0, 17.0})
            solid.addEllipse(QPointF(x, 12), 1.6, 1.6);
        break;
    case EmployeeGlyph::key:
        lines.addEllipse(QPointF(7.5, 12), 4, 4);
        lines.moveTo(11.5, 12);
        lines.lineTo(21, 12);
        lines.moveTo(18, 12);
        lines.lineTo(18, 15.5);
        lines.moveTo(15, 12);
        lines.lineTo(15, 14.5);
        break;
    case EmployeeGlyph::moreVert:
        for (double y : {5.5, 12.0, 18.5})
            solid.addEllipse(QPointF(12, y), 2, 2);
        break;
    case EmployeeGlyph::identity:
        lines.addRoundedRect(QRectF(3, 5, 18, 14), 2.5, 2.5);
        lines.addEllipse(QPointF(9, 11), 2.2, 2.2);
        lines.moveTo(5.8, 16.5);
        lines.quadTo(9, 13.5, 12.2, 16.5);
        lines.moveTo(14.5, 10);
        lines.lineTo(18, 10);
        lines.moveTo(14.5, 13.5);
        lines.lineTo(17, 13.5);
        break;
    case EmployeeGlyph::access:
        lines.addRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        lines.moveTo(8, 10.5);
        lines.lineTo(8, 7.5);
        lines.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        lines.lineTo(16, 10.5);
        solid.addEllipse(QPointF(12, 15.5), 1.6, 1.6);
        break;
    case EmployeeGlyph::pages:
        for (double y : {4.0, 13.0})
            for (double x : {4.0, 13.0})
                lines.addRoundedRect(QRectF(x, y, 7, 7), 1.5, 1.5);
        break;
    case EmployeeGlyph::money:
        lines.addRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        lines.addEllipse(QPointF(12, 12), 2.8, 2.8);
        break;
    case EmployeeGlyph::toggle:
        lines.addRoundedRect(QRectF(2.5, 7, 19, 10), 5, 5);
        solid.addEllipse(QPointF(16.5, 12), 3, 3);
        break;
    case EmployeeGlyph::sales:
        lines.moveTo(2.5, 4);
        lines.lineTo(5.5, 4);
        lines.lineTo(8, 15);
        lines.lineTo(18.5, 15);
        lines.lineTo(20.5, 7.5);
        lines.lineTo(6.5, 7.5);
        solid.addEllipse(QPointF(9, 19), 1.8, 1.8);
        solid.addEllipse(QPointF(17, 19), 1.8, 1.8);
        break;
    case EmployeeGlyph::inventory:
        lines.moveTo(12, 2.5);
        lines.lineTo(20.5, 7);
        lines.lineTo(20.5, 17);
        lines.lineTo(12, 21.5);
        lines.lineTo(3.5, 17);
        lines.lineTo(3.5, 7);
        lines.closeSubpath();
        lines.moveTo(3.5, 7);
        lines.lineTo(12, 11.5);
        lines.lineTo(20.5, 7);
        lines.moveTo(12, 11.5);
        lines.lineTo(12, 21.5);
        break;
    case EmployeeGlyph::finance:
        lines.moveTo(3, 20.5);
        lines.lineTo(21, 20.5);
        for (const auto& [x, top] :
             {std::pair{6.0, 13.0}, std::pair{12.0, 8.0}, std::pair{18.0, 4.0}}) {
            lines.moveTo(x, 17.5);
            lines.lineTo(x, top);
        }
        break;
    case EmployeeGlyph::restaurant:
        lines.moveTo(7, 3);
        lines.lineTo(7, 21);
        lines.moveTo(4.5, 3);
        lines.lineTo(4.5, 8);
        lines.quadTo(7, 11, 9.5, 8);
        lines.lineTo(9.5, 3);
        lines.moveTo(17, 21);
        lines.lineTo(17, 3);
        lines.quadTo(13.5, 6, 14, 13);
        lines.lineTo(17, 13);
        break;
    case EmployeeGlyph::delivery:
        lines.addRoundedRect(QRectF(2, 6, 12, 10), 1.2, 1.2);
        lines.moveTo(14, 9);
        lines.lineTo(18.5, 9);
        lines.lineTo(21.5, 12.5);
        lines.lineTo(21.5, 16);
        lines.lineTo(14, 16);
        lines.addEllipse(QPointF(6.5, 18), 2, 2);
        lines.addEllipse(QPointF(17.5, 18), 2, 2);
        break;
    case EmployeeGlyph::system:
        lines.addEllipse(QPointF(12, 12), 3, 3);
        for (int i = 0; i < 8; ++i) {
            QTransform turn;
            turn.translate(12, 12);
            turn.rotate(i * 45.0);
            lines.moveTo(turn.map(QPointF(0, -6.5)));
            lines.lineTo(turn.map(QPointF(0, -9.5)));
        }
        lines.addEllipse(QPointF(12, 12), 6.5, 6.5);
        break;
    }
    QPainterPath result = stroked(lines);
    result.addPath(solid);
    result.setFillRule(Qt::WindingFill);
    return result;
}

} // namespace

QPixmap employeeGlyphPixmap(EmployeeGlyph glyph, int size, const QColor& colour,
                            qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 24.0, size / 24.0);
    painter.fillPath(glyphPath(glyph), colour);
    return pixmap;
}

QIcon employeeGlyphIcon(EmployeeGlyph glyph, const QColor& colour)
{
    QIcon icon;
    for (int size : {16, 20, 24, 32})
        icon.addPixmap(employeeGlyphPixmap(glyph, size, colour, 1.0));
    for (int size : {16, 20, 24, 32})
        icon.addPixmap(employeeGlyphPixmap(glyph, size, colour, 2.0));
    return icon;
}

} // namespace varnek
