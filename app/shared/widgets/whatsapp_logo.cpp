#include "shared/widgets/whatsapp_logo.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace varnek {

WhatsAppLogo::WhatsAppLogo(double size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), m_size(size), m_color(std::move(color))
{
    setAttribute(Qt::WA_TranslucentBackground);
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
}

bool WhatsAppLogo::onWhiteDisc() const
{
    return m_color && m_color->rgba() == 0xFFFFFFFF && m_size < 48;
}

QSize WhatsAppLogo::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size));
    return QSize(side, side);
}

void WhatsAppLogo::paintMark(QPainter& painter, const QRectF& box, const QColor& bubble,
                             const QColor& ink)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 100.0, box.height() / 100.0);
    painter.setPen(Qt::NoPen);

    // The bubble: a disc with its tail at the bottom left, then a white ring inside it.
    QPainterPath outer;
    outer.addEllipse(QPointF(52, 48), 46, 46);
    QPainterPath tail;
    tail.moveTo(14, 70);
    tail.lineTo(4, 97);
    tail.lineTo(33, 88);
    tail.closeSubpath();
    outer = outer.united(tail);
    painter.setBrush(bubble);
    painter.drawPath(outer);

    QPainterPath ring;
    ring.addEllipse(QPointF(52, 48), 38, 38);
    QPainterPath ringTail;
    ringTail.moveTo(20, 68);
    ringTail.lineTo(13, 88);
    ringTail.lineTo(34, 81);
    ringTail.closeSubpath();
    ring = ring.united(ringTail);
    QPainterPath inner;
    inner.addEllipse(QPointF(52, 48), 32, 32);
    QPainterPath innerTail;
    innerTail.moveTo(25, 67);
    innerTail.lineTo(21, 80);
    innerTail.lineTo(35, 75);
    innerTail.closeSubpath();
    inner = inner.united(innerTail);
    painter.setBrush(ink);
    painter.drawPath(ring.subtracted(inner));

    // The handset, tilted as in the mark: earpiece top left, mouthpiece bottom right.
    QPainterPath handset;
    handset.moveTo(36, 31);
    handset.cubicTo(38, 28, 42, 27, 44, 30);
    handset.lineTo(48, 38);
    handset.cubicTo(49, 41, 47, 43, 45, 45);
    handset.cubicTo(47, 51, 52, 56, 58, 58);
    handset.cubicTo(60, 56, 62, 54, 65, 55);
    handset.lineTo(72, 59);
    handset.cubicTo(75, 61, 74, 65, 71, 67);
    handset.cubicTo(66, 71, 58, 70, 50, 64);
    handset.cubicTo(42, 58, 35, 50, 33, 42);
    handset.cubicTo(32, 37, 33, 34, 36, 31);
    handset.closeSubpath();
    painter.drawPath(handset);
    painter.restore();
}

void WhatsAppLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, m_size, m_size);
    if (onWhiteDisc()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(box);
        paintMark(painter, box.adjusted(1.5, 1.5, -1.5, -1.5), QColor::fromRgba(kWhatsAppGreen),
                  Qt::white);
        return;
    }
    // The mark keeps its own colours, as a picture of it would; the caller's colour only
    // decides the white disc above.
    paintMark(painter, box, QColor::fromRgba(kWhatsAppGreen), Qt::white);
}

} // namespace varnek
