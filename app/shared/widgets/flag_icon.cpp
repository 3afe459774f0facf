#include "shared/widgets/flag_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace varnek {
namespace {

// A flag's colours are its own, the same in every theme.
namespace colours {
constexpr QRgb moroccoRed = 0xFFC1272D;
constexpr QRgb moroccoGreen = 0xFF006233;
constexpr QRgb franceBlue = 0xFF0055A4;
constexpr QRgb franceRed = 0xFFEF4135;
constexpr QRgb unionBlue = 0xFF012169;
constexpr QRgb unionRed = 0xFFC8102E;
constexpr QRgb white = 0xFFFFFFFF;
} // namespace colours

void paintMorocco(QPainter& p, const QRectF& r)
{
    p.fillRect(r, QColor::fromRgba(colours::moroccoRed));
    // The green interlaced star: a pentagram drawn as lines, not filled.
    const double radius = r.height() * 0.3;
    const QPointF centre = r.center();
    QPainterPath star;
    for (int i = 0; i <= 5; ++i) {
        const double angle = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        const QPointF point = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    p.setPen(QPen(QColor::fromRgba(colours::moroccoGreen), std::max(1.0, r.height() * 0.07)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(star);
}

void paintFrance(QPainter& p, const QRectF& r)
{
    const double third = r.width() / 3;
    p.fillRect(QRectF(r.left(), r.top(), third, r.height()), QColor::fromRgba(colours::franceBlue));
    p.fillRect(QRectF(r.left() + third, r.top(), third, r.height()),
               QColor::fromRgba(colours::white));
    p.fillRect(QRectF(r.left() + 2 * third, r.top(), r.width() - 2 * third, r.height()),
               QColor::fromRgba(colours::franceRed));
}

void paintUnion(QPainter& p, const QRectF& r)
{
    p.fillRect(r, QColor::fromRgba(colours::unionBlue));
    p.save();
    p.setClipRect(r);
    const double h = r.height();
    const auto stroke = [&p](QRgb colour, double width) {
        p.setPen(QPen(QColor::fromRgba(colour), width, Qt::SolidLine, Qt::FlatCap));
    };
    // The saltires, then the cross over them.
    stroke(colours::white, h * 0.2);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    stroke(colours::unionRed, h * 0.07);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    stroke(colours::white, h * 0.33);
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    stroke(colours::unionRed, h * 0.2);
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    p.restore();
}

// Draws the flag at whatever size the menu asks, 3:2 and centred, with a hairline edge so
// that France's white keeps its shape on a light menu.
class FlagEngine final : public QIconEngine
{
public:
    explicit FlagEngine(void (*paintFlag)(QPainter&, const QRectF&)) : m_paint(paintFlag) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        double w = rect.width();
        double h = w * 2 / 3;
        if (h > rect.height()) {
            h = rect.height();
            w = h * 3 / 2;
        }
        const QRectF flag(rect.left() + (rect.width() - w) / 2,
                          rect.top() + (rect.height() - h) / 2, w, h);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        QPainterPath rounded;
        rounded.addRoundedRect(flag, 2, 2);
        painter->setClipPath(rounded);
        m_paint(*painter, flag);
        painter->setClipping(false);
        QColor edge = Qt::black;
        edge.setAlphaF(0.2f);
        painter->setPen(QPen(edge, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(flag.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return picture;
    }

    QIconEngine* clone() const override { return new FlagEngine(m_paint); }

private:
    void (*m_paint)(QPainter&, const QRectF&);
};

} // namespace

QIcon flagIcon(const QString& code)
{
    if (code == QLatin1String("ar"))
        return QIcon(new FlagEngine(paintMorocco));
    if (code == QLatin1String("fr"))
        return QIcon(new FlagEngine(paintFrance));
    if (code == QLatin1String("en"))
        return QIcon(new FlagEngine(paintUnion));
    return {};
}

} // namespace varnek
