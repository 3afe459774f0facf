#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "core/database/app_database.h"
#include "core/l10n/app_localizations.h"
#include "core/providers/app_providers.h"
#include "core/router/app_routes.h"
#include "core/router/route_access.h"
#include "core/router/route_redirect.h"
#include "core/theme/app_theme.h"
#include "platform/app_router.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/router_view.h"
#include "shared/widgets/main_shell/bottom_bar.h"
#include "shared/widgets/main_shell/main_shell.h"
#include "shared/widgets/main_shell/nav_destinations.h"
#include "shared/widgets/main_shell/side_rail.h"
#include "support/fake_auth.h"
#include "support/manual_timers.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

AuthState signedInWith(const char* pages)
{
    return testing::loggedInAs(QStringLiteral("cashier"), QString::fromLatin1(pages));
}

QStringList pathsOf(const QList<NavDestination>& list)
{
    QStringList paths;
    for (const NavDestination& d : list)
        paths << d.path;
    return paths;
}

TEST(MainShellNavTest, OnlyPermittedEntriesAreShownWithKitchenEntriesBehindTheModule)
{
    struct Case
    {
        const char* pages;
        bool kitchen;
        QStringList expected; // empty with `count` set: only the count is checked
        int count;
    };
    const Case cases[] = {
        {"all", false, {}, 22},
        {"all", true, {}, 26},
        {"wallet", false, {QStringLiteral("/wallet"), QStringLiteral("/expenses")}, 2},
        {"delivery", false, {QStringLiteral("/delivery"), QStringLiteral("/delivery-board")}, 2},
        {"settings", false, {QStringLiteral("/settings")}, 1},
        {"apps", false, {QStringLiteral("/apps")}, 1},
        {"inventory_count", false, {QStringLiteral("/stock_taking")}, 1},
        {"inventory", false, {QStringLiteral("/inventory")}, 1},
        {"kitchen,purchase_requests", false, {}, 0},
        {"kitchen,purchase_requests",
         true,
         {QStringLiteral("/kitchen/display"), QStringLiteral("/purchase_requests")},
         2},
        {"pos,orders", false, {QStringLiteral("/pos"), QStringLiteral("/orders")}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pages) + (c.kitchen ? " kitchen" : ""));
        const auto visible = MainShellNav::visibleDestinations(
            testing::loggedInAs(QStringLiteral("manager"), QString::fromLatin1(c.pages)),
            c.kitchen);
        EXPECT_EQ(visible.size(), c.count);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(pathsOf(visible), c.expected);
        }
    }
    EXPECT_TRUE(MainShellNav::visibleDestinations(AuthState::loggedOut(), true).isEmpty());
    EXPECT_EQ(MainShellNav::destinations().size(), MainShellNav::kDestinationCount);
}

// An entry is shown exactly when the route table opens its page for the user: the shell
// never offers a page the redirect then refuses, nor hides one it would open. The first
// page after signing in stands as well.
TEST(MainShellNavTest, ShownEntriesAreTheRoutesTheRedirectLetsStand)
{
    const QStringList restaurantPaths = {"/kitchen/waiter", "/kitchen/display",
                                         "/kitchen/ingredients", "/purchase_requests"};
    struct Case
    {
        const char* pages;
        bool kitchen;
        std::optional<QStringList> shown; // nothing: only compared with the routes
        const char* role = "cashier";
    };
    const Case cases[] = {
        {"all", false, std::nullopt},
        {"all", true, std::nullopt},
        {"all", true, std::nullopt, "manager"},
        {"reports,coach", false, QStringList{"/coach"}},
        {"reports,coach", false, QStringList{"/reports", "/coach"}, "manager"},
        {"p86", true, QStringList{}},
        {"kitchen", true, QStringList{"/kitchen/display"}},
        {"waiter_app,ingredients", true, QStringList{"/kitchen/waiter", "/kitchen/ingredients"}},
        {"waiter_app,ingredients", false, QStringList{}},
        {"settings", false, QStringList{"/settings"}},
        {"apps", false, QStringList{"/apps"}},
        {"hr", false, QStringList{"/hr"}},
        {"stock_taking", false, QStringList{"/stock_taking"}},
        {"inventory_count", false, QStringList{"/stock_taking"}},
        {"suppliers", false, QStringList{"/purchases"}},
        {"wallet", false, QStringList{"/wallet", "/expenses"}},
        {"cash_management,barcode", false, QStringList{"/barcode"}},
        {"", false, QStringList{}},
    };
    PageRegistry registry;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " [" + c.pages + "]" + (c.kitchen ? " kitchen" : ""));
        const AuthState auth = testing::loggedInAs(QString::fromLatin1(c.role),
                                                   QString::fromLatin1(c.pages));
        AppRouter router(appRoutes(registry, {}));
        router.setRedirect([&auth](const RouteMatch& match) {
            return topLevelRedirect(auth, AsyncValue<bool>::data(false), match.matchedLocation);
        });
        const auto stands = [&router](const QString& location) {
            const RouteMatch end = router.resolve(location);
            return !end.isError() && end.location == location && end.route() && end.route()->page;
        };
        const QStringList shown = pathsOf(MainShellNav::visibleDestinations(auth, c.kitchen));
        if (c.shown) {
            EXPECT_EQ(shown, *c.shown);
        }
        for (const NavDestination& d : MainShellNav::destinations()) {
            SCOPED_TRACE(d.path.toStdString());
            const bool offered = c.kitchen || !restaurantPaths.contains(d.path);
            EXPECT_EQ(shown.contains(d.path), offered && stands(d.path));
        }
        const RouteMatch landing = router.resolve(RoutePaths::login);
        ASSERT_FALSE(landing.isError()) << landing.errorText.toStdString();
        EXPECT_TRUE(stands(landing.location)) << landing.location.toStdString();
    }
}

TEST(MainShellNavTest, SelectionIsTheExactPathOrTheFirstEntry)
{
    const auto visible = MainShellNav::visibleDestinations(signedInWith("all"), false);
    EXPECT_EQ(MainShellNav::indexForPath(QStringLiteral("/orders"), visible),
              pathsOf(visible).indexOf("/orders"));
    EXPECT_EQ(MainShellNav::indexForPath(QStringLiteral("/settings"), visible), visible.size() - 1);
    EXPECT_EQ(MainShellNav::indexForPath(QStringLiteral("/products/edit/4"), visible), 0);
    EXPECT_EQ(MainShellNav::indexForPath(QStringLiteral("/delivery/pending"), visible), 0);
    EXPECT_EQ(MainShellNav::indexForPath(QStringLiteral("/pos"), {}), 0);
}

TEST(MainShellNavTest, LabelsInTheThreeLanguages)
{
    struct Case
    {
        const char* locale;
        const char* key;
        QString expected;
    };
    const Case cases[] = {
        {"ar", "navPosTerminal", QStringLiteral("نقطة البيع")},
        {"fr", "navPosTerminal", QStringLiteral("POS Terminal")},
        {"en", "navDebts", QStringLiteral("Receivables")},
        {"fr", "navHr", QStringLiteral("Ressources Humaines")},
        {"ar", "navPlanner", QStringLiteral("المهام والمواعيد")},
        {"en", "navBarcode", QStringLiteral("Barcode Studio")},
        {"ar", "navBarcode", QStringLiteral("استوديو الباركود")},
        {"fr", "navBarcode", QStringLiteral("Studio Codes-barres")},
        {"fr", "navReports", QStringLiteral("Rapports")},
        {"ar", "navSettings", QStringLiteral("الإعدادات")},
        {"en", "navSomethingElse", QStringLiteral("navSomethingElse")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.key);
        QWidget probe;
        probe.setLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(MainShellNav::labelFor(AppLocalizations::of(&probe),
                                         QString::fromLatin1(c.locale), QString::fromLatin1(c.key)),
                  c.expected);
    }
}

TEST(MainShellNavTest, RailGroupsSkipEmptyGroupsAndSettings)
{
    const auto visible = MainShellNav::visibleDestinations(
        testing::loggedInAs(QStringLiteral("manager"), QStringLiteral("pos,reports,apps,settings")),
        false);
    const auto groups = MainShellNav::railGroups(visible);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].key, QStringLiteral("daily"));
    EXPECT_EQ(groups[1].key, QStringLiteral("finance"));
    EXPECT_EQ(groups[2].key, QStringLiteral("tools"));
    EXPECT_EQ(visible[groups[2].indices.value(0)].path, QStringLiteral("/apps"));
    EXPECT_EQ(MainShellNav::groupLabel(QStringLiteral("daily"), QStringLiteral("ar")),
              QStringLiteral("عمليات يومية"));
    EXPECT_EQ(MainShellNav::badgeText(5), QStringLiteral("5"));
    EXPECT_EQ(MainShellNav::badgeText(100), QStringLiteral("99+"));
    EXPECT_EQ(MainShellNav::railColor(QStringLiteral("/unknown")), QColor::fromRgba(0xFF3B82F6));
    EXPECT_EQ(BottomBar::centredOffset(4, 400, 1000), 78);
    EXPECT_EQ(BottomBar::centredOffset(4, 400, 50), 50);
    EXPECT_EQ(BottomBar::centredOffset(0, 400, 1000), 0);
}

// A router with the shell around a page per entry, shown at a given window width.
class MainShellTest : public ::testing::Test
{
protected:
    MainShellTest()
    {
        resetAppPreferencesForTesting();
        QApplication::setLayoutDirection(Qt::LeftToRight);
        auto prefs = m_prefs;
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            preferencesObtainerProvider.overrideWithValue(
                [prefs]() -> QCoro::Task<std::shared_ptr<Preferences>> { co_return prefs; }),
            testing::fakeAuthOverride()});
    }
    ~MainShellTest() override
    {
        delete m_view;
        m_router.reset();
        // The shell keeps its listed holders alive; one may open the store's database:
        // it finishes before the test ends.
        if (m_container->exists(databaseProvider)) {
            if (const auto db = m_container->read(databaseProvider))
                QCoro::waitFor(db->close());
        }
        m_container.reset();
        resetAppPreferencesForTesting();
    }

    void open(int width, const QString& location = QStringLiteral("/pos"),
              const char* pages = "all")
    {
        ASSERT_TRUE(testing::waitUntil(
            [&] { return m_container->read(sharedPreferencesProvider).hasValue(); }));
        testing::fakeAuth(*m_container).signIn(signedInWith(pages));
        std::vector<Route> children;
        for (const NavDestination& d : MainShellNav::destinations())
            children.push_back(route(d.path, page(d.path)));
        children.push_back(
            route(QStringLiteral("/delivery/pending"), page(QStringLiteral("pending"))));
        auto factory = [this](const RouteMatch&, QWidget* area) -> QWidget* {
            m_shell = new MainShell(*m_container, m_router.get(), area, m_timers.factory());
            return m_shell;
        };
        std::vector<Route> table;
        table.push_back(shellRoute(factory, std::move(children)));
        m_router = std::make_unique<AppRouter>(std::move(table));
        m_view = new RouterView(*m_router);
        m_view->resize(width, 720);
        m_router->go(location);
        m_view->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(m_shell);
    }

    static PageFactory page(const QString& name)
    {
        return [name](const RouteMatch&) -> QWidget* {
            auto* label = new QLabel(name);
            label->setAlignment(Qt::AlignCenter);
            return label;
        };
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    testing::TempFolders m_folders;
    QTemporaryDir m_dir;
    std::shared_ptr<Preferences> m_prefs = std::make_shared<Preferences>(
        m_dir.filePath(QStringLiteral("preferences.json")));
    testing::ManualTimers m_timers;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<AppRouter> m_router;
    QPointer<MainShell> m_shell;
    RouterView* m_view = nullptr;
};

TEST_F(MainShellTest, BelowSevenHundredPixelsTheBottomBarReplacesTheRail)
{
    struct Case
    {
        int width;
        MainShell::Layout layout;
        int railWidth; // 0: no rail
    };
    const Case cases[] = {
        {699, MainShell::Layout::compact, 0},
        {700, MainShell::Layout::desktop, SideRail::kCollapsedWidth},
        {1279, MainShell::Layout::desktop, SideRail::kCollapsedWidth},
        {1280, MainShell::Layout::desktop, SideRail::kExpandedWidth},
    };
    open(699);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        m_view->resize(c.width, 720);
        settle();
        EXPECT_EQ(m_shell->currentLayout(), c.layout);
        EXPECT_EQ(m_shell->bottomBar()->isVisible(), c.layout == MainShell::Layout::compact);
        EXPECT_EQ(m_shell->sideRail() ? m_shell->sideRail()->width() : 0, c.railWidth);
        // The collapse toggle exists only on a wide window.
        const bool toggle = m_shell->sideRail()
                            && m_shell->sideRail()->findChild<QWidget*>(
                                QStringLiteral("railCollapseToggle"));
        EXPECT_EQ(toggle, c.width >= 1280);
    }
}

TEST_F(MainShellTest, TheBottomBarBringsTheSelectedPillIntoView)
{
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "rtl" : "ltr");
        QApplication::setLayoutDirection(direction);
        delete m_view;
        m_view = nullptr;
        open(600, QStringLiteral("/orders"));
        QTest::qWait(400);
        BottomBar* bar = m_shell->bottomBar();
        ASSERT_TRUE(bar->isVisible());
        auto* pill = bar->findChild<QWidget*>(QStringLiteral("navPill:/orders"));
        ASSERT_TRUE(pill);
        const QRect inBar(pill->mapTo(bar, QPoint(0, 0)), pill->size());
        EXPECT_TRUE(bar->rect().contains(inBar)) << inBar.x() << " " << inBar.width();
        EXPECT_GT(bar->scrollArea()->horizontalScrollBar()->value(), 0);
    }
}

TEST_F(MainShellTest, TheSelectionFollowsThePath)
{
    open(1300, QStringLiteral("/orders"));
    EXPECT_EQ(m_shell->visibleDestinations().value(m_shell->selectedIndex()).path,
              QStringLiteral("/orders"));
    m_router->go(QStringLiteral("/delivery/pending"));
    settle();
    EXPECT_EQ(m_shell->selectedIndex(), 0);

    // A tap on an entry goes there.
    auto* item = m_shell->sideRail()->findChild<QWidget*>(QStringLiteral("sidebarItem:/wallet"));
    ASSERT_TRUE(item);
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    settle();
    EXPECT_EQ(m_router->currentLocation(), QStringLiteral("/wallet"));
    EXPECT_EQ(m_shell->visibleDestinations().value(m_shell->selectedIndex()).path,
              QStringLiteral("/wallet"));
}

TEST_F(MainShellTest, OnlyPermittedEntriesAppearAndSigningOutLeavesTheBarePage)
{
    open(1300, QStringLiteral("/wallet"), "wallet");
    EXPECT_EQ(pathsOf(m_shell->visibleDestinations()), (QStringList{"/wallet", "/expenses"}));
    EXPECT_TRUE(m_shell->sideRail()->findChild<QWidget*>(QStringLiteral("sidebarItem:/expenses")));
    EXPECT_FALSE(m_shell->sideRail()->findChild<QWidget*>(QStringLiteral("sidebarItem:/pos")));

    m_container->notifier(isKitchenModeEnabledProvider)->set(true);
    testing::fakeAuth(*m_container).signIn(signedInWith("kitchen"));
    settle();
    EXPECT_EQ(pathsOf(m_shell->visibleDestinations()), (QStringList{"/kitchen/display"}));

    auto* logout = m_shell->sideRail()->findChild<QWidget*>(QStringLiteral("railLogout"));
    ASSERT_TRUE(logout);
    QTest::mouseClick(logout, Qt::LeftButton, {}, logout->rect().center());
    settle();
    EXPECT_FALSE(m_container->read(authProvider).isLoggedIn);
    EXPECT_EQ(m_shell->currentLayout(), MainShell::Layout::bare);
    EXPECT_FALSE(m_shell->sideRail());
    EXPECT_FALSE(m_shell->bottomBar()->isVisible());
}

TEST_F(MainShellTest, TheCollapseChoiceIsStoredAndApplied)
{
    open(1300);
    ASSERT_TRUE(m_shell->sideRail()->isExpanded());
    auto* toggle = m_shell->sideRail()->findChild<QWidget*>(QStringLiteral("railCollapseToggle"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Collapse"));
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    settle();
    EXPECT_EQ(m_prefs->getBool(QStringLiteral("navRailCollapsed")), true);
    EXPECT_EQ(m_shell->sideRail()->width(), SideRail::kCollapsedWidth);
    toggle = m_shell->sideRail()->findChild<QWidget*>(QStringLiteral("railCollapseToggle"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Expand"));
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    settle();
    EXPECT_EQ(m_prefs->getBool(QStringLiteral("navRailCollapsed")), false);
    EXPECT_EQ(m_shell->sideRail()->width(), SideRail::kExpandedWidth);
}

TEST_F(MainShellTest, InArabicTheRailSitsOnTheRight)
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    open(900);
    const QImage shot = m_view->grab().toImage();
    const auto isRail = [](QRgb c) { return qBlue(c) > 60 && qRed(c) < 60 && qGreen(c) < 70; };
    EXPECT_TRUE(isRail(shot.pixel(shot.width() - 3, shot.height() / 2)));
    EXPECT_FALSE(isRail(shot.pixel(3, shot.height() / 2)));
    EXPECT_EQ(m_shell->sideRail()->x(), m_view->width() - SideRail::kCollapsedWidth);
}

TEST_F(MainShellTest, TheStatusClockRefreshesEveryTenSeconds)
{
    FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 59, 55)));
    ScopedClock scoped(clock);
    open(1300);
    auto* label = m_shell->sideRail()->findChild<QLabel*>(QStringLiteral("railClock"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("09:59"));
    clock.advanceMs(10000);
    m_timers.advance(std::chrono::milliseconds(9999));
    EXPECT_EQ(label->text(), QStringLiteral("09:59"));
    m_timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(label->text(), QStringLiteral("10:00"));
    auto* block = m_shell->sideRail()->findChild<RailInfoBlock*>();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->cloudTip(), QStringLiteral("Cloud: disabled"));
}

// Pictures for a person to look at: only when VARNEK_SHOTS_DIR names a folder.
TEST_F(MainShellTest, ShotsInArabicAndFrenchLightAndDark)
{
    const QString dir = qEnvironmentVariable("VARNEK_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VARNEK_SHOTS_DIR is not set";
    QDir().mkpath(dir);
    open(1300, QStringLiteral("/orders"));
    for (const char* language : {"fr", "ar"}) {
        for (bool dark : {false, true}) {
            const QString code = QString::fromLatin1(language);
            AppTheme::applyTheme(*qApp,
                                 dark ? AppTheme::darkTheme(code, QColor::fromRgba(0xFF1E45E0))
                                      : AppTheme::lightTheme(code, QColor::fromRgba(0xFF1E45E0)));
            QApplication::setLayoutDirection(code == QLatin1String("ar") ? Qt::RightToLeft
                                                                         : Qt::LeftToRight);
            m_view->setLocale(QLocale(code));
            m_container->notifier(localeProvider)->setLocale(code);
            const QString tone = QString::fromLatin1(dark ? "dark" : "light");
            for (int width : {1300, 1000, 600}) {
                m_view->resize(width, 760);
                settle();
                // Lets the bottom bar's centring finish.
                QTest::qWait(400);
                m_view->grab().save(
                    QStringLiteral("%1/shell_%2_%3_%4.png").arg(dir, code, tone).arg(width));
            }
        }
    }
}

} // namespace
} // namespace varnek
