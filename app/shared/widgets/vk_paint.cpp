#include "shared/widgets/vk_paint.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <vector>

#include "core/theme/app_theme.h"

namespace varnek {

QFont vkFont(const QFont& base, double pixels, int weight)
{
    QFont font = base;
    // Point sizes keep fractions where pixel sizes do not; 0.75 pt per logical pixel
    // at the 96 dpi logical resolution Qt lays out in.
    font.setPointSizeF(pixels * 0.75);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

namespace {

// One box-blur pass over the alpha channel, along rows (`horizontal`) or columns.
void boxBlurAlpha(QImage& image, int radius, bool horizontal)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> source(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) -> QRgb* {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(line)) + i
                              : reinterpret_cast<QRgb*>(image.scanLine(i)) + line;
        };
        for (int i = 0; i < length; ++i)
            source[static_cast<size_t>(i)] = qAlpha(*at(i));
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? source[static_cast<size_t>(i)] : 0;
        const int window = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            *at(i) = qRgba(0, 0, 0, sum / window);
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0)
                sum -= source[static_cast<size_t>(out)];
            if (in < length)
                sum += source[static_cast<size_t>(in)];
        }
    }
}

} // namespace

void paintSoftShadow(QPainter& painter, const QPainterPath& shape, const QColor& colour,
                     QPointF offset, double blur)
{
    if (!AppTheme::effectsEnabled() || colour.alpha() == 0)
        return;
    // The shape drawn opaque into a mask, blurred (three box passes come close to a
    // Gaussian), then the mask painted in the shadow's colour.
    const int margin = static_cast<int>(std::ceil(blur * 1.5)) + 2;
    const QRectF bounds = shape.boundingRect().translated(offset).adjusted(-margin, -margin, margin,
                                                                           margin);
    const QRect area = bounds.toAlignedRect();
    if (area.isEmpty())
        return;
    QImage mask(area.size(), QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.translate(-area.topLeft() + offset);
        maskPainter.fillPath(shape, Qt::black);
    }
    const int radius = std::max(1, static_cast<int>(std::lround(blur / 2.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(mask, radius, true);
        boxBlurAlpha(mask, radius, false);
    }
    {
        QPainter tint(&mask);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mask.rect(), colour);
    }
    painter.drawImage(area.topLeft(), mask);
}

QColor withAlpha(QColor colour, double opacity)
{
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

QPainterPath stroked(const QPainterPath& lines, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(lines);
}

} // namespace varnek
