#include "shared/widgets/brand_gradient.h"

#include <QPainter>

namespace varnek {

QLinearGradient brandGradient(const QRectF& rect)
{
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, QColor::fromRgba(0xFF14204F));
    g.setColorAt(0.55, QColor::fromRgba(0xFF1E45E0));
    g.setColorAt(1, QColor::fromRgba(0xFF2D5BFF));
    return g;
}

QPixmap tintedIcon(const QIcon& icon, const QColor& colour, int size, qreal devicePixelRatio)
{
    if (icon.isNull())
        return {};
    QPixmap pixmap = icon.pixmap(QSize(size, size), devicePixelRatio);
    QPainter p(&pixmap);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pixmap.rect(), colour);
    return pixmap;
}

} // namespace varnek
