#include "shared/widgets/main_shell/shell_paint.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/app_theme.h"
#include "shared/widgets/main_shell/nav_destinations.h"

namespace varnek {

void paintNavIcon(QPainter& painter, const QRectF& box, const NavDestination& destination,
                  const QString& label, bool selected, const QColor& colour)
{
    Q_UNUSED(destination);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = box.adjusted(box.width() * 0.1, box.height() * 0.1, -box.width() * 0.1,
                                      -box.height() * 0.1);
    const double radius = frame.width() * 0.28;
    QString initial = label.trimmed().left(1);
    if (initial.size() == 1 && initial.at(0).isHighSurrogate())
        initial = label.trimmed().left(2);
    QFont font = painter.font();
    font.setPixelSize(qMax(6, int(frame.height() * 0.62)));
    font.setWeight(QFont::Black);
    painter.setFont(font);
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(frame, radius, radius);
        // The letter is cut out of the filled frame.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.setPen(Qt::black);
        painter.drawText(frame, Qt::AlignCenter, initial);
    } else {
        QPen pen(colour, qMax(1.2, frame.width() * 0.09));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double inset = pen.widthF() / 2;
        painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), radius, radius);
        painter.drawText(frame, Qt::AlignCenter, initial);
    }
    painter.restore();
}

void paintShellGlyph(QPainter& painter, const QRectF& box, ShellGlyph glyph, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = box.width();
    const double h = box.height();
    const double x = box.x();
    const double y = box.y();
    QPen pen(colour, qMax(1.3, w * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    auto at = [&](double fx, double fy) { return QPointF(x + fx * w, y + fy * h); };
    switch (glyph) {
    case ShellGlyph::logout: {
        QPainterPath door;
        door.moveTo(at(0.45, 0.18));
        door.lineTo(at(0.2, 0.18));
        door.lineTo(at(0.2, 0.82));
        door.lineTo(at(0.45, 0.82));
        painter.drawPath(door);
        painter.drawLine(at(0.42, 0.5), at(0.85, 0.5));
        painter.drawLine(at(0.7, 0.34), at(0.86, 0.5));
        painter.drawLine(at(0.7, 0.66), at(0.86, 0.5));
        break;
    }
    case ShellGlyph::chevronLeft:
        painter.drawLine(at(0.6, 0.28), at(0.38, 0.5));
        painter.drawLine(at(0.38, 0.5), at(0.6, 0.72));
        break;
    case ShellGlyph::chevronRight:
        painter.drawLine(at(0.4, 0.28), at(0.62, 0.5));
        painter.drawLine(at(0.62, 0.5), at(0.4, 0.72));
        break;
    case ShellGlyph::minimize: painter.drawLine(at(0.25, 0.5), at(0.75, 0.5)); break;
    case ShellGlyph::fullscreen:
        painter.drawPolyline(QPolygonF{at(0.22, 0.4), at(0.22, 0.22), at(0.4, 0.22)});
        painter.drawPolyline(QPolygonF{at(0.6, 0.22), at(0.78, 0.22), at(0.78, 0.4)});
        painter.drawPolyline(QPolygonF{at(0.78, 0.6), at(0.78, 0.78), at(0.6, 0.78)});
        painter.drawPolyline(QPolygonF{at(0.4, 0.78), at(0.22, 0.78), at(0.22, 0.6)});
        break;
    case ShellGlyph::fullscreenExit:
        painter.drawPolyline(QPolygonF{at(0.22, 0.4), at(0.4, 0.4), at(0.4, 0.22)});
        painter.drawPolyline(QPolygonF{at(0.6, 0.22), at(0.6, 0.4), at(0.78, 0.4)});
        painter.drawPolyline(QPolygonF{at(0.78, 0.6), at(0.6, 0.6), at(0.6, 0.78)});
        painter.drawPolyline(QPolygonF{at(0.4, 0.78), at(0.4, 0.6), at(0.22, 0.6)});
        break;
    case ShellGlyph::close:
        painter.drawLine(at(0.28, 0.28), at(0.72, 0.72));
        painter.drawLine(at(0.72, 0.28), at(0.28, 0.72));
        break;
    case ShellGlyph::person:
        painter.drawEllipse(QRectF(at(0.36, 0.14), at(0.64, 0.44)));
        painter.drawArc(QRectF(at(0.18, 0.56), at(0.82, 1.2)), 0, 180 * 16);
        break;
    case ShellGlyph::cloud: {
        QPainterPath cloud;
        cloud.moveTo(at(0.25, 0.75));
        cloud.arcTo(QRectF(at(0.08, 0.45), at(0.42, 0.75)), 270, -180);
        cloud.arcTo(QRectF(at(0.28, 0.22), at(0.72, 0.66)), 180, -180);
        cloud.arcTo(QRectF(at(0.6, 0.45), at(0.92, 0.75)), 90, -180);
        cloud.closeSubpath();
        painter.drawPath(cloud);
        break;
    }
    case ShellGlyph::lan:
        painter.drawRect(QRectF(at(0.38, 0.12), at(0.62, 0.34)));
        painter.drawLine(at(0.5, 0.34), at(0.5, 0.55));
        painter.drawLine(at(0.2, 0.55), at(0.8, 0.55));
        painter.drawLine(at(0.2, 0.55), at(0.2, 0.66));
        painter.drawLine(at(0.8, 0.55), at(0.8, 0.66));
        painter.drawRect(QRectF(at(0.08, 0.66), at(0.32, 0.88)));
        painter.drawRect(QRectF(at(0.68, 0.66), at(0.92, 0.88)));
        break;
    }
    painter.restore();
}

void paintCountBadge(QPainter& painter, const QRectF& iconBox, int count, bool onBrand,
                     bool rightToLeft, const QColor& brand, const QColor& danger,
                     const QColor& surface)
{
    if (count < 1)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QString text = MainShellNav::badgeText(count);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    const QFontMetricsF metrics(font);
    const double padX = count >= 10 ? 5 : 4;
    const double width = qMax(18.0, metrics.horizontalAdvance(text) + 2 * padX);
    const double height = qMax(18.0, metrics.height() + 2);
    // Pinned 6 px above the icon's top edge and 8 px past its end edge.
    const double endEdge = rightToLeft ? iconBox.left() - 8 : iconBox.right() + 8;
    const QRectF badge(rightToLeft ? endEdge : endEdge - width, iconBox.top() - 6, width, height);
    QColor fill = onBrand ? brand : danger;
    if (AppTheme::effectsEnabled()) {
        QColor glow = fill;
        glow.setAlphaF(0.45);
        paintBoxShadows(painter, badge, height / 2, {BoxShadow{glow, 6, QPointF(0, 1)}});
    }
    painter.setPen(QPen(surface, 1.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(badge, height / 2, height / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace varnek
