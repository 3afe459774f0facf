#include <gtest/gtest.h>

#include <QWidget>

#include "core/theme/vk_theme_tokens.h"

namespace varnek {
namespace {

TEST(VkThemeTokensTest, DefaultSoftColoursBlendTheBrandOverTheirSurface)
{
    EXPECT_EQ(VkThemeTokens::light().brandSoft.rgba(), 0xFFEDF0FDu);
    EXPECT_EQ(VkThemeTokens::dark().brandSoft.rgba(), 0xFF25293Du);
    EXPECT_EQ(VkThemeTokens::posDark().brandSoft.rgba(), 0xFF2B2C4Bu);
    EXPECT_EQ(VkThemeTokens::light().info, VkThemeTokens::light().brand);
    EXPECT_EQ(VkThemeTokens::dark().infoSoft, VkThemeTokens::dark().brandSoft);
    EXPECT_EQ(VkThemeTokens::posDark().infoSoft, VkThemeTokens::posDark().brandSoft);
    // The dark soft colours stay translucent.
    EXPECT_EQ(VkThemeTokens::dark().successSoft.rgba(), 0x2134D399u);
    EXPECT_EQ(VkThemeTokens::posLight().info.rgba(), 0xFF7E64E8u);
}

TEST(VkThemeTokensTest, TranslucentBrandIsKeptButItsSoftColoursUseTheFixedOpacity)
{
    const QColor halfBrand = QColor::fromRgba(0x801E45E0);
    const VkThemeTokens light = VkThemeTokens::light(halfBrand);
    EXPECT_EQ(light.brand.rgba(), 0x801E45E0u);
    EXPECT_EQ(light.info.rgba(), 0x801E45E0u);
    EXPECT_EQ(light.brandSoft.rgba(), 0xFFEDF0FDu);
    EXPECT_EQ(VkThemeTokens::dark(QColor::fromRgba(0x405B82FF)).brandSoft.rgba(), 0xFF25293Du);
}

TEST(VkThemeTokensTest, LerpEndsAndMiddle)
{
    const VkThemeTokens a = VkThemeTokens::light();
    const VkThemeTokens b = VkThemeTokens::dark();
    EXPECT_EQ(a.lerp(b, 0), a);
    EXPECT_EQ(a.lerp(b, 1), b);
    const VkThemeTokens mid = a.lerp(b, 0.5);
    // Alpha is interpolated too: 0xFF and 0x21 meet at 0x90.
    EXPECT_EQ(mid.successSoft.alpha(), 0x90);
    EXPECT_EQ(mid.bg, QColor((0xF2 + 0x12 + 1) / 2, (0xEE + 0x10) / 2, (0xE8 + 0x0E) / 2));
}

TEST(VkThemeTokensTest, WidgetReadsTheNearestScopeElseTheApplicationElseTheDefaults)
{
    QWidget outer;
    auto* inner = new QWidget(&outer);
    setThemeTokens(&outer, VkThemeTokens::posLight());
    EXPECT_EQ(vk(inner), VkThemeTokens::posLight());

    QWidget lone;
    setThemeDark(&lone, true);
    // No set was installed on the application in this process, so brightness decides.
    EXPECT_EQ(vk(&lone), VkThemeTokens::dark());
    setThemeDark(&lone, false);
    EXPECT_EQ(vk(&lone), VkThemeTokens::light());
}

} // namespace
} // namespace varnek
