#include <gtest/gtest.h>

#include <QVariantAnimation>

#include "core/theme/app_theme.h"
#include "shared/widgets/animated_number.h"

namespace varnek {
namespace {

class AnimatedNumberTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        AppTheme::setMotionEnabled(true);
        AppTheme::setEffectsEnabled(true);
    }
    // Moves the running count to `ms` into its course.
    static void seek(AnimatedNumber& number, int ms)
    {
        number.findChild<QVariantAnimation*>()->setCurrentTime(ms);
    }
};

TEST_F(AnimatedNumberTest, CountsFromZeroThenFromThePreviousValue)
{
    AnimatedNumber number;
    number.setDecimals(2);
    number.setPrefix(QStringLiteral("≈ "));
    number.setSuffix(QStringLiteral(" MAD"));
    number.setValue(1250.5);
    EXPECT_EQ(number.text(), QStringLiteral("≈ 0.00 MAD"));
    seek(number, 450);
    EXPECT_GT(number.shownValue(), 1250.5 / 2); // easing out: past half-way at half-time
    EXPECT_LT(number.shownValue(), 1250.5);
    seek(number, 900);
    EXPECT_EQ(number.text(), QStringLiteral("≈ 1250.50 MAD"));

    number.setValue(1300);
    EXPECT_EQ(number.previous(), 1250.5);
    EXPECT_EQ(number.text(), QStringLiteral("≈ 1250.50 MAD"));
    seek(number, 900);
    EXPECT_EQ(number.text(), QStringLiteral("≈ 1300.00 MAD"));
}

TEST_F(AnimatedNumberTest, AChangeMidCountStartsFromTheOldValue)
{
    AnimatedNumber number;
    number.setValue(100);
    seek(number, 100);
    number.setValue(200);
    EXPECT_EQ(number.previous(), 100);
    EXPECT_EQ(number.text(), QStringLiteral("100"));
}

TEST_F(AnimatedNumberTest, WithoutMotionTheValueShowsAtOnce)
{
    for (const auto off : {&AppTheme::setMotionEnabled, &AppTheme::setEffectsEnabled}) {
        AppTheme::setMotionEnabled(true);
        AppTheme::setEffectsEnabled(true);
        off(false);
        AnimatedNumber number;
        number.setValue(42.7);
        EXPECT_EQ(number.text(), QStringLiteral("43"));
        number.setDecimals(1);
        EXPECT_EQ(number.text(), QStringLiteral("42.7"));
        EXPECT_EQ(number.findChild<QVariantAnimation*>()->state(), QAbstractAnimation::Stopped);
    }
}

TEST_F(AnimatedNumberTest, TheCallersFormatterShapesEveryFrame)
{
    AppTheme::setMotionEnabled(false);
    AnimatedNumber number;
    number.setFormatter([](double value, int decimals) {
        return QLocale(QLocale::French)
            .toString(value, 'f', decimals)
            .replace(QChar(0x202F), QLatin1Char(' '))
            .replace(QChar(0x00A0), QLatin1Char(' '));
    });
    number.setDecimals(2);
    number.setValue(1234567.891);
    EXPECT_EQ(number.text(), QStringLiteral("1 234 567,89"));
}

} // namespace
} // namespace varnek
