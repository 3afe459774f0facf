#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <vector>

#include <QImage>
#include <QPainter>

#include "core/theme/app_theme.h"
#include "shared/widgets/vk_chart_style.h"
#include "shared/widgets/vk_gradient_kpi_card.h"

namespace varnek {
namespace {

QColor hue(double degrees, double saturation = 0.8) { return fromHsl({degrees, saturation, 0.5}); }

TEST(VkGradientKpiCardTest, GradientForPicksTheBandOfTheHue)
{
    struct Case
    {
        QColor colour;
        bool alert;
        QRgb start;
        QRgb end;
    };
    const Case cases[] = {
        {hue(120), true, 0xFFF43F5E, 0xFFDC2626},       // alert wins over any colour
        {hue(120, 0.1), false, 0xFF64748B, 0xFF334155}, // grey whatever the hue
        {QColor(Qt::gray), false, 0xFF64748B, 0xFF334155},
        {QColor(255, 0, 0), false, 0xFFF43F5E, 0xFFE11D48}, // pure red, hue 0
        {hue(335.5), false, 0xFFF43F5E, 0xFFE11D48},
        {hue(334.5), false, 0xFFEC4899, 0xFFBE185D},
        {hue(14.5), false, 0xFFF43F5E, 0xFFE11D48},
        {hue(15.5), false, 0xFFFB923C, 0xFFEA580C},
        {hue(31.5), false, 0xFFFB923C, 0xFFEA580C},
        {hue(32.5), false, 0xFFFBBF24, 0xFFF97316},
        {QColor(255, 255, 0), false, 0xFF10B981, 0xFF047857}, // hue exactly 60
        {hue(159.5), false, 0xFF10B981, 0xFF047857},
        {QColor(0, 255, 255), false, 0xFF14B8A6, 0xFF0F766E}, // 180
        {hue(200), false, 0xFF22C1F5, 0xFF2563EB},
        {QColor::fromRgba(0xFF1E45E0), false, 0xFF22C1F5, 0xFF2563EB}, // hue 227.9
        {hue(228.5), false, 0xFF6366F1, 0xFF4338CA},
        {hue(280), false, 0xFF8B5CF6, 0xFF5B4CE6},
        {QColor(255, 0, 255), false, 0xFF8B5CF6, 0xFF5B4CE6}, // 300
        {hue(305.5), false, 0xFFEC4899, 0xFFBE185D},
    };
    for (const Case& c : cases) {
        const auto [start, end] = VkGradientKpiCard::gradientFor(c.colour, c.alert);
        EXPECT_EQ(start.rgba(), c.start)
            << c.colour.name().toStdString() << " hue " << toHsl(c.colour).hue;
        EXPECT_EQ(end.rgba(), c.end) << c.colour.name().toStdString();
    }
}

TEST(VkGradientKpiCardTest, SparklinePointsSpanTheBoxWithTwoPixelsFree)
{
    const QList<QPointF> points = VkGradientKpiCard::sparklinePoints({10, 20, 15}, QSizeF(100, 36));
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0], QPointF(0, 34));
    EXPECT_EQ(points[1], QPointF(50, 2));
    EXPECT_EQ(points[2], QPointF(100, 18));

    EXPECT_TRUE(VkGradientKpiCard::sparklinePoints({5}, QSizeF(100, 36)).isEmpty());
    // Flat and nearly flat ranges count as a range of 1: a line 2 px above the bottom.
    for (const QList<double>& flat : {QList<double>{7, 7}, QList<double>{0, 0.0005}}) {
        const QList<QPointF> line = VkGradientKpiCard::sparklinePoints(flat, QSizeF(80, 36));
        ASSERT_EQ(line.size(), 2);
        EXPECT_NEAR(line[0].y(), 34, 1e-9);
        EXPECT_NEAR(line[1].y(), 34, 0.05);
    }
}

TEST(VkGradientKpiCardTest, DecorationFollowsTheFlagElseTheTitle)
{
    EXPECT_TRUE(VkGradientKpiCard::usesBars(QStringLiteral("Ventes"), true));
    EXPECT_FALSE(VkGradientKpiCard::usesBars(QStringLiteral("Ventes"), false));
    EXPECT_EQ(VkGradientKpiCard::usesBars(QStringLiteral("Ventes"), std::nullopt),
              VkGradientKpiCard::usesBars(QStringLiteral("Ventes"), std::nullopt));
    // Both patterns occur among a few titles.
    bool bars = false;
    bool wave = false;
    for (const char* title : {"Sales", "Profit", "Debts", "Stock", "Orders", "Cash"})
        (VkGradientKpiCard::usesBars(QLatin1String(title), std::nullopt) ? bars : wave) = true;
    EXPECT_TRUE(bars && wave);
}

TEST(VkGradientKpiCardTest, OneValueSparklineFallsBackToTheDecoration)
{
    VkGradientKpiCardData data;
    data.title = QStringLiteral("Ventes");
    data.value = QStringLiteral("12 500");
    data.color = QColor::fromRgba(0xFF18A06A);
    data.sparkline = {3};
    data.barsDecor = true;
    VkGradientKpiCard card(data);
    card.resize(card.sizeHint());
    const QImage image = card.grab().toImage();
    const QRectF box = card.cardRect();
    // The third bar stands 82 - 18 px from the right edge, on the bottom edge.
    const QPoint inBar(static_cast<int>(box.right() - 82 + 18 + 2),
                       static_cast<int>(box.bottom() - 3));
    const QPoint beside(static_cast<int>(box.right() - 82 + 18 - 2),
                        static_cast<int>(box.bottom() - 3));
    EXPECT_GT(qGreen(image.pixel(inBar)), qGreen(image.pixel(beside)) + 10);
}

// Cards side by side are as tall as the tallest of them, whatever each one shows.
TEST(VkGradientKpiCardTest, CardsInARowShareOneHeight)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    VkGradientKpiCardData full;
    full.title = QStringLiteral("Sales");
    full.value = QStringLiteral("12 480,00 DH");
    full.badge = QStringLiteral("+12%");
    full.subtitle = QStringLiteral("Today");
    VkGradientKpiCardData bare;
    bare.title = QStringLiteral("Profit");
    bare.value = QStringLiteral("4 000,00 DH");
    VkGradientKpiCardData compact = bare;
    compact.compact = true;
    std::vector<VkGradientKpiCard*> cards;
    for (const VkGradientKpiCardData& data : {full, bare, compact}) {
        cards.push_back(new VkGradientKpiCard(data));
        layout->addWidget(cards.back());
    }
    row.resize(900, row.sizeHint().height());
    row.show();
    QApplication::processEvents();
    ASSERT_LT(cards[1]->sizeHint().height(), cards[0]->sizeHint().height());
    for (const VkGradientKpiCard* card : cards)
        EXPECT_EQ(card->height(), cards[0]->height());
}

TEST(VkChartStyleTest, GridGradientsAndColoursByBrightness)
{
    QWidget light;
    QWidget dark;
    setThemeDark(&light, false);
    setThemeDark(&dark, true);
    EXPECT_EQ(VkChartStyle::softGrid(&light).color.rgba(), 0xFFE5DDD2u);
    EXPECT_EQ(VkChartStyle::softGrid(&dark).color.rgb(), qRgb(255, 255, 255));
    EXPECT_NEAR(VkChartStyle::softGrid(&dark).color.alphaF(), 0.08, 0.002);
    EXPECT_FALSE(VkChartStyle::softGrid(&light).drawVerticalLines);
    EXPECT_EQ(VkChartStyle::softGrid(&light, 50.0).horizontalInterval, 50.0);
    EXPECT_EQ(VkChartStyle::tooltipBg(&light).rgba(), 0xFF14204Fu);
    EXPECT_EQ(VkChartStyle::tooltipBg(&dark).rgba(), 0xFF231F1Bu);
    EXPECT_EQ(VkChartStyle::axisLabelStyle(&dark).color.rgba(), 0xFF94A3B8u);

    const QColor blue = QColor::fromRgba(0xFF1E45E0);
    const QGradientStops subtle = VkChartStyle::verticalGradient(blue, true).stops();
    EXPECT_EQ(subtle.first().second.rgb(), blue.rgb());
    EXPECT_NEAR(subtle.first().second.alphaF(), 0.3, 0.002);
    EXPECT_NEAR(subtle.last().second.alphaF(), 0.02, 0.002);
    const QGradientStops full = VkChartStyle::verticalGradient(blue).stops();
    EXPECT_NEAR(toHsl(full.first().second).lightness, toHsl(blue).lightness + 0.12, 0.005);
    EXPECT_EQ(full.last().second, blue);
    // Lightness is capped at 0.92.
    EXPECT_NEAR(toHsl(VkChartStyle::verticalGradient(QColor(240, 240, 250)).stops().first().second)
                    .lightness,
                0.92, 0.005);
}

} // namespace
} // namespace varnek
