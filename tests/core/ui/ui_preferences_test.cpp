#include <gtest/gtest.h>

#include "core/theme/brand_color.h"
#include "core/ui/ui_preferences.h"
#include "platform/preferences.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

class UiPreferencesTest : public ::testing::Test
{
protected:
    std::shared_ptr<Preferences> store() { return m_prefs; }

    testing::TempFolders m_folders;
    std::shared_ptr<Preferences> m_prefs = std::make_shared<Preferences>();
};

TEST_F(UiPreferencesTest, TextScaleIsClampedPercent)
{
    const std::pair<std::optional<qint64>, double> cases[] = {
        {200, 1.5}, {50, 0.8}, {115, 1.15}, {80, 0.8}, {std::nullopt, 1.0}};
    for (const auto& [stored, expected] : cases) {
        m_prefs->remove(QStringLiteral("ui_text_scale_pct_v1"));
        if (stored)
            m_prefs->setInt(QStringLiteral("ui_text_scale_pct_v1"), *stored);
        EXPECT_DOUBLE_EQ(TextScaleNotifier(store()).state(), expected) << stored.value_or(-1);
    }
    TextScaleNotifier scale(store());
    scale.setScale(2.0);
    EXPECT_DOUBLE_EQ(scale.state(), 1.5);
    EXPECT_EQ(m_prefs->getInt(QStringLiteral("ui_text_scale_pct_v1")), 150);
}

TEST_F(UiPreferencesTest, GridDensityClampsAndKnowsTheOverride)
{
    const std::tuple<std::optional<qint64>, int, bool> cases[] = {
        {1, 2, true}, {12, 7, true}, {5, 5, true}, {std::nullopt, 4, false}};
    for (const auto& [stored, columns, override] : cases) {
        m_prefs->remove(QStringLiteral("ui_product_grid_density_v1"));
        if (stored)
            m_prefs->setInt(QStringLiteral("ui_product_grid_density_v1"), *stored);
        const ProductGridDensityNotifier density(store());
        EXPECT_EQ(density.state(), columns) << stored.value_or(-1);
        EXPECT_EQ(density.hasUserOverride(), override) << stored.value_or(-1);
    }
}

TEST_F(UiPreferencesTest, ColumnsByWidthWithoutOverride)
{
    const ProductGridDensityNotifier density(store());
    const std::pair<double, int> cases[] = {{559, 2}, {560, 3},  {849, 3},
                                            {850, 4}, {1349, 4}, {1350, 5}};
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(density.resolveEffectiveColumns(width), columns) << width;
}

TEST_F(UiPreferencesTest, ColumnsWithOverrideAreCappedOnNarrowGrids)
{
    const std::tuple<qint64, double, int> cases[] = {
        {6, 1000, 6}, {6, 400, 4}, {3, 400, 3}, {6, 460, 6}, {6, 459.9, 4}};
    for (const auto& [chosen, width, columns] : cases) {
        m_prefs->setInt(QStringLiteral("ui_product_grid_density_v1"), chosen);
        EXPECT_EQ(ProductGridDensityNotifier(store()).resolveEffectiveColumns(width), columns)
            << chosen << " " << width;
    }
}

TEST_F(UiPreferencesTest, OverrideSeenWhenTheKeyAppearsLaterAndGoneAfterReset)
{
    ProductGridDensityNotifier density(store());
    EXPECT_FALSE(density.hasUserOverride());
    m_prefs->setInt(QStringLiteral("ui_product_grid_density_v1"), 6);
    EXPECT_TRUE(density.hasUserOverride());
    density.setColumns(9);
    EXPECT_EQ(density.state(), 7);
    EXPECT_EQ(m_prefs->getInt(QStringLiteral("ui_product_grid_density_v1")), 7);
    density.reset();
    EXPECT_FALSE(density.hasUserOverride());
    EXPECT_EQ(density.state(), 4);
    EXPECT_FALSE(m_prefs->contains(QStringLiteral("ui_product_grid_density_v1")));
}

TEST_F(UiPreferencesTest, CardStyleReadsOnlyExactStyle2AsWholeCard)
{
    const std::pair<const char*, ProductCardStyle> cases[] = {
        {"style1", ProductCardStyle::style1Buttons},
        {"style2", ProductCardStyle::style2WholeCard},
        {"STYLE2", ProductCardStyle::style1Buttons},
        {"other", ProductCardStyle::style1Buttons}};
    for (const auto& [text, style] : cases) {
        m_prefs->setString(QStringLiteral("ui_product_card_style_v1"), QLatin1String(text));
        EXPECT_EQ(ProductCardStyleNotifier(store()).state(), style) << text;
    }
    ProductCardStyleNotifier notifier(store());
    notifier.setStyle(ProductCardStyle::style2WholeCard);
    EXPECT_EQ(m_prefs->getString(QStringLiteral("ui_product_card_style_v1")),
              QStringLiteral("style2"));
}

TEST_F(UiPreferencesTest, DefaultsOnANewInstallation)
{
    EXPECT_TRUE(DeliverySoundEnabledNotifier(store()).state());
    EXPECT_FALSE(FastPerformanceModeNotifier(store()).state());
    EXPECT_FALSE(AskQtyOnSecondTapNotifier(store()).state());
    EXPECT_FALSE(OnScreenKeyboardEnabledNotifier(store()).state());
    EXPECT_FALSE(HrPostCostsToWalletNotifier(store()).state());
    EXPECT_EQ(ProductCardStyleNotifier(store()).state(), ProductCardStyle::style1Buttons);
    EXPECT_EQ(BrandColorNotifier(store()).state().rgba(), 0xFF1E45E0u);
    // Without a store (still loading) the same defaults hold.
    EXPECT_TRUE(DeliverySoundEnabledNotifier(nullptr).state());
    EXPECT_EQ(ProductGridDensityNotifier(nullptr).state(), 4);
    EXPECT_DOUBLE_EQ(TextScaleNotifier(nullptr).state(), 1.0);
}

TEST_F(UiPreferencesTest, SwitchPublishesThenStoresAndIgnoresAnEqualValue)
{
    HrPostCostsToWalletNotifier hr(store());
    int changes = 0;
    QObject::connect(&hr, &NotifierBase::changed, [&] { ++changes; });
    hr.setEnabled(false);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(m_prefs->contains(QStringLiteral("hr_post_costs_to_wallet_v1")));
    hr.setEnabled(true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m_prefs->getBool(QStringLiteral("hr_post_costs_to_wallet_v1")), true);
    EXPECT_TRUE(HrPostCostsToWalletNotifier(store()).state());

    // Without a store the change shows but is not kept.
    FastPerformanceModeNotifier detached(nullptr);
    detached.setEnabled(true);
    EXPECT_TRUE(detached.state());
}

TEST_F(UiPreferencesTest, BrandColourRoundTripsItsArgbBits)
{
    m_prefs->setInt(QStringLiteral("brand_color_argb_v1"), 0x80FF6B1A);
    EXPECT_EQ(BrandColorNotifier(store()).state().rgba(), 0x80FF6B1Au);
    BrandColorNotifier brand(store());
    brand.setColor(QColor::fromRgba(0xFF18A06A));
    EXPECT_EQ(m_prefs->getInt(QStringLiteral("brand_color_argb_v1")), 0xFF18A06A);
    brand.reset();
    EXPECT_EQ(brand.state().rgba(), 0xFF1E45E0u);
    EXPECT_FALSE(m_prefs->contains(QStringLiteral("brand_color_argb_v1")));
}

TEST_F(UiPreferencesTest, ProvidersBuildOverTheStoreProvider)
{
    m_prefs->setBool(QStringLiteral("ui_onscreen_keyboard_v1"), true);
    ProviderContainer container({uiPreferencesStoreProvider.overrideWithValue(store())});
    EXPECT_TRUE(container.read(onScreenKeyboardEnabledProvider));
    container.notifier(onScreenKeyboardEnabledProvider)->setEnabled(false);
    EXPECT_FALSE(container.read(onScreenKeyboardEnabledProvider));
    EXPECT_EQ(m_prefs->getBool(QStringLiteral("ui_onscreen_keyboard_v1")), false);

    ProviderContainer loading({uiPreferencesStoreProvider.overrideWithValue(nullptr)});
    EXPECT_EQ(loading.read(brandColorProvider).rgba(), 0xFF1E45E0u);
}

} // namespace
} // namespace varnek
