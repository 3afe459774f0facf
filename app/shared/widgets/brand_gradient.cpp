#include "shared/widgets/brand_gradient.h"

#include <QPainter>

#include "core/theme/vk_theme_tokens.h"

namespace varnek {

QLinearGradient brandGradient(const QRectF& rect)
{
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    // The product's logo looks the same in both brightnesses.
    const VkThemeTokens logo = vk(nullptr);
    g.setColorAt(0, logo.logoStart);
    g.setColorAt(0.55, logo.logoMiddle);
    g.setColorAt(1, logo.logoEnd);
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
