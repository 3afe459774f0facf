#include "shared/widgets/main_shell/shell_paint.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include "core/theme/app_theme.h"
#include "core/ui/material_icon.h"
#include "shared/widgets/main_shell/nav_destinations.h"

namespace varnek {

void paintNavIcon(QPainter& painter, const QRectF& box, const NavDestination& destination,
                  const QColor& colour, Qt::LayoutDirection direction)
{
    painter.save();
    if (destination.mirrorInRtl && direction == Qt::RightToLeft) {
        painter.translate(box.center().x(), 0);
        painter.scale(-1, 1);
        painter.translate(-box.center().x(), 0);
    }
    paintMaterialIcon(painter, box, destination.icon, colour);
    painter.restore();
}

void paintCountBadge(QPainter& painter, const QRectF& iconBox, int count, bool onBrand,
                     bool rightToLeft, const QColor& brand, const QColor& danger,
                     const QColor& surface, const QColor& ink)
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
    painter.setPen(ink);
    painter.drawText(badge, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace varnek
