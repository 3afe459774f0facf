#include "core/router/app_routes.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

#include "core/router/route_access.h"
#include "core/router/route_redirect.h"
#include "core/router/router_pages.h"
#include "core/ui/toast.h"
#include "core/providers/app_providers.h"
#include "shared/widgets/friendly_error_view.h"

namespace varnek {

namespace RouteArgs {

std::optional<qint64> toInt(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> toDouble(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && qIsFinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<qint64> queryInt(const RouteMatch& match, const QString& name)
{
    return match.queryParameters.contains(name) ? toInt(match.query(name)) : std::nullopt;
}

std::optional<double> queryDouble(const RouteMatch& match, const QString& name)
{
    return match.queryParameters.contains(name) ? toDouble(match.query(name)) : std::nullopt;
}

std::optional<QString> queryText(const RouteMatch& match, const QString& name)
{
    return match.queryParameters.contains(name) ? std::optional<QString>(match.query(name))
                                                : std::nullopt;
}

} // namespace RouteArgs

PageFactory PageRegistry::factoryFor(const QString& pageName) const
{
    if (const auto it = m_pages.constFind(pageName); it != m_pages.constEnd())
        return *it;
    return [pageName](const RouteMatch& match) -> QWidget* {
        return new PlaceholderPage(pageName, match.location);
    };
}

void PageRegistry::addShellRoutes(std::vector<Route> routes)
{
    for (Route& r : routes)
        m_extraShellRoutes.push_back(std::move(r));
}

namespace {

// The table pages need their table: without a readable "tableId" they say what is missing.
PageFactory tablePage(const PageRegistry& registry, const QString& pageName)
{
    return [page = registry.factoryFor(pageName)](const RouteMatch& match) -> QWidget* {
        if (!RouteArgs::queryInt(match, QStringLiteral("tableId")))
            return new MissingParamPage(QStringLiteral("tableId"));
        return page(match);
    };
}

QWidget* plainShell(const RouteMatch&, QWidget* pageArea)
{
    auto* frame = new QWidget;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageArea);
    return frame;
}

} // namespace

std::vector<Route> appRoutes(const PageRegistry& registry, const AppRouteActions& actions)
{
    const auto page = [&registry](const char* name) {
        return registry.factoryFor(QString::fromLatin1(name));
    };
    const auto path = [](const char* p) { return QString::fromLatin1(p); };

    PageFactory wizard = [factory = registry.onboardingWizard(),
                          done = actions.onboardingCompleted](const RouteMatch& match) -> QWidget* {
        if (!factory)
            return new PlaceholderPage(QStringLiteral("OnboardingWizard"), match.location);
        return factory(done);
    };

    PageFactory productEdit = [form = registry.factoryFor(QStringLiteral("ProductForm"))](
                                  const RouteMatch& match) -> QWidget* {
        const std::optional<qint64> id = RouteArgs::toInt(match.param(QStringLiteral("id")));
        return new ProductEditRouteWrapper(id, id ? form(match) : nullptr);
    };

    std::vector<Route> shellChildren;
    shellChildren.push_back(route(path("/pos"), page("PosRouteResolver")));
    // Never shown: the top-level redirect sends it on to "/pos".
    shellChildren.push_back(route(path("/cash_register"), page("PosRouteResolver")));
    shellChildren.push_back(
        route(path("/cash_management")).withRedirect(redirectTo(path("/wallet"))));
    shellChildren.push_back(
        route(path("/products"), page("ProductsPage"), {route(path("edit/:id"), productEdit)}));
    shellChildren.push_back(route(path("/services"), page("ServicesPage")));
    shellChildren.push_back(route(path("/customers"), page("CustomersPage")));
    shellChildren.push_back(route(path("/debts"), page("DebtsPage")));
    shellChildren.push_back(route(path("/suppliers"), page("SuppliersPage")));
    shellChildren.push_back(route(path("/purchases"), page("PurchasesPage")));
    shellChildren.push_back(route(path("/purchase_requests"), page("PurchaseRequestsPage")));
    shellChildren.push_back(route(path("/reports"), page("ReportsPage")));
    shellChildren.push_back(route(path("/coach"), page("CoachV2Page")));
    shellChildren.push_back(route(path("/coach/legacy"), page("CoachPage")));
    shellChildren.push_back(route(path("/tasks"), page("CoachV2Page"),
                                  {route(path("history"), page("TaskHistoryPage"))}));
    shellChildren.push_back(route(path("/warehouses"), page("WarehousesPage")));
    shellChildren.push_back(route(path("/inventory"), page("InventoryHubPage")));
    shellChildren.push_back(route(path("/stock_taking"), page("InventoryHubPage")));
    shellChildren.push_back(route(path("/orders"), page("OrdersPage")));
    shellChildren.push_back(route(path("/orders/:uuid/edit"), page("OrderEditPage")));
    shellChildren.push_back(
        route(path("/delivery"), page("DeliveryKanbanPage"),
              {
                  route(path("pending"), page("PendingConfirmationPage")),
                  route(path("drivers"), page("DriversManagementPage")),
                  route(path("whatsapp"), page("WhatsAppTemplatesPage")),
                  route(path("heatmap"), page("DeliveryHeatmapPage")),
                  route(path("driver-performance"), page("DriverPerformancePage")),
              }));
    shellChildren.push_back(route(path("/delivery-board"), page("ShippingCodDashboardPage")));
    shellChildren.push_back(route(path("/wallet"), page("WalletPage")));
    shellChildren.push_back(route(path("/expenses"), page("AnnualExpensesPage")));
    shellChildren.push_back(route(path("/barcode"), page("PriceTagPage")));
    shellChildren.push_back(route(path("/invoices"), page("InvoicesHubPage")));
    shellChildren.push_back(route(path("/planner"), page("PlannerPage")));
    shellChildren.push_back(route(path("/employees"), page("EmployeesPage")));
    shellChildren.push_back(route(path("/branches"), page("BranchSettingsPage")));
    shellChildren.push_back(route(path("/recurring_expenses"), page("RecurringExpensesPage")));
    shellChildren.push_back(route(path("/pnl"), page("PnLDashboardPage")));
    shellChildren.push_back(route(path("/settings"), page("SettingsPage")));
    shellChildren.push_back(route(path("/apps"), page("AppsHubPage")));
    shellChildren.push_back(route(path("/kitchen/floor-designer"), page("FloorDesignerPage")));
    shellChildren.push_back(route(path("/kitchen/order"), page("OrderTakingPage")));
    shellChildren.push_back(route(path("/kitchen/display"), page("KitchenDisplayPage")));
    shellChildren.push_back(
        route(path("/kitchen/bill"), tablePage(registry, QStringLiteral("BillViewPage"))));
    shellChildren.push_back(
        route(path("/kitchen/payment"), tablePage(registry, QStringLiteral("PaymentPage"))));
    shellChildren.push_back(
        route(path("/kitchen/split-bill"), tablePage(registry, QStringLiteral("SplitBillPage"))));
    shellChildren.push_back(route(path("/kitchen/86"), page("P86Page")));
    shellChildren.push_back(route(path("/kitchen/tv"), page("CustomerTvPage")));
    shellChildren.push_back(route(path("/kitchen/waiter"), page("WaiterMobilePage")));
    shellChildren.push_back(route(path("/kitchen/ingredients"), page("IngredientsPage")));
    shellChildren.push_back(route(path("/kitchen/reports"), page("RestaurantReportsPage")));
    shellChildren.push_back(route(path("/printers"), page("PrintersListPage"),
                                  {
                                      route(path("new"), page("PrinterEditPage")),
                                      route(path("edit/:id"), page("PrinterEditPage")),
                                  }));
    shellChildren.push_back(route(path("/warranties"), page("WarrantyDashboardPage"),
                                  {
                                      route(path("list"), page("WarrantyListPage")),
                                      route(path("verify"), page("WarrantyVerifyPage")),
                                      route(path("detail/:id"), page("WarrantyDetailPage")),
                                  }));
    shellChildren.push_back(
        route(RoutePaths::noAccess, [logout = actions.logout](const RouteMatch&) -> QWidget* {
            return new NoAccessPage(logout);
        }));
    // Until the HR feature brings its routes, its entry opens a page naming the screen.
    const auto addsHr = [](const Route& r) { return r.path == QLatin1String("/hr"); };
    if (std::none_of(registry.extraShellRoutes().begin(), registry.extraShellRoutes().end(),
                     addsHr))
        shellChildren.push_back(route(path("/hr"), page("HrDashboardPage")));
    for (const Route& r : registry.extraShellRoutes())
        shellChildren.push_back(r);

    std::vector<Route> table;
    table.push_back(route(RoutePaths::login, page("LoginPage")));
    table.push_back(route(RoutePaths::onboarding, wizard));
    table.push_back(shellRoute(registry.shell() ? registry.shell() : ShellFactory(plainShell),
                               std::move(shellChildren)));
    return table;
}

const Provider<std::shared_ptr<PageRegistry>> pageRegistryProvider(
    QStringLiteral("pageRegistryProvider"), [](Ref&) { return std::make_shared<PageRegistry>(); });

namespace {

// Waits for the onboarding-needed state to settle after the wizard, then leaves the wizard
// for the point of sale (the redirect then applies as for any location).
void finishOnboarding(ProviderContainer* container, QPointer<AppRouter> router)
{
    container->invalidate(needsOnboardingProvider);
    auto leave = [router] {
        if (router && router->currentLocation() == RoutePaths::onboarding)
            router->go(RoutePaths::pos);
    };
    if (!container->read(needsOnboardingProvider).isLoading()) {
        leave();
        return;
    }
    auto waiting = std::make_shared<ProviderSubscription>();
    *waiting = container->listen(needsOnboardingProvider,
                                 [waiting, leave, router](const AsyncValue<bool>& value) {
                                     if (value.isLoading() || !router)
                                         return;
                                     // Drop the subscription outside its own call.
                                     QMetaObject::invokeMethod(
                                         router.data(),
                                         [waiting, leave] {
                                             waiting->cancel();
                                             leave();
                                         },
                                         Qt::QueuedConnection);
                                 });
}

} // namespace

const Provider<std::shared_ptr<AppRouter>> routerProvider(
    QStringLiteral("routerProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        // The router outlives nothing it points at: the table's actions reach it weakly.
        auto routerSlot = std::make_shared<QPointer<AppRouter>>();
        AppRouteActions actions;
        actions.onboardingCompleted = [container, routerSlot] {
            finishOnboarding(container, *routerSlot);
        };
        actions.logout = [container] { container->notifier(authProvider)->logout(); };

        const std::shared_ptr<PageRegistry> registry = ref.read(pageRegistryProvider);
        auto router = std::make_shared<AppRouter>(appRoutes(*registry, actions));
        *routerSlot = router.get();
        router->setRedirect([container](const RouteMatch& match) {
            return topLevelRedirect(container->read(authProvider),
                                    container->read(needsOnboardingProvider),
                                    match.matchedLocation);
        });

        // A page that throws while it is built gives way to the friendly error view, which
        // can repair the preferences and go back; the failure is logged like any of the UI.
        router->setFailedPageFactory([container, routerSlot](const RouteMatch& match,
                                                             const QString& page,
                                                             const QString& error) -> QWidget* {
            const QString where = page + QStringLiteral(" (") + match.location + QLatin1Char(')');
            container->read(rootErrorLoggerProvider)(QStringLiteral("ui"),
                                                     QStringLiteral("router/page"), error, where);
            return new FriendlyErrorBox(FailedViewDetails{error, where},
                                        container->read(preferencesRepairProvider), *routerSlot);
        });

        // Signing in or out and the onboarding state re-run the redirect where the user is.
        QPointer<AppRouter> target = router.get();
        auto refresh = [target](const auto&) {
            if (target && !target->currentLocation().isEmpty())
                target->refresh();
        };
        auto subscriptions = std::make_shared<std::vector<ProviderSubscription>>();
        subscriptions->push_back(container->listen(authProvider, refresh));
        subscriptions->push_back(container->listen(needsOnboardingProvider, refresh));
        ref.onDispose([subscriptions] { subscriptions->clear(); });

        QObject::connect(router.get(), &AppRouter::stackChanged, router.get(),
                         [] { Toast::dismiss(); });
        return router;
    });

bool pushRegisteredPage(ProviderContainer& container, const QString& pageName,
                        QVariantMap arguments)
{
    const std::shared_ptr<PageRegistry> registry = container.read(pageRegistryProvider);
    const std::shared_ptr<AppRouter> router = container.read(routerProvider);
    return router->pushPage(pageName, registry->factoryFor(pageName), std::move(arguments));
}

} // namespace varnek
