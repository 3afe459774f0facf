#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "core/router/app_routes.h"
#include "core/router/route_redirect.h"
#include "core/router/router_pages.h"
#include "core/ui/toast.h"
#include "platform/router_view.h"
#include "support/fake_auth.h"

namespace varnek {
namespace {

AuthState signedIn(const QString& allowed, const QString& role = QStringLiteral("manager"))
{
    return testing::loggedInAs(role, allowed);
}

const AsyncValue<bool> kNoWizard = AsyncValue<bool>::data(false);
const AsyncValue<bool> kWizardDue = AsyncValue<bool>::data(true);
const AsyncValue<bool> kWizardLoading = AsyncValue<bool>::loading();
const AsyncValue<bool> kWizardFailed = AsyncValue<bool>::failure(
    QStringLiteral("settings unreadable"));

struct RedirectCase
{
    const char* name;
    AuthState auth;
    AsyncValue<bool> onboarding;
    QString from;
    QString to; // the location shown in the end; empty: the router's error page
};

void PrintTo(const RedirectCase& c, std::ostream* out) { *out << c.name; }

// The whole round of redirects on the real table, route redirects included.
class AppRoutesRedirectTest : public ::testing::TestWithParam<RedirectCase>
{};

TEST_P(AppRoutesRedirectTest, EndsWhereThePermissionsAllow)
{
    const RedirectCase& c = GetParam();
    PageRegistry registry;
    AppRouter router(appRoutes(registry, {}));
    router.setRedirect([&c](const RouteMatch& match) {
        return topLevelRedirect(c.auth, c.onboarding, match.matchedLocation);
    });
    const RouteMatch end = router.resolve(c.from);
    if (c.to.isEmpty())
        EXPECT_EQ(end.error, RouteError::RedirectLoop) << end.location.toStdString();
    else
        EXPECT_EQ(end.location, c.to) << end.errorText.toStdString();
}

const QString all = QStringLiteral("all");

INSTANTIATE_TEST_SUITE_P(
    Table, AppRoutesRedirectTest,
    ::testing::Values(
        RedirectCase{"signed_out_anywhere", AuthState::loggedOut(), kNoWizard, "/pos?x=1",
                     "/login"},
        RedirectCase{"signed_out_at_login", AuthState::loggedOut(), kNoWizard, "/login", "/login"},
        RedirectCase{"signed_out_unknown_path", AuthState::loggedOut(), kNoWizard, "/nowhere",
                     "/login"},
        RedirectCase{"signed_out_wizard", AuthState::loggedOut(), kWizardDue, "/onboarding",
                     "/login"},
        RedirectCase{"login_while_onboarding_loads", signedIn(all), kWizardLoading, "/login",
                     "/login"},
        RedirectCase{"login_all_lands_on_pos", signedIn(all), kNoWizard, "/login", "/pos"},
        RedirectCase{"login_failed_onboarding_counts_as_no", signedIn(all), kWizardFailed, "/login",
                     "/pos"},
        RedirectCase{"login_wizard_due", signedIn(all), kWizardDue, "/login", "/onboarding"},
        RedirectCase{"wizard_due_anywhere", signedIn(all), kWizardDue, "/orders?tab=2",
                     "/onboarding"},
        RedirectCase{"wizard_due_not_for_cashier_without_settings",
                     signedIn("pos,orders", "cashier"), kWizardDue, "/login", "/pos"},
        RedirectCase{"wizard_by_path_refused_without_settings", signedIn("pos,orders"), kNoWizard,
                     "/onboarding", "/pos"},
        RedirectCase{"wizard_by_path_allowed_with_settings", signedIn("settings"), kNoWizard,
                     "/onboarding", "/onboarding"},
        RedirectCase{"services_and_delivery_land_on_services", signedIn("services, delivery"),
                     kNoWizard, "/login", "/services"},
        RedirectCase{"refused_page_goes_to_first_fallback", signedIn("services,delivery"),
                     kNoWizard, "/wallet", "/services"},
        RedirectCase{"delivery_before_pos_in_fallback", signedIn("delivery,pos"), kNoWizard,
                     "/wallet", "/delivery"},
        RedirectCase{"delivery_and_pos_land_on_pos", signedIn("delivery,pos"), kNoWizard, "/login",
                     "/pos"},
        RedirectCase{"no_page_at_login", signedIn(""), kNoWizard, "/login", "/no-access"},
        RedirectCase{"no_page_never_the_till", signedIn(""), kNoWizard, "/pos", "/no-access"},
        RedirectCase{"no_page_cash_register", signedIn("cost_price"), kNoWizard, "/cash_register",
                     "/no-access"},
        RedirectCase{"no_access_page_moves_on_once_allowed", signedIn("orders"), kNoWizard,
                     "/no-access", "/orders"},
        RedirectCase{"no_access_page_stays_without_pages", signedIn(""), kNoWizard, "/no-access",
                     "/no-access"},
        RedirectCase{"cashier_reports_goes_to_coach", signedIn(all, "cashier"), kNoWizard,
                     "/reports/daily", "/coach"},
        RedirectCase{"cashier_task_history_goes_to_coach", signedIn(all, "cashier"), kNoWizard,
                     "/tasks/history", "/coach"},
        RedirectCase{"cashier_with_only_reports_has_no_page", signedIn("reports", "cashier"),
                     kNoWizard, "/login", "/no-access"},
        RedirectCase{"cashier_tasks_is_a_page_check", signedIn("pos,tasks", "cashier"), kNoWizard,
                     "/tasks", "/tasks"},
        RedirectCase{"manager_reports_stays", signedIn(all), kNoWizard, "/reports", "/reports"},
        RedirectCase{"cash_register_to_pos", signedIn(all), kNoWizard, "/cash_register", "/pos"},
        RedirectCase{"cash_register_key_opens_pos", signedIn("cash_register"), kNoWizard,
                     "/cash_register", "/pos"},
        RedirectCase{"cash_management_to_wallet", signedIn("wallet,cash_management"), kNoWizard,
                     "/cash_management", "/wallet"},
        RedirectCase{"cash_management_without_wallet", signedIn("services,cash_management"),
                     kNoWizard, "/cash_management", "/services"},
        RedirectCase{"cash_management_alone_has_no_page", signedIn("cash_management"), kNoWizard,
                     "/cash_management", "/no-access"},
        RedirectCase{"landing_skips_a_page_forwarded_to_a_refused_one",
                     signedIn("cash_management,barcode"), kNoWizard, "/login", "/barcode"},
        RedirectCase{"fallback_skips_a_page_forwarded_to_a_refused_one",
                     signedIn("cash_management,barcode"), kNoWizard, "/orders", "/barcode"},
        RedirectCase{"waiter_lands_on_waiter_app",
                     signedIn("waiter_app,order_taking,kitchen,customers"), kNoWizard, "/login",
                     "/kitchen/waiter"},
        RedirectCase{"waiter_opens_the_bill", signedIn("waiter_app"), kNoWizard,
                     "/kitchen/bill?tableId=7", "/kitchen/bill?tableId=7"},
        RedirectCase{"waiter_kept_off_kitchen_reports", signedIn("waiter_app"), kNoWizard,
                     "/kitchen/reports", "/kitchen/waiter"},
        RedirectCase{"waiter_kept_off_kitchen_display", signedIn("waiter_app"), kNoWizard,
                     "/kitchen/display", "/kitchen/waiter"},
        RedirectCase{"kitchen_key_opens_the_display", signedIn("kitchen"), kNoWizard,
                     "/kitchen/display", "/kitchen/display"},
        RedirectCase{"kitchen_reports_alone_lands_on_its_page", signedIn("kitchen_reports"),
                     kNoWizard, "/login", "/kitchen/reports"},
        RedirectCase{"kitchen_reports_alone_refused_display", signedIn("kitchen_reports"),
                     kNoWizard, "/kitchen/display", "/kitchen/reports"},
        RedirectCase{"wallet_opens_expenses", signedIn("wallet"), kNoWizard, "/expenses",
                     "/expenses"},
        RedirectCase{"suppliers_opens_purchases", signedIn("suppliers"), kNoWizard, "/purchases",
                     "/purchases"},
        RedirectCase{"coach_opens_tasks_history", signedIn("coach"), kNoWizard, "/tasks/history",
                     "/tasks/history"},
        RedirectCase{"inventory_count_opens_stock_taking", signedIn("inventory_count"), kNoWizard,
                     "/stock_taking", "/stock_taking"},
        RedirectCase{"query_kept_on_an_allowed_page", signedIn("inventory"), kNoWizard,
                     "/inventory?productId=5&reason=loss", "/inventory?productId=5&reason=loss"},
        RedirectCase{"query_dropped_when_refused", signedIn("orders"), kNoWizard,
                     "/inventory?productId=5", "/orders"},
        RedirectCase{"unknown_path_refused_goes_to_landing", signedIn("orders"), kNoWizard,
                     "/nowhere/at/all", "/orders"},
        RedirectCase{"unknown_path_with_all_stays", signedIn(all), kNoWizard, "/nowhere",
                     "/nowhere"},
        RedirectCase{"bare_root_stays", signedIn("orders"), kNoWizard, "/", "/"},
        RedirectCase{"uppercase_all_counts", signedIn(" ALL "), kNoWizard, "/pnl", "/pnl"},
        RedirectCase{"only_hr_lands_on_hr", signedIn("hr"), kNoWizard, "/login", "/hr"},
        RedirectCase{"product_edit_child_checked_by_products", signedIn("orders"), kNoWizard,
                     "/products/edit/3", "/orders"},
        RedirectCase{"order_edit_checked_by_orders", signedIn("orders"), kNoWizard,
                     "/orders/ab-12/edit", "/orders/ab-12/edit"}),
    [](const ::testing::TestParamInfo<RedirectCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

TEST(AppRoutesAccessTest, CanAccessFollowsTheKeyAliases)
{
    EXPECT_FALSE(AuthState::loggedOut().canAccess(QStringLiteral("pos")));
    const AuthState waiter = signedIn(QStringLiteral("waiter_app"));
    EXPECT_TRUE(waiter.canAccess(QStringLiteral("kitchen")));
    EXPECT_FALSE(waiter.canOpenPage(QStringLiteral("kitchen")));
    EXPECT_TRUE(signedIn(QStringLiteral("pos")).canAccess(QStringLiteral("cash_register")));
    EXPECT_TRUE(signedIn(QStringLiteral("tasks")).canAccess(QStringLiteral("coach")));
    EXPECT_TRUE(signedIn(QStringLiteral("delivery")).canAccess(QStringLiteral("delivery-board")));
    EXPECT_FALSE(signedIn(QStringLiteral("expenses")).canAccess(QStringLiteral("wallet")));
    EXPECT_EQ(PermissionCatalog::routeFor(QStringLiteral("inventory_count")),
              QStringLiteral("/stock_taking"));
    EXPECT_EQ(PermissionCatalog::routeFor(QStringLiteral("cost_price")), std::nullopt);
    EXPECT_EQ(PermissionCatalog::routeFor(QStringLiteral("tasks")), std::nullopt);
    EXPECT_EQ(PermissionCatalog::pages().size(), 36);
    EXPECT_EQ(fallbackOrder().size(), 30);
    EXPECT_EQ(fallbackOrder().mid(0, 4),
              (QStringList{QStringLiteral("services"), QStringLiteral("delivery"),
                           QStringLiteral("pos"), QStringLiteral("cash_register")}));
}

// Builds the page a location opens on the real table.
class AppRoutesPagesTest : public ::testing::Test
{
protected:
    PageRegistry registry;

    QWidget* pageFor(const QString& location)
    {
        m_router = std::make_unique<AppRouter>(appRoutes(registry, {}));
        const RouteMatch match = m_router->match(location);
        if (match.isError() || !match.route() || !match.route()->page)
            return nullptr;
        m_page.reset(match.route()->page(match));
        return m_page.get();
    }

private:
    std::unique_ptr<AppRouter> m_router;
    std::unique_ptr<QWidget> m_page;
};

TEST_F(AppRoutesPagesTest, UnbuiltScreensShowAPlaceholderNamingThem)
{
    const struct
    {
        const char* location;
        const char* page;
    } cases[] = {
        {"/pos", "PosRouteResolver"},
        {"/tasks", "CoachV2Page"},
        {"/tasks/history", "TaskHistoryPage"},
        {"/coach/legacy", "CoachPage"},
        {"/stock_taking", "InventoryHubPage"},
        {"/delivery/driver-performance", "DriverPerformancePage"},
        {"/printers/edit/p1", "PrinterEditPage"},
        {"/warranties/detail/x", "WarrantyDetailPage"},
        {"/kitchen/86", "P86Page"},
        {"/login", "LoginPage"},
        {"/onboarding", "OnboardingWizard"},
        {"/orders/u-1/edit", "OrderEditPage"},
        {"/hr", "HrDashboardPage"},
    };
    for (const auto& c : cases) {
        auto* placeholder = qobject_cast<PlaceholderPage*>(
            pageFor(QString::fromLatin1(c.location)));
        ASSERT_NE(placeholder, nullptr) << c.location;
        EXPECT_EQ(placeholder->pageName(), QString::fromLatin1(c.page)) << c.location;
    }
}

TEST_F(AppRoutesPagesTest, RegisteredScreensReplaceTheirPlaceholder)
{
    RouteMatch seen;
    registry.add(QStringLiteral("OrderTakingPage"), [&seen](const RouteMatch& match) -> QWidget* {
        seen = match;
        return new QLabel(QStringLiteral("taking"));
    });
    auto* label = qobject_cast<QLabel*>(
        pageFor(QStringLiteral("/kitchen/order?tableId=x&quick=1&tableLabel=T%202")));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(RouteArgs::queryInt(seen, QStringLiteral("tableId")), std::nullopt);
    EXPECT_EQ(RouteArgs::queryText(seen, QStringLiteral("tableLabel")), QStringLiteral("T 2"));
    EXPECT_EQ(seen.query(QStringLiteral("quick")), QStringLiteral("1"));

    // The HR routes a feature adds take "/hr" over from the placeholder.
    registry.addShellRoutes({route(QStringLiteral("/hr"), [](const RouteMatch&) -> QWidget* {
        return new QLabel(QStringLiteral("hr"));
    })});
    EXPECT_NE(qobject_cast<QLabel*>(pageFor(QStringLiteral("/hr"))), nullptr);
}

TEST_F(AppRoutesPagesTest, TablePagesNeedAReadableTableId)
{
    for (const char* location : {"/kitchen/bill", "/kitchen/bill?tableId=abc",
                                 "/kitchen/payment?tableId=", "/kitchen/split-bill?tableLabel=A"}) {
        auto* missing = qobject_cast<MissingParamPage*>(pageFor(QString::fromLatin1(location)));
        ASSERT_NE(missing, nullptr) << location;
        EXPECT_EQ(missing->text(), QStringLiteral("Missing parameter: tableId"));
    }
    auto* bill = qobject_cast<PlaceholderPage*>(pageFor(QStringLiteral("/kitchen/bill?tableId=7")));
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->pageName(), QStringLiteral("BillViewPage"));
}

TEST_F(AppRoutesPagesTest, ProductEditNeedsANumericId)
{
    QWidget* invalid = pageFor(QStringLiteral("/products/edit/abc"));
    ASSERT_NE(invalid, nullptr);
    QStringList texts;
    for (QLabel* label : invalid->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("معرّف المنتج غير صالح")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("تعديل المنتج")));

    QWidget* valid = pageFor(QStringLiteral("/products/edit/42"));
    ASSERT_NE(valid, nullptr);
    auto* form = valid->findChild<PlaceholderPage*>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->pageName(), QStringLiteral("ProductForm"));
}

// The provider-built router: refresh on sign-in/out, the wizard's completion, toasts.
class AppRoutesRouterTest : public ::testing::Test
{
protected:
    ProviderContainer container{{testing::fakeAuthOverride()}};
    std::shared_ptr<AppRouter> router = container.read(routerProvider);
};

TEST_F(AppRoutesRouterTest, SigningInAndOutMovesTheUser)
{
    router->go(QStringLiteral("/"));
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/login"));
    testing::fakeAuth(container).signIn(signedIn(QStringLiteral("orders,settings")));
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/orders"));
    router->go(QStringLiteral("/settings"));
    container.notifier(authProvider)->logout();
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/login"));
}

TEST_F(AppRoutesRouterTest, TheWizardIsLeftForThePointOfSaleOnceCompleted)
{
    std::function<void()> completion;
    ProviderContainer withWizard{{testing::fakeAuthOverride()}};
    withWizard.read(pageRegistryProvider)
        ->setOnboardingWizard([&completion](std::function<void()> done) {
            completion = std::move(done);
            return new QLabel(QStringLiteral("wizard"));
        });
    auto wizardRouter = withWizard.read(routerProvider);
    RouterView view(*wizardRouter);
    testing::fakeAuth(withWizard).signIn(signedIn(QStringLiteral("all")));
    wizardRouter->go(QStringLiteral("/login"));
    EXPECT_EQ(wizardRouter->currentLocation(), QStringLiteral("/pos"));
    withWizard.notifier(needsOnboardingProvider)->setData(true);
    EXPECT_EQ(wizardRouter->currentLocation(), QStringLiteral("/onboarding"));
    ASSERT_TRUE(completion);
    // The onboarding feature recomputes the state on invalidation; here it starts as no.
    completion();
    EXPECT_EQ(wizardRouter->currentLocation(), QStringLiteral("/pos"));
}

TEST_F(AppRoutesRouterTest, APageChangeRemovesTheToast)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    testing::fakeAuth(container).signIn(signedIn(QStringLiteral("all")));
    router->go(QStringLiteral("/pos"));
    Toast::info(&window, QStringLiteral("Saved"));
    ASSERT_NE(Toast::current(), nullptr);
    router->push(QStringLiteral("/orders"));
    EXPECT_EQ(Toast::current(), nullptr);
}

TEST_F(AppRoutesRouterTest, ARegisteredPageOpensByNameOverTheCurrentOne)
{
    RouterView view(*router);
    EXPECT_FALSE(pushRegisteredPage(container, QStringLiteral("InvoicePreviewPage")))
        << "nothing is open yet";

    QVariantMap received;
    container.read(pageRegistryProvider)
        ->add(QStringLiteral("InvoicePreviewPage"), [&received](const RouteMatch& match) {
            received = match.arguments;
            return new QLabel(QStringLiteral("preview"));
        });
    testing::fakeAuth(container).signIn(signedIn(QStringLiteral("all")));
    router->go(QStringLiteral("/orders"));
    QWidget* const orders = view.currentPage();

    const struct
    {
        const char* pageName;
        const char* shownAs; // the label of a registered page, else the placeholder's name
    } cases[] = {
        {"InvoicePreviewPage", "preview"},
        {"CashClosureHistoryPage", "CashClosureHistoryPage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageName);
        received.clear();
        ASSERT_TRUE(pushRegisteredPage(container, QString::fromLatin1(c.pageName),
                                       {{QStringLiteral("orderId"), qint64(12)}}));
        if (auto* placeholder = qobject_cast<PlaceholderPage*>(view.currentPage())) {
            EXPECT_EQ(placeholder->pageName(), QString::fromLatin1(c.shownAs));
        } else {
            auto* label = qobject_cast<QLabel*>(view.currentPage());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString::fromLatin1(c.shownAs));
            EXPECT_EQ(received.value(QStringLiteral("orderId")).toLongLong(), 12);
        }
        EXPECT_EQ(router->currentLocation(), QStringLiteral("/orders"));
        ASSERT_TRUE(router->pop());
        EXPECT_EQ(view.currentPage(), orders);
    }
}

TEST_F(AppRoutesRouterTest, TheNoAccessPageSignsOut)
{
    RouterView view(*router);
    testing::fakeAuth(container).signIn(signedIn(QString()));
    router->go(QStringLiteral("/pos"));
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/no-access"));
    auto* page = qobject_cast<NoAccessPage*>(view.currentPage());
    ASSERT_NE(page, nullptr);
    auto* logout = page->findChild<QPushButton*>(QStringLiteral("noAccessLogout"));
    ASSERT_NE(logout, nullptr);
    logout->click();
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/login"));
}

} // namespace
} // namespace varnek
