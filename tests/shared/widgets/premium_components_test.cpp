#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "core/theme/app_theme.h"
#include "shared/widgets/brand_logo.h"
#include "shared/widgets/gradient_button.h"
#include "shared/widgets/premium_card.h"
#include "shared/widgets/premium_chip.h"

namespace varnek {
namespace {

struct EffectsGuard
{
    bool motion = AppTheme::motionEnabled();
    bool effects = AppTheme::effectsEnabled();
    ~EffectsGuard()
    {
        AppTheme::setMotionEnabled(motion);
        AppTheme::setEffectsEnabled(effects);
    }
};

bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(PremiumCardTest, AccentStripSitsOnTheStartEdge)
{
    for (const bool effects : {false, true}) {
        EffectsGuard guard;
        AppTheme::setEffectsEnabled(effects);
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            PremiumCard card(new QLabel(QStringLiteral("Contrat")));
            card.setLayoutDirection(direction);
            card.setAccent(CardAccent::amber());
            card.resize(240, 120);
            const QImage image = card.grab().toImage();
            const QRectF box = card.boxRect();
            const int y = static_cast<int>(box.center().y());
            const int startX = direction == Qt::RightToLeft ? static_cast<int>(box.right()) - 2
                                                            : static_cast<int>(box.left()) + 2;
            const int endX = direction == Qt::RightToLeft ? static_cast<int>(box.left()) + 2
                                                          : static_cast<int>(box.right()) - 2;
            EXPECT_TRUE(near(image.pixel(startX, y), 0xFFD97706)) << effects << " " << direction;
            EXPECT_FALSE(near(image.pixel(endX, y), 0xFFD97706)) << effects << " " << direction;
        }
    }
}

TEST(PremiumCardTest, WithoutEffectsTheBoxFillsTheWidgetAndCastsNoShadow)
{
    EffectsGuard guard;
    AppTheme::setEffectsEnabled(false);
    PremiumCard card;
    card.resize(200, 100);
    EXPECT_EQ(card.boxRect(), QRectF(0, 0, 200, 100));
    AppTheme::setEffectsEnabled(true);
    PremiumCard shadowed;
    shadowed.resize(200, 100);
    EXPECT_GT(100 - shadowed.boxRect().bottom(), 8);
}

TEST(PremiumCardTest, TapRunsTheActionOnlyWhenGiven)
{
    PremiumCard card;
    card.resize(200, 100);
    int taps = 0;
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.boxRect().center().toPoint());
    card.setOnTap([&] { ++taps; });
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.boxRect().center().toPoint());
    EXPECT_EQ(taps, 1);
}

TEST(GradientButtonTest, LoadingOrNoActionIgnoresPressesAndFades)
{
    EffectsGuard guard;
    AppTheme::setMotionEnabled(false); // animations jump to their end
    int presses = 0;
    GradientButton button(QStringLiteral("Enregistrer"));
    button.resize(button.sizeHint());
    const QPoint centre = button.boxRect().center().toPoint();

    QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(presses, 0);
    EXPECT_DOUBLE_EQ(button.drawnOpacity(), 0.55);

    button.setOnPressed([&] { ++presses; });
    EXPECT_DOUBLE_EQ(button.drawnOpacity(), 1.0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(presses, 1);

    button.setLoading(true);
    EXPECT_FALSE(button.isInteractive());
    EXPECT_DOUBLE_EQ(button.drawnOpacity(), 0.55);
    EXPECT_DOUBLE_EQ(button.spinnerShare(), 1.0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(presses, 1);

    button.setLoading(false);
    EXPECT_DOUBLE_EQ(button.spinnerShare(), 0.0);
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(presses, 2);
}

TEST(GradientButtonTest, LabelFadesBackInOverTwoHundredMilliseconds)
{
    EffectsGuard guard;
    AppTheme::setMotionEnabled(true);
    AppTheme::setEffectsEnabled(true);
    GradientButton button(QStringLiteral("Payer"));
    button.setOnPressed([] {});
    button.resize(button.sizeHint());
    button.show();
    button.setLoading(true);
    QTRY_COMPARE_WITH_TIMEOUT(button.spinnerShare(), 1.0, 1000);
    button.setLoading(false);
    EXPECT_GT(button.spinnerShare(), 0.5); // still fading a moment later
    QTRY_COMPARE_WITH_TIMEOUT(button.spinnerShare(), 0.0, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(button.drawnOpacity(), 1.0, 1000);
}

TEST(GradientButtonTest, DisabledButtonCastsNoShadow)
{
    EffectsGuard guard;
    AppTheme::setMotionEnabled(false);
    GradientButton button(QStringLiteral("OK"));
    button.resize(160, button.sizeHint().height());
    // Whether the pixel under the pill differs from the untouched corner.
    const auto shaded = [&] {
        const QImage image = button.grab().toImage();
        return image.pixel(static_cast<int>(button.boxRect().center().x()),
                           static_cast<int>(button.boxRect().bottom()) + 4)
               != image.pixel(0, 0);
    };
    EXPECT_FALSE(shaded());
    button.setOnPressed([] {});
    EXPECT_TRUE(shaded());
}

TEST(BrandLogoTest, GlowOnlyWhileEffectsAreOn)
{
    EffectsGuard guard;
    for (const bool effects : {true, false}) {
        AppTheme::setEffectsEnabled(effects);
        BrandLogo logo;
        const QImage image = logo.grab().toImage();
        const QRectF square = logo.squareRect();
        const QRgb below = image.pixel(static_cast<int>(square.center().x()),
                                       static_cast<int>(square.bottom()) + 5);
        EXPECT_EQ(below != image.pixel(0, 0), effects);
        EXPECT_EQ(square.width(), 32);
    }
}

TEST(PremiumChipTest, VariantColoursInOrder)
{
    const std::tuple<ChipVariant, QRgb, QRgb> cases[] = {
        {ChipVariant::brand, 0xFFEBF0FF, 0xFF14204F},
        {ChipVariant::success, 0xFFE6F7F0, 0xFF0E6B46},
        {ChipVariant::warning, 0xFFFEF3C7, 0xFF92400E},
        {ChipVariant::error, 0xFFFDECEC, 0xFF991B1B},
        {ChipVariant::neutral, 0xFFEAE4DB, 0xFF16130F}};
    for (const auto& [variant, background, text] : cases) {
        EXPECT_EQ(chipColours(variant).background.rgba(), background);
        EXPECT_EQ(chipColours(variant).text.rgba(), text);
    }
}

// A chip is a pill whatever the language's font: its ends are half circles of its height,
// so a chip in Arabic (a taller font) is rounded like one in French.
TEST(PremiumChipTest, EndsAreHalfCirclesInEveryLanguage)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    for (const char* language : {"fr", "ar"}) {
        SCOPED_TRACE(language);
        const QString code = QString::fromLatin1(language);
        AppTheme::applyTheme(*app, AppTheme::lightTheme(code, QColor::fromRgba(0xFF1E45E0)));
        PremiumChip chip(code == QLatin1String("ar") ? QStringLiteral("مدفوع")
                                                     : QStringLiteral("Payé"),
                         ChipVariant::brand);
        chip.setFont(QApplication::font());
        chip.resize(chip.sizeHint());
        // Only what the chip paints, on a clear ground.
        QImage drawn(chip.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        chip.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        const double h = drawn.height();
        // On the pill's top row the fill starts where the half circle reaches it.
        const int row = 1;
        int first = 0;
        while (first < drawn.width() && qAlpha(drawn.pixel(first, row)) < 128)
            ++first;
        const double radius = h / 2;
        const double y = row + 0.5;
        const double expected = radius - std::sqrt(radius * radius - (radius - y) * (radius - y));
        EXPECT_NEAR(first, expected, 1.5) << "height " << h;
    }
    AppTheme::applyTheme(*app,
                         AppTheme::lightTheme(QStringLiteral("en"), QColor::fromRgba(0xFF1E45E0)));
}

} // namespace
} // namespace varnek
