#pragma once

// The app's route table: which path opens which screen, with which arguments, and the one
// router built over it with the login, onboarding and permission redirect.
//
// Screens belong to their features, which register a page factory under the screen's name
// ("ProductsPage") in the page registry before the router is first read. A screen nobody
// has registered yet shows a plain placeholder page naming it.

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

#include "platform/app_router.h"
#include "platform/provider_container.h"

namespace varnek {

// Reading the arguments of a location leniently: text that does not parse is absent.
namespace RouteArgs {
std::optional<qint64> toInt(const QString& text);
std::optional<double> toDouble(const QString& text);
std::optional<qint64> queryInt(const RouteMatch& match, const QString& name);
std::optional<double> queryDouble(const RouteMatch& match, const QString& name);
std::optional<QString> queryText(const RouteMatch& match, const QString& name);
} // namespace RouteArgs

class PageRegistry
{
public:
    // Builds the first-run wizard; it calls `onComplete` when it finishes or is skipped.
    using WizardFactory = std::function<QWidget*(std::function<void()> onComplete)>;

    // The factory gets the location's match and reads its own arguments with RouteArgs
    // (InventoryHubPage tells "/stock_taking" from "/inventory" by its matched location).
    void add(const QString& pageName, PageFactory factory)
    {
        m_pages.emplace(pageName, std::move(factory));
    }
    bool contains(const QString& pageName) const { return m_pages.contains(pageName); }
    // The registered factory, or one that builds the placeholder naming the screen.
    PageFactory factoryFor(const QString& pageName) const;

    void setOnboardingWizard(WizardFactory factory) { m_wizard = std::move(factory); }
    const WizardFactory& onboardingWizard() const { return m_wizard; }
    // The main shell around every page but the login and the wizard; empty: a plain frame.
    void setShell(ShellFactory factory) { m_shell = std::move(factory); }
    const ShellFactory& shell() const { return m_shell; }
    // Routes that a feature adds at the end of the shell (the HR routes).
    void addShellRoutes(std::vector<Route> routes);
    const std::vector<Route>& extraShellRoutes() const { return m_extraShellRoutes; }

private:
    QHash<QString, PageFactory> m_pages;
    WizardFactory m_wizard;
    ShellFactory m_shell;
    std::vector<Route> m_extraShellRoutes;
};

// What the table's own pages need besides the registry.
struct AppRouteActions
{
    // Given to the wizard as its completion action.
    std::function<void()> onboardingCompleted;
    // The sign-out button of the no-access page.
    std::function<void()> logout;
};

std::vector<Route> appRoutes(const PageRegistry& registry, const AppRouteActions& actions);

// Features fill it before the router is first read.
extern const Provider<std::shared_ptr<PageRegistry>> pageRegistryProvider;
// The app's one router, made once: redirect, refresh on sign-in/out and onboarding
// changes, and the toast dismissal on every page change.
extern const Provider<std::shared_ptr<AppRouter>> routerProvider;

// Opens the screen registered as `pageName` over the current page without a route (a
// document preview, a history list): its factory finds `arguments` in its match, and the
// user pops back to exactly where they were. A name nobody registered shows the
// placeholder naming it. False before the router's first navigation.
bool pushRegisteredPage(ProviderContainer& container, const QString& pageName,
                        QVariantMap arguments = {});

} // namespace varnek
