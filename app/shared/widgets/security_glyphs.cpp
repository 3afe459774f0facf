#include "shared/widgets/security_glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace varnek {
namespace {

// Everything is drawn on a 24 x 24 grid with 2-unit round strokes.
void drawGlyph(QPainter& p, SecurityGlyph glyph)
{
    switch (glyph) {
    case SecurityGlyph::lock:
    case SecurityGlyph::lockOpen: {
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
        QPainterPath shackle;
        shackle.moveTo(8, 11);
        shackle.lineTo(8, 7.5);
        shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
        if (glyph == SecurityGlyph::lock)
            shackle.lineTo(16, 11);
        p.drawPath(shackle);
        p.drawLine(QPointF(12, 15), QPointF(12, 17));
        break;
    }
    case SecurityGlyph::key:
        p.drawEllipse(QRectF(3, 8, 8, 8));
        p.drawLine(QPointF(11, 12), QPointF(21, 12));
        p.drawLine(QPointF(17, 12), QPointF(17, 15));
        p.drawLine(QPointF(20, 12), QPointF(20, 15));
        break;
    case SecurityGlyph::eye:
    case SecurityGlyph::eyeOff: {
        QPainterPath outline;
        outline.moveTo(2, 12);
        outline.quadTo(12, 2, 22, 12);
        outline.quadTo(12, 22, 2, 12);
        p.drawPath(outline);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (glyph == SecurityGlyph::eyeOff)
            p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    case SecurityGlyph::headset: {
        QPainterPath band;
        band.moveTo(4, 14);
        band.lineTo(4, 12);
        band.arcTo(QRectF(4, 4, 16, 16), 180, -180);
        band.lineTo(20, 14);
        p.drawPath(band);
        p.drawRoundedRect(QRectF(3, 13, 4, 6), 1.5, 1.5);
        p.drawRoundedRect(QRectF(17, 13, 4, 6), 1.5, 1.5);
        QPainterPath mic;
        mic.moveTo(19, 19);
        mic.quadTo(19, 21, 15, 21);
        mic.lineTo(13, 21);
        p.drawPath(mic);
        break;
    }
    case SecurityGlyph::mail:
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(3.5, 6.5), QPointF(12, 13), QPointF(20.5, 6.5)}));
        break;
    case SecurityGlyph::chat: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
        p.drawPath(bubble);
        p.drawPolyline(QPolygonF({QPointF(7, 17), QPointF(7, 21), QPointF(11, 17)}));
        break;
    }
    case SecurityGlyph::copy:
        p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        p.drawPolyline(QPolygonF(
            {QPointF(5, 16), QPointF(4, 16), QPointF(4, 4), QPointF(15, 4), QPointF(15, 5)}));
        break;
    case SecurityGlyph::chevronForward:
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
        break;
    }
}

class GlyphEngine final : public QIconEngine
{
public:
    GlyphEngine(SecurityGlyph glyph, QColor colour, bool mirrored)
        : m_glyph(glyph), m_colour(colour), m_mirrored(mirrored)
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const double side = qMin(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0,
                           rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        if (m_mirrored) {
            painter->translate(24, 0);
            painter->scale(-1, 1);
        }
        QColor colour = m_colour;
        if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * 0.4);
        painter->setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        drawGlyph(*painter, m_glyph);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphEngine(m_glyph, m_colour, m_mirrored); }

private:
    SecurityGlyph m_glyph;
    QColor m_colour;
    bool m_mirrored;
};

} // namespace

QIcon securityGlyphIcon(SecurityGlyph glyph, const QColor& colour, bool mirrored)
{
    return QIcon(new GlyphEngine(glyph, colour, mirrored));
}

} // namespace varnek
