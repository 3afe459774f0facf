#pragma once

// The key-figure tile of the dashboards: a coloured gradient card with a title, a big value,
// an icon tile, an optional pill and subtitle, and a white sparkline or a decorative pattern
// along its bottom.

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QPainter;

namespace varnek {

struct VkGradientKpiCardData
{
    QString title;
    QString value;
    QWidget* valueChild = nullptr; // shown in place of the value text; the card takes it
    QString subtitle;
    QIcon icon;
    QColor color;
    std::optional<QString> badge;
    QIcon badgeIcon;
    QList<double> sparkline;
    std::optional<bool> barsDecor; // absent: chosen from the title
    bool highlighted = false;
    bool alert = false;
    bool compact = false;
    bool locked = false;
    std::function<void()> onTap;
};

class VkGradientKpiCard : public QWidget
{
    Q_OBJECT
public:
    explicit VkGradientKpiCard(VkGradientKpiCardData data, QWidget* parent = nullptr);

    const VkGradientKpiCardData& data() const { return m_data; }

    // The gradient's start and end for a card colour: the red pair when alerting, else by
    // saturation and hue.
    static std::pair<QColor, QColor> gradientFor(const QColor& colour, bool alert);
    // Bars (true) or the wave (false) when the card has no sparkline.
    static bool usesBars(const QString& title, std::optional<bool> barsDecor);
    // The sparkline's points in a box of `size`; empty below two values.
    static QList<QPointF> sparklinePoints(const QList<double>& values, const QSizeF& size);

    // Where the card is drawn; the rest of the widget is room for its shadows.
    QRectF cardRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double contentHeight() const;
    QRectF valueRect() const;

    VkGradientKpiCardData m_data;
    bool m_pressed = false;
};

// The bottom-band painters, also used by tests.
void paintWhiteSparkline(QPainter& painter, const QRectF& box, const QList<double>& values);
void paintWhiteDecor(QPainter& painter, const QRectF& box, bool bars);

} // namespace varnek
