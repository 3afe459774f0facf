#pragma once

// The report charts' shared look, as plain values the charts read: grid, gradients, axis
// labels and tooltip colour.

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QList>

#include <optional>

class QWidget;

namespace varnek {

struct ChartGridStyle
{
    bool show = true;
    bool drawHorizontalLines = true;
    bool drawVerticalLines = false;
    // Every line is shown; the spacing is the chart's own when absent.
    std::optional<double> horizontalInterval;
    double strokeWidth = 1;
    QList<qreal> dashPattern{4, 4};
    QColor color;
};

struct ChartTextStyle
{
    QColor color;
    QFont font; // 10.5 logical pixels, weight 600
};

class VkChartStyle
{
public:
    VkChartStyle() = delete;

    // Top centre to bottom centre, in object-bounding coordinates.
    static QLinearGradient verticalGradient(const QColor& colour, bool subtle = false);
    static ChartGridStyle softGrid(const QWidget* widget,
                                   std::optional<double> horizontalInterval = std::nullopt);
    static ChartTextStyle axisLabelStyle(const QWidget* widget);
    static QColor tooltipBg(const QWidget* widget);
};

} // namespace varnek
