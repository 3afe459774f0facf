#include "features/auth/ui/login_glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace varnek::login {

namespace {

// Coordinates below are on a 24-unit grid, scaled to the box.
QPointF at(const QRectF& box, double x, double y)
{
    return {box.left() + box.width() * x / 24.0, box.top() + box.height() * y / 24.0};
}

QRectF square(const QRectF& box, double x, double y, double w, double h)
{
    return {at(box, x, y), at(box, x + w, y + h)};
}

class GlyphEngine final : public QIconEngine
{
public:
    GlyphEngine(LoginGlyph glyph, QColor colour) : m_glyph(glyph), m_colour(std::move(colour)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = m_colour;
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.35);
        paintLoginGlyph(*painter, QRectF(rect), m_glyph, c);
    }
    QIconEngine* clone() const override { return new GlyphEngine(m_glyph, m_colour); }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

private:
    LoginGlyph m_glyph;
    QColor m_colour;
};

} // namespace

void paintLoginGlyph(QPainter& painter, const QRectF& box, LoginGlyph glyph, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = box.width() / 24.0;
    QPen pen(colour, 2.0 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    switch (glyph) {
    case LoginGlyph::clock:
        painter.drawEllipse(square(box, 3, 3, 18, 18));
        painter.drawLine(c, at(box, 12, 7));
        painter.drawLine(c, at(box, 16, 14));
        break;
    case LoginGlyph::brightnessAuto:
        painter.drawEllipse(square(box, 3, 3, 18, 18));
        painter.setFont([&] {
            QFont f = painter.font();
            f.setPixelSize(qMax(1, qRound(11 * unit)));
            f.setBold(true);
            return f;
        }());
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("A"));
        break;
    case LoginGlyph::sun:
        painter.drawEllipse(square(box, 8, 8, 8, 8));
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            painter.drawLine(
                QPointF(c.x() + std::cos(a) * 7 * unit, c.y() + std::sin(a) * 7 * unit),
                QPointF(c.x() + std::cos(a) * 10 * unit, c.y() + std::sin(a) * 10 * unit));
        }
        break;
    case LoginGlyph::moon: {
        QPainterPath outer;
        outer.addEllipse(square(box, 3, 3, 18, 18));
        QPainterPath bite;
        bite.addEllipse(square(box, 9, 0, 16, 16));
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawPath(outer.subtracted(bite));
        break;
    }
    case LoginGlyph::globe:
        painter.drawEllipse(square(box, 3, 3, 18, 18));
        painter.drawEllipse(square(box, 8, 3, 8, 18));
        painter.drawLine(at(box, 3, 12), at(box, 21, 12));
        break;
    case LoginGlyph::minimize: painter.drawLine(at(box, 5, 17), at(box, 19, 17)); break;
    case LoginGlyph::fullscreen:
        painter.drawPolyline(QPolygonF{at(box, 4, 9), at(box, 4, 4), at(box, 9, 4)});
        painter.drawPolyline(QPolygonF{at(box, 15, 4), at(box, 20, 4), at(box, 20, 9)});
        painter.drawPolyline(QPolygonF{at(box, 20, 15), at(box, 20, 20), at(box, 15, 20)});
        painter.drawPolyline(QPolygonF{at(box, 9, 20), at(box, 4, 20), at(box, 4, 15)});
        break;
    case LoginGlyph::fullscreenExit:
        painter.drawPolyline(QPolygonF{at(box, 4, 9), at(box, 9, 9), at(box, 9, 4)});
        painter.drawPolyline(QPolygonF{at(box, 15, 4), at(box, 15, 9), at(box, 20, 9)});
        painter.drawPolyline(QPolygonF{at(box, 20, 15), at(box, 15, 15), at(box, 15, 20)});
        painter.drawPolyline(QPolygonF{at(box, 9, 20), at(box, 9, 15), at(box, 4, 15)});
        break;
    case LoginGlyph::close:
        painter.drawLine(at(box, 6, 6), at(box, 18, 18));
        painter.drawLine(at(box, 18, 6), at(box, 6, 18));
        break;
    case LoginGlyph::key:
        painter.drawEllipse(square(box, 3, 8, 8, 8));
        painter.drawLine(at(box, 11, 12), at(box, 21, 12));
        painter.drawLine(at(box, 18, 12), at(box, 18, 16));
        painter.drawLine(at(box, 21, 12), at(box, 21, 15));
        break;
    case LoginGlyph::eye:
    case LoginGlyph::eyeOff: {
        QPainterPath lid;
        lid.moveTo(at(box, 2, 12));
        lid.quadTo(at(box, 12, 2), at(box, 22, 12));
        lid.quadTo(at(box, 12, 22), at(box, 2, 12));
        painter.drawPath(lid);
        painter.drawEllipse(square(box, 9, 9, 6, 6));
        if (glyph == LoginGlyph::eyeOff)
            painter.drawLine(at(box, 4, 3), at(box, 20, 21));
        break;
    }
    case LoginGlyph::check:
        painter.drawPolyline(QPolygonF{at(box, 5, 12.5), at(box, 10, 17.5), at(box, 19, 7)});
        break;
    case LoginGlyph::backspace: {
        QPainterPath tag;
        tag.moveTo(at(box, 8, 5));
        tag.lineTo(at(box, 21, 5));
        tag.lineTo(at(box, 21, 19));
        tag.lineTo(at(box, 8, 19));
        tag.lineTo(at(box, 2, 12));
        tag.closeSubpath();
        painter.drawPath(tag);
        painter.drawLine(at(box, 11, 9), at(box, 17, 15));
        painter.drawLine(at(box, 17, 9), at(box, 11, 15));
        break;
    }
    case LoginGlyph::nfc:
        painter.drawRoundedRect(square(box, 4, 4, 16, 16), 3 * unit, 3 * unit);
        painter.drawArc(square(box, 7, 8, 8, 8), -60 * 16, 120 * 16);
        painter.drawArc(square(box, 5, 6, 12, 12), -60 * 16, 120 * 16);
        break;
    case LoginGlyph::qr:
        painter.drawRect(square(box, 3, 3, 7, 7));
        painter.drawRect(square(box, 14, 3, 7, 7));
        painter.drawRect(square(box, 3, 14, 7, 7));
        painter.setBrush(colour);
        painter.drawRect(square(box, 14, 14, 3, 3));
        painter.drawRect(square(box, 18, 18, 3, 3));
        break;
    case LoginGlyph::touch: {
        QPainterPath finger;
        finger.moveTo(at(box, 10, 21));
        finger.lineTo(at(box, 8, 14));
        finger.moveTo(at(box, 10, 15));
        finger.lineTo(at(box, 10, 6));
        finger.arcTo(square(box, 10, 4, 3, 3), 180, -180);
        finger.lineTo(at(box, 13, 13));
        finger.lineTo(at(box, 18, 14));
        finger.lineTo(at(box, 17, 21));
        painter.drawPath(finger);
        break;
    }
    case LoginGlyph::lockOpen:
        painter.drawRoundedRect(square(box, 5, 11, 14, 10), 2 * unit, 2 * unit);
        painter.drawArc(square(box, 7, 3, 10, 12), 0, 180 * 16);
        painter.drawLine(at(box, 7, 9), at(box, 7, 11));
        break;
    case LoginGlyph::refresh:
        painter.drawArc(square(box, 4, 4, 16, 16), 60 * 16, 280 * 16);
        painter.drawPolyline(QPolygonF{at(box, 14, 3), at(box, 17, 6), at(box, 14, 9)});
        break;
    case LoginGlyph::storefront:
        painter.drawRect(square(box, 5, 11, 14, 9));
        painter.drawPolyline(QPolygonF{at(box, 3, 11), at(box, 5, 4), at(box, 19, 4),
                                       at(box, 21, 11), at(box, 3, 11)});
        painter.drawRect(square(box, 10, 14, 4, 6));
        break;
    case LoginGlyph::arrowForward:
        painter.drawLine(at(box, 4, 12), at(box, 20, 12));
        painter.drawPolyline(QPolygonF{at(box, 13, 5), at(box, 20, 12), at(box, 13, 19)});
        break;
    }
    painter.restore();
}

QIcon loginGlyphIcon(LoginGlyph glyph, const QColor& colour)
{
    return QIcon(new GlyphEngine(glyph, colour));
}

} // namespace varnek::login
