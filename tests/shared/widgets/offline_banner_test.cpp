#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include "core/l10n/current_language.h"
#include "core/router/router_pages.h"
#include "core/theme/app_theme.h"
#include "core/theme/vk_theme_tokens.h"
#include "platform/provider_container.h"
#include "shared/widgets/offline_banner.h"
#include "support/manual_timers.h"
#include "support/wait.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;

class OfflineBannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppTheme::setMotionEnabled(false);
        setCurrentLanguageCode(QStringLiteral("en"));
    }
    void TearDown() override
    {
        AppTheme::setMotionEnabled(true);
        setCurrentLanguageCode(QStringLiteral("en"));
    }

    testing::ManualTimers timers;

    // Lets the "after this frame" step run.
    static void nextFrame() { testing::pumpEvents(20); }
};

TEST_F(OfflineBannerTest, ShowsOnlyForAReturnToOnline)
{
    const struct
    {
        const char* name;
        std::vector<std::optional<NetStatus>> seen;
        bool shows;
    } cases[] = {
        {"first value online", {NetStatus::online}, false},
        {"loading then online", {std::nullopt, NetStatus::online}, false},
        {"offline to online", {NetStatus::offline, NetStatus::online}, true},
        {"limited to online", {NetStatus::limited, NetStatus::online}, true},
        {"offline to limited", {NetStatus::offline, NetStatus::limited}, false},
        {"offline to loading counts as online", {NetStatus::offline, std::nullopt}, true},
        {"online stays online", {NetStatus::online, NetStatus::online}, false},
    };
    for (const auto& c : cases) {
        OfflineBanner banner(timers.factory());
        for (const auto& status : c.seen)
            banner.observe(status);
        nextFrame();
        EXPECT_EQ(banner.isShowing(), c.shows) << c.name;
        EXPECT_EQ(banner.height() > 0, c.shows) << c.name;
    }
}

TEST_F(OfflineBannerTest, HidesThreeSecondsAfterEachReturn)
{
    OfflineBanner banner(timers.factory());
    banner.observe(NetStatus::offline);
    banner.observe(NetStatus::online);
    nextFrame();
    timers.advance(2000ms);
    // A second return within the 3 s shows it again; the first delay still hides it.
    banner.observe(NetStatus::limited);
    banner.observe(NetStatus::online);
    nextFrame();
    EXPECT_TRUE(banner.isShowing());
    timers.advance(1000ms);
    EXPECT_FALSE(banner.isShowing());
    EXPECT_EQ(banner.height(), 0);
    EXPECT_FALSE(banner.isVisible());
}

TEST_F(OfflineBannerTest, TextFollowsTheLanguage)
{
    const struct
    {
        const char* code;
        QString text;
    } cases[] = {
        {"ar", QStringLiteral("عاد الاتصال — تمت المزامنة ✓")},
        {"fr", QStringLiteral("Connexion rétablie — synchronisé ✓")},
        {"en", QStringLiteral("Back online — synced ✓")},
        {"es", QStringLiteral("Back online — synced ✓")},
    };
    for (const auto& c : cases) {
        setCurrentLanguageCode(QString::fromLatin1(c.code));
        OfflineBanner banner(timers.factory());
        banner.observe(NetStatus::offline);
        banner.observe(NetStatus::online);
        nextFrame();
        EXPECT_EQ(banner.text(), c.text) << c.code;
    }
}

// Answers every lookup at once, as told.
class SwitchResolver final : public HostResolver
{
public:
    bool resolves = true;
    int lookup(const QString&, std::function<void(bool)> done) override
    {
        done(resolves);
        return 1;
    }
    void cancel(int) override {}
};

TEST_F(OfflineBannerTest, FollowsTheConnectivityServiceOfItsContainer)
{
    auto resolver = std::make_shared<SwitchResolver>();
    ProviderContainer container({
        serviceTimerFactoryProvider.overrideWithValue(timers.factory()),
        hostResolverProvider.overrideWithValue(resolver),
    });
    OfflineBanner banner(container, timers.factory());
    nextFrame();
    EXPECT_FALSE(banner.isShowing()); // online from the start: nothing to announce

    resolver->resolves = false;
    timers.advance(ConnectivityService::kPollInterval);
    nextFrame();
    EXPECT_FALSE(banner.isShowing()); // limited says nothing

    resolver->resolves = true;
    timers.advance(ConnectivityService::kPollInterval);
    nextFrame();
    EXPECT_TRUE(banner.isShowing());
    timers.advance(OfflineBanner::kShowFor);
    EXPECT_FALSE(banner.isShowing());
}

// Renders the banner over a page, and the no-access page, for a look by eye; checks that the
// strip fills the whole width in both directions.
TEST_F(OfflineBannerTest, RendersEdgeToEdgeInBothDirections)
{
    const QString shots = QStringLiteral("/work/shots/routes");
    const bool keep = QDir().mkpath(shots);
    for (const char* lang : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            setCurrentLanguageCode(QString::fromLatin1(lang));
            const bool rtl = QString::fromLatin1(lang) == QLatin1String("ar");
            const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(lang),
                                                            dark ? "dark" : "light");

            QWidget page;
            page.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            QPalette pal = page.palette();
            pal.setColor(QPalette::Window, dark ? QColor(0xFF0F172A) : QColor(0xFFF6F7FB));
            pal.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
            page.setPalette(pal);
            page.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&page);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            auto* banner = new OfflineBanner(timers.factory());
            column->addWidget(banner);
            column->addWidget(new QLabel(QStringLiteral("…")), 1);
            page.resize(480, 140);
            page.show();
            banner->observe(NetStatus::offline);
            banner->observe(NetStatus::online);
            nextFrame();
            ASSERT_TRUE(banner->isShowing());
            QImage image = page.grab().toImage();
            if (keep)
                image.save(shots + QStringLiteral("/offline_banner_%1.png").arg(tag));
            const QColor green = VkThemeTokens::light().backOnline;
            EXPECT_EQ(image.pixelColor(1, 3).rgb(), green.rgb()) << tag.toStdString();
            EXPECT_EQ(image.pixelColor(image.width() - 2, 3).rgb(), green.rgb())
                << tag.toStdString();

            QWidget host;
            setThemeTokens(&host, dark ? VkThemeTokens::dark() : VkThemeTokens::light());
            host.setLayoutDirection(page.layoutDirection());
            auto* hostColumn = new QVBoxLayout(&host);
            hostColumn->setContentsMargins(0, 0, 0, 0);
            hostColumn->addWidget(new NoAccessPage({}, &host));
            host.resize(480, 320);
            host.show();
            if (keep)
                host.grab().save(shots + QStringLiteral("/no_access_%1.png").arg(tag));
        }
    }
}

} // namespace
} // namespace varnek
