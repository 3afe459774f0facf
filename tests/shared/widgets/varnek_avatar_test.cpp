#include <gtest/gtest.h>

#include <QImage>

#include "core/theme/app_theme.h"
#include "shared/widgets/varnek_avatar.h"

namespace varnek {
namespace {

TEST(VarnekAvatarPreset, FemaleOnlyForItsThreeNames)
{
    struct Case
    {
        QString text;
        AvatarPreset preset;
    };
    const Case cases[] = {
        {QStringLiteral("female"), AvatarPreset::female},
        {QStringLiteral("cashierF"), AvatarPreset::female},
        {QStringLiteral("cashier_f"), AvatarPreset::female},
        {QStringLiteral("male"), AvatarPreset::male},
        {QStringLiteral("admin"), AvatarPreset::male},
        {QStringLiteral("cashier"), AvatarPreset::male},
        {QStringLiteral("manager"), AvatarPreset::male},
        {QStringLiteral("staff"), AvatarPreset::male},
        {QStringLiteral("storekeeper"), AvatarPreset::male},
        {QStringLiteral("Female"), AvatarPreset::male},
        {QStringLiteral("cashierf"), AvatarPreset::male},
        {QString(), AvatarPreset::male},
    };
    for (const Case& c : cases)
        EXPECT_EQ(avatarPresetFromString(c.text), c.preset) << c.text.toStdString();
}

TEST(VarnekAvatarColour, NamedPairsAndBlueForTheRest)
{
    struct Case
    {
        QString name;
        QRgb light;
        QRgb dark;
    };
    const Case cases[] = {
        {QStringLiteral("blue"), 0xFF3B82F6, 0xFF1E40AF},
        {QStringLiteral("green"), 0xFF10B981, 0xFF065F46},
        {QStringLiteral("amber"), 0xFFF59E0B, 0xFFB45309},
        {QStringLiteral("purple"), 0xFF8B5CF6, 0xFF5B21B6},
        {QStringLiteral("pink"), 0xFFEC4899, 0xFFBE185D},
        {QStringLiteral("teal"), 0xFF14B8A6, 0xFF0D9488},
        {QStringLiteral("orange"), 0xFF3B82F6, 0xFF1E40AF},
        {QString(), 0xFF3B82F6, 0xFF1E40AF},
    };
    for (const Case& c : cases) {
        const auto [light, dark] = avatarGradientFor(c.name);
        EXPECT_EQ(light.rgba(), c.light) << c.name.toStdString();
        EXPECT_EQ(dark.rgba(), c.dark) << c.name.toStdString();
    }
}

TEST(VarnekAvatarSize, DiameterWinsThenTheNamedSizes)
{
    struct Case
    {
        std::optional<double> diameter;
        AvatarSize size;
        std::optional<double> custom;
        int side;
    };
    const Case cases[] = {
        {74.0, AvatarSize::medium, std::nullopt, 74},
        {std::nullopt, AvatarSize::small, std::nullopt, 32},
        {std::nullopt, AvatarSize::medium, std::nullopt, 48},
        {std::nullopt, AvatarSize::large, std::nullopt, 72},
        {std::nullopt, AvatarSize::custom, std::nullopt, 48},
        {std::nullopt, AvatarSize::custom, 96.0, 96},
        {40.0, AvatarSize::custom, 96.0, 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(avatarDiameter(c.diameter, c.size, c.custom), c.side);
        VarnekAvatar avatar;
        avatar.setAvatarSize(c.size, c.custom);
        avatar.setDiameter(c.diameter);
        EXPECT_EQ(avatar.size(), QSize(c.side, c.side));
    }
}

// Pixels of a drawn avatar tell the silhouettes apart: the female hair covers the sides of
// the head where the male drawing shows the bare disc.
TEST(VarnekAvatarDrawing, PresetAndColourReachThePixels)
{
    AppTheme::setEffectsEnabled(false);
    const auto draw = [](const QString& preset, const QString& colour,
                         AvatarSelected selected = AvatarSelected::no) {
        VarnekAvatar avatar;
        avatar.setDiameter(100);
        avatar.setPreset(preset);
        avatar.setColor(colour);
        avatar.setSelected(selected);
        return avatar.grab().toImage();
    };
    const QImage female = draw(QStringLiteral("cashier_f"), QStringLiteral("green"));
    const QImage male = draw(QStringLiteral("storekeeper"), QStringLiteral("green"));
    const QImage none = draw(QString(), QStringLiteral("orange"));
    // Beside the head, at (0.25, 0.40): hair (white at 75 % over green) or the bare disc.
    EXPECT_GT(female.pixelColor(25, 40).lightness(), male.pixelColor(25, 40).lightness() + 40);
    // The unnamed preset is the male drawing, in blue.
    const QColor bare = none.pixelColor(25, 40);
    EXPECT_GT(bare.blue(), bare.green());
    EXPECT_LT(none.pixelColor(25, 40).lightness(), female.pixelColor(25, 40).lightness());
    // Corners stay outside the disc.
    EXPECT_EQ(male.pixelColor(1, 1).alpha(), 0);
    // The selection ring is blue at the rim.
    const QColor rim =
        draw(QString(), QStringLiteral("green"), AvatarSelected::yes).pixelColor(50, 1);
    EXPECT_GT(rim.blue(), 150);
    EXPECT_LT(rim.green(), 140);
    AppTheme::setEffectsEnabled(true);
}

} // namespace
} // namespace varnek
