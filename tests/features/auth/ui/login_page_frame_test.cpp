// The frame of the login page: the clock's lines, the theme and language switches, the
// full-screen button, and the brand panel's shop identity and emblem.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include "core/database/queries/settings_queries.h"
#include "core/l10n/current_language.h"
#include "core/services/window_service.h"
#include "features/auth/login_test_store.h"
#include "features/auth/ui/login_page_frame.h"
#include "platform/clock.h"
#include "shared/widgets/flag_icon.h"
#include "support/wait.h"

namespace varnek {
namespace {

TEST(LoginPageFrameText, ClockLinesInTheThreeLanguages)
{
    const QDateTime monday(QDate(2026, 1, 5), QTime(7, 4, 9));
    EXPECT_EQ(login::formatClockTime(monday), QStringLiteral("07:04:09"));
    EXPECT_EQ(login::formatClockTime(QDateTime(QDate(2026, 1, 5), QTime(23, 59, 59))),
              QStringLiteral("23:59:59"));
    EXPECT_EQ(login::formatDate(monday, QStringLiteral("en")),
              QStringLiteral("Monday, January 5, 2026"));
    EXPECT_EQ(login::formatDate(monday, QStringLiteral("fr")),
              QStringLiteral("Lundi 5 janvier 2026"));
    EXPECT_EQ(login::formatDate(monday, QStringLiteral("ar")),
              QStringLiteral("الإثنين 5 يناير 2026"));
    const QDateTime sunday(QDate(2026, 8, 16), QTime(12, 0));
    EXPECT_EQ(login::formatDate(sunday, QStringLiteral("fr")),
              QStringLiteral("Dimanche 16 août 2026"));
    EXPECT_EQ(login::formatDate(sunday, QStringLiteral("ar")), QStringLiteral("الأحد 16 غشت 2026"));
    EXPECT_EQ(login::formatDate(sunday, QStringLiteral("de")),
              QStringLiteral("Sunday, August 16, 2026"));
    EXPECT_EQ(login::two(3), QStringLiteral("03"));
    EXPECT_EQ(login::two(12), QStringLiteral("12"));
}

class LoginPageFrameTest : public ::testing::Test
{
protected:
    LoginPageFrameTest() { setCurrentLanguageCode(QStringLiteral("en")); }
    testing::LoginTestStore store;
};

TEST_F(LoginPageFrameTest, ThemeButtonCyclesAndNamesTheModeInForce)
{
    auto* button = store.own(new login::ThemeToggleButton(*store.container));
    store.container->notifier(themeModeProvider)->setThemeMode(ThemeMode::system);
    const std::pair<ThemeMode, const char*> steps[] = {
        {ThemeMode::light, "Light mode"},
        {ThemeMode::dark, "Dark mode"},
        {ThemeMode::system, "System mode"},
    };
    EXPECT_EQ(button->toolTip(), QStringLiteral("System mode"));
    for (const auto& [mode, tip] : steps) {
        button->click();
        EXPECT_EQ(store.container->read(themeModeProvider), mode);
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(tip));
    }
}

TEST_F(LoginPageFrameTest, LanguageMenuMarksTheCurrentLanguage)
{
    store.container->notifier(localeProvider)->setLocale(QStringLiteral("fr"));
    auto* button = store.own(new login::LanguageToggleButton(*store.container));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Change language"));
    QStringList entries = button->entryTexts();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_FALSE(entries[0].contains(QStringLiteral("✓")));
    EXPECT_TRUE(entries[1].contains(QStringLiteral("Français")));
    EXPECT_TRUE(entries[1].endsWith(QStringLiteral("✓")));
    button->choose(QStringLiteral("ar"));
    EXPECT_EQ(store.container->read(localeProvider), QStringLiteral("ar"));
    entries = button->entryTexts();
    EXPECT_TRUE(entries[0].endsWith(QStringLiteral("✓")));
    EXPECT_FALSE(entries[1].endsWith(QStringLiteral("✓")));
}

// The flags are painted, so they show without a colour emoji font: each one's colours
// where the flag has them.
TEST(LanguageFlags, EachLanguageShowsItsFlag)
{
    struct Spot
    {
        double x;
        double y;
        QRgb colour;
    };
    struct Case
    {
        const char* code;
        std::vector<Spot> spots;
    };
    const Case cases[] = {
        {"ar", {{0.1, 0.2, 0xFFC1272D}, {0.9, 0.8, 0xFFC1272D}}},
        {"fr", {{0.15, 0.5, 0xFF0055A4}, {0.5, 0.5, 0xFFFFFFFF}, {0.85, 0.5, 0xFFEF4135}}},
        {"en", {{0.5, 0.5, 0xFFC8102E}, {0.3, 0.08, 0xFF012169}, {0.5, 0.1, 0xFFC8102E}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QImage flag = flagIcon(QString::fromLatin1(c.code)).pixmap(QSize(60, 40)).toImage();
        ASSERT_EQ(flag.size(), QSize(60, 40));
        for (const Spot& spot : c.spots) {
            const QColor seen = flag.pixelColor(int(spot.x * 60), int(spot.y * 40));
            const QColor want = QColor::fromRgba(spot.colour);
            EXPECT_LE(std::abs(seen.red() - want.red()) + std::abs(seen.green() - want.green())
                          + std::abs(seen.blue() - want.blue()),
                      24)
                << spot.x << "," << spot.y << " " << seen.name().toStdString();
        }
    }
    // Morocco's star: green in the middle of the red.
    const QImage morocco = flagIcon(QStringLiteral("ar")).pixmap(QSize(60, 40)).toImage();
    bool green = false;
    for (int x = 20; x < 40; ++x)
        for (int y = 10; y < 30; ++y)
            green = green || QColor(morocco.pixel(x, y)).green() > 80;
    EXPECT_TRUE(green);
    EXPECT_TRUE(flagIcon(QStringLiteral("es")).isNull());
}

TEST_F(LoginPageFrameTest, FullScreenButtonFollowsTheStateWhoeverChangesIt)
{
    auto* controls = store.own(new login::LoginWindowControls(*store.container));
    EXPECT_EQ(controls->fullscreenButton()->toolTip(), QStringLiteral("Fullscreen"));
    controls->fullscreenButton()->click();
    EXPECT_TRUE(store.container->read(windowFullscreenProvider));
    EXPECT_EQ(controls->fullscreenButton()->toolTip(), QStringLiteral("Exit fullscreen (Esc)"));
    // Another part of the app (Escape) leaves full screen: the button follows.
    store.container->notifier(windowFullscreenProvider)->set(false);
    EXPECT_EQ(controls->fullscreenButton()->toolTip(), QStringLiteral("Fullscreen"));
    EXPECT_EQ(controls->minimizeButton()->toolTip(), QStringLiteral("Minimize"));
    EXPECT_EQ(controls->closeButton()->toolTip(), QStringLiteral("Close"));
}

TEST_F(LoginPageFrameTest, BrandPanelShowsTheShopAndFallsBackFromAMissingLogo)
{
    SettingsQueries settings(*store.db);
    BusinessSettingsCompanion values;
    values.name = QStringLiteral("  Épicerie Atlas  ");
    values.logoPath = std::optional<QString>(store.folders.root()
                                             + QStringLiteral("/missing-logo.png"));
    QCoro::waitFor(settings.updateBusinessSettings(values));

    auto* panel = store.own(new login::BrandPanel(*store.container, std::nullopt, [] {}));
    panel->resize(640, 800);
    panel->show();
    ASSERT_TRUE(testing::waitUntil([&] { return panel->identityLoaded(); }));
    EXPECT_EQ(panel->storeName(), QStringLiteral("Épicerie Atlas"));
    EXPECT_FALSE(panel->logoPath().has_value());
    EXPECT_EQ(panel->emblem()->circleContent(), QStringLiteral("storefront"));
    User user;
    user.id = 4;
    user.avatarPreset = QStringLiteral("female");
    panel->setSelectedUser(user);
    EXPECT_EQ(panel->emblem()->circleContent(), QStringLiteral("avatar"));

    // A logo that exists wins over the avatar.
    const QString logo = store.folders.root() + QStringLiteral("/logo.png");
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(logo));
    values.name = QStringLiteral("   ");
    values.logoPath = std::optional<QString>(logo);
    QCoro::waitFor(settings.updateBusinessSettings(values));
    auto* second = store.own(new login::BrandPanel(*store.container, user, [] {}));
    second->show();
    ASSERT_TRUE(testing::waitUntil([&] { return second->identityLoaded(); }));
    EXPECT_FALSE(second->storeName().has_value());
    EXPECT_EQ(second->emblem()->circleContent(), QStringLiteral("logo"));
}

TEST_F(LoginPageFrameTest, LiveClockReadsTheClock)
{
    FixedClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 5, 7)));
    ScopedClock scoped(clock);
    setCurrentLanguageCode(QStringLiteral("fr"));
    login::LiveClock live(*store.container);
    EXPECT_EQ(live.timeText(), QStringLiteral("09:05:07"));
    EXPECT_EQ(live.dateText(), QStringLiteral("Lundi 5 janvier 2026"));
    clock.advanceMs(1000);
    live.tick();
    EXPECT_EQ(live.timeText(), QStringLiteral("09:05:08"));
    setCurrentLanguageCode(QStringLiteral("en"));
}

} // namespace
} // namespace varnek
