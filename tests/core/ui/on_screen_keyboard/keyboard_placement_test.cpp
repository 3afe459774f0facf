#include <gtest/gtest.h>

#include "core/ui/on_screen_keyboard/keyboard_placement.h"

namespace varnek {
namespace {

const QSizeF kKb(540, 275);
const KeyboardScreen kScreen{QSizeF(1280, 800), 0, 0};

TEST(KeyboardPlacementSize, ClampsToItsLimits)
{
    const std::pair<QSizeF, QSizeF> cases[] = {
        {QSizeF(540, 275), QSizeF(540, 275)},
        {QSizeF(100, 100), QSizeF(380, 220)},
        {QSizeF(2000, 900), QSizeF(900, 500)},
        {QSizeF(380, 500), QSizeF(380, 500)},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(clampKeyboardSize(in), out);
}

TEST(KeyboardPlacementScreen, StartsCentredNearTheBottomAndStaysInside)
{
    EXPECT_EQ(initialKeyboardPosition(kScreen, kKb), QPointF(370, 800 - 275 - 24));
    EXPECT_EQ(initialKeyboardPosition(KeyboardScreen{QSizeF(1280, 800), 0, 30}, kKb),
              QPointF(370, 800 - 275 - 24 - 30));
    EXPECT_EQ(clampKeyboardToScreen(QPointF(-20, 900), QSizeF(1280, 800), kKb), QPointF(0, 525));
    EXPECT_EQ(clampKeyboardToScreen(QPointF(2000, -5), QSizeF(1280, 800), kKb), QPointF(740, 0));
    // A screen smaller than the keyboard puts it at the top-left corner.
    EXPECT_EQ(clampKeyboardToScreen(QPointF(50, 50), QSizeF(400, 200), kKb), QPointF(0, 0));
}

struct AvoidCase
{
    const char* name;
    KeyboardScreen screen;
    std::optional<QPointF> current;
    QRectF field;
    std::optional<QPointF> expected;
};

TEST(KeyboardPlacementAvoid, MovesOffTheFieldToTheNearestClearPlace)
{
    // maxY on the default screen: 800 - 275 - 12 = 513; maxX = 1280 - 540 - 12 = 728.
    const AvoidCase cases[] = {
        {"not covering: stays", kScreen, QPointF(370, 513), QRectF(100, 100, 200, 40),
         std::nullopt},
        // Above would be (370, 159); the right side (630, 513) is nearer.
        {"guard of 14 counts", kScreen, QPointF(370, 513), QRectF(400, 460, 200, 40),
         QPointF(630, 513)},
        {"touching the guard is not covering", kScreen, QPointF(370, 513),
         QRectF(400, 459, 200, 40), std::nullopt},
        {"no place yet counts as centre bottom", kScreen, std::nullopt, QRectF(400, 520, 200, 40),
         QPointF(630, 513)},
        {"field near the top: keyboard goes below it", kScreen, QPointF(370, 12),
         QRectF(400, 100, 200, 40), QPointF(370, 100 + 40 + 14 + 12)},
        // A field over the whole screen: every candidate overlaps alike, the first corner wins.
        {"a move of 4 or less is not made", kScreen, QPointF(14, 513), QRectF(0, 0, 1280, 800),
         std::nullopt},
        {"a move of just over 4 is made", kScreen, QPointF(17, 513), QRectF(0, 0, 1280, 800),
         QPointF(12, 513)},
    };
    for (const AvoidCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyboardPlaceAvoiding(c.screen, kKb, c.current, c.field), c.expected);
    }
}

TEST(KeyboardPlacementAvoid, SideAndLeastOverlapChoices)
{
    // A tall field in the middle: neither below nor above is possible; left is nearer than
    // right from (400, 400), right is nearer from (600, 400).
    const KeyboardScreen screen{QSizeF(1600, 800), 0, 0};
    const QRectF tall(700, 20, 100, 760);
    EXPECT_EQ(keyboardPlaceAvoiding(screen, kKb, QPointF(400, 400), tall),
              QPointF(700 - 14 - 540 - 16, 400));
    EXPECT_EQ(keyboardPlaceAvoiding(screen, kKb, QPointF(600, 400), tall),
              QPointF(800 + 14 + 16, 400));

    // The field fills the screen: every candidate overlaps, the least overlap wins and ties
    // go to the earlier candidate, the bottom-left corner.
    const QRectF everything(0, 0, 1280, 800);
    const auto fallback = keyboardPlaceAvoiding(kScreen, kKb, QPointF(370, 300), everything);
    ASSERT_TRUE(fallback.has_value());
    EXPECT_EQ(*fallback, QPointF(12, 513));
}

TEST(KeyboardPlacementAvoid, LimitsOnSmallScreens)
{
    // W - w - 12 below 12 gives maxX = 12; H - h - 12 below minY gives maxY = minY.
    const KeyboardScreen tiny{QSizeF(500, 250), 0, 0};
    const auto place = keyboardPlaceAvoiding(tiny, kKb, QPointF(100, 100), QRectF(0, 0, 500, 250));
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(*place, QPointF(12, 12));
}

} // namespace
} // namespace varnek
