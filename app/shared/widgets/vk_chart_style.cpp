#include "shared/widgets/vk_chart_style.h"

#include <algorithm>

#include "core/theme/app_theme.h"

namespace varnek {
namespace {

QColor withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

} // namespace

QLinearGradient VkChartStyle::verticalGradient(const QColor& colour, bool subtle)
{
    QLinearGradient g(0.5, 0, 0.5, 1);
    g.setCoordinateMode(QGradient::ObjectMode);
    if (subtle) {
        g.setColorAt(0, withOpacity(colour, 0.3));
        g.setColorAt(1, withOpacity(colour, 0.02));
        return g;
    }
    Hsl hsl = toHsl(colour);
    hsl.lightness = std::clamp(hsl.lightness + 0.12, 0.0, 0.92);
    g.setColorAt(0, fromHsl(hsl, colour.alpha()));
    g.setColorAt(1, colour);
    return g;
}

ChartGridStyle VkChartStyle::softGrid(const QWidget* widget,
                                      std::optional<double> horizontalInterval)
{
    ChartGridStyle grid;
    grid.horizontalInterval = horizontalInterval;
    grid.color = vk(widget).chartGrid;
    return grid;
}

ChartTextStyle VkChartStyle::axisLabelStyle(const QWidget* widget)
{
    ChartTextStyle style;
    style.color = AppTheme::ink3Of(widget);
    // Pixel sizes are whole numbers; a point size (at 96 dots per inch) keeps the half pixel.
    style.font.setPointSizeF(10.5 * 72.0 / 96.0);
    style.font.setWeight(QFont::DemiBold);
    return style;
}

QColor VkChartStyle::tooltipBg(const QWidget* widget) { return vk(widget).chartTooltip; }

} // namespace varnek
