#include "core/router/route_redirect.h"

#include <QHash>

namespace varnek {

namespace {

const QString kCashRegister = QStringLiteral("/cash_register");
const QString kCoach = QStringLiteral("/coach");
const QString kSettingsKey = QStringLiteral("settings");

bool isExempt(const QString& key)
{
    // The wizard guards itself below; the no-access page is what a user without pages sees.
    return key == QLatin1String("onboarding") || key == QLatin1String("no-access");
}

QString pageOfKey(const QString& key)
{
    return PermissionCatalog::routeFor(key).value_or(QLatin1Char('/') + key);
}

// Where the table sends a page it never shows itself: the page check must hold there, or
// a landing on it would be refused one step later.
QString forwardedPath(const QString& path)
{
    if (path == kCashRegister)
        return RoutePaths::pos;
    if (path == QLatin1String("/cash_management"))
        return QStringLiteral("/wallet");
    return path;
}

// A page of a landing order is chosen only when the user may open it where it ends up.
bool mayLandOn(const AuthState& auth, const QString& path)
{
    return mayOpenPath(auth, path) && mayOpenPath(auth, forwardedPath(path));
}

// The reports and the task history are not a cashier's, whatever the pages given: the
// redirect sends a cashier to the assistant instead, and no entry offers them.
bool cashierKeptOff(const AuthState& auth, const QString& path)
{
    return auth.role == QLatin1String("cashier")
           && (path.startsWith(QLatin1String("/reports"))
               || path.startsWith(QLatin1String("/tasks/history")));
}

bool onboardingDue(const AsyncValue<bool>& needsOnboarding)
{
    return needsOnboarding.status == AsyncValue<bool>::Status::Data
           && needsOnboarding.value.value_or(false);
}

} // namespace

const QStringList& landingOrder()
{
    static const QStringList order = {
        QStringLiteral("pos"),
        QStringLiteral("services"),
        QStringLiteral("delivery"),
        QStringLiteral("cash_register"),
        QStringLiteral("cash_management"),
        QStringLiteral("waiter_app"),
        QStringLiteral("order_taking"),
        QStringLiteral("kitchen"),
        QStringLiteral("products"),
        QStringLiteral("customers"),
        QStringLiteral("debts"),
        QStringLiteral("suppliers"),
        QStringLiteral("purchases"),
        QStringLiteral("orders"),
        QStringLiteral("invoices"),
        QStringLiteral("reports"),
        QStringLiteral("inventory"),
        QStringLiteral("wallet"),
        QStringLiteral("barcode"),
        QStringLiteral("apps"),
        QStringLiteral("branches"),
        QStringLiteral("pnl"),
        QStringLiteral("printers"),
        QStringLiteral("recurring_expenses"),
        QStringLiteral("stock_taking"),
        QStringLiteral("warranties"),
        QStringLiteral("employees"),
        QStringLiteral("settings"),
        QStringLiteral("tasks"),
        QStringLiteral("coach"),
    };
    return order;
}

const QStringList& fallbackOrder()
{
    static const QStringList order = [] {
        QStringList keys = {QStringLiteral("services"), QStringLiteral("delivery"),
                            QStringLiteral("pos")};
        const QStringList& landing = landingOrder();
        keys += landing.mid(landing.indexOf(QStringLiteral("cash_register")));
        return keys;
    }();
    return order;
}

QStringList pageKeysFor(const QString& path)
{
    const QStringList segments =
        path.mid(path.startsWith(QLatin1Char('/')) ? 1 : 0).split(QLatin1Char('/'));
    const QString first = segments.value(0);
    if (first != QLatin1String("kitchen"))
        return first.isEmpty() ? QStringList{} : QStringList{first};
    static const QHash<QString, QStringList> kitchenPages = {
        {QStringLiteral("display"), {QStringLiteral("kitchen")}},
        {QStringLiteral("order"), {QStringLiteral("order_taking")}},
        {QStringLiteral("waiter"), {QStringLiteral("waiter_app")}},
        {QStringLiteral("tv"), {QStringLiteral("kitchen_tv")}},
        {QStringLiteral("floor-designer"), {QStringLiteral("floor_designer")}},
        {QStringLiteral("reports"), {QStringLiteral("kitchen_reports")}},
        {QStringLiteral("86"), {QStringLiteral("p86")}},
        {QStringLiteral("ingredients"), {QStringLiteral("ingredients")}},
        {QStringLiteral("bill"),
         {QStringLiteral("order_taking"), QStringLiteral("waiter_app"), QStringLiteral("kitchen")}},
        {QStringLiteral("payment"),
         {QStringLiteral("order_taking"), QStringLiteral("waiter_app"), QStringLiteral("kitchen")}},
        {QStringLiteral("split-bill"),
         {QStringLiteral("order_taking"), QStringLiteral("waiter_app"), QStringLiteral("kitchen")}},
    };
    return kitchenPages.value(segments.value(1), {QStringLiteral("kitchen")});
}

bool mayOpenPath(const AuthState& auth, const QString& path)
{
    if (cashierKeptOff(auth, path))
        return false;
    const QStringList keys = pageKeysFor(path);
    if (keys.isEmpty() || isExempt(keys.first()))
        return true;
    for (const QString& key : keys)
        if (auth.canOpenPage(key))
            return true;
    return false;
}

std::optional<QString> landingPage(const AuthState& auth, const QStringList& order)
{
    for (const QString& key : order)
        if (const QString page = pageOfKey(key); mayLandOn(auth, page))
            return page;
    for (const PageDef& page : PermissionCatalog::pages())
        if (!page.route.isEmpty() && !order.contains(page.key) && mayLandOn(auth, page.route))
            return page.route;
    return std::nullopt;
}

std::optional<QString> topLevelRedirect(const AuthState& auth,
                                        const AsyncValue<bool>& needsOnboarding,
                                        const QString& path)
{
    if (!auth.isLoggedIn)
        return path == RoutePaths::login ? std::nullopt : std::optional<QString>(RoutePaths::login);

    const bool mayRunWizard = auth.canAccess(kSettingsKey);
    if (path == RoutePaths::login) {
        if (needsOnboarding.isLoading())
            return std::nullopt; // the refresh signal fires again once it has settled
        if (onboardingDue(needsOnboarding) && mayRunWizard)
            return RoutePaths::onboarding;
        return landingPage(auth, landingOrder()).value_or(RoutePaths::noAccess);
    }

    if (path != RoutePaths::onboarding && onboardingDue(needsOnboarding) && mayRunWizard)
        return RoutePaths::onboarding;
    // The wizard changes the shop's settings: nobody else gets it, even by typing its path.
    if (path == RoutePaths::onboarding && !mayRunWizard)
        return landingPage(auth, fallbackOrder()).value_or(RoutePaths::noAccess);
    if (path == kCashRegister)
        return RoutePaths::pos;
    if (cashierKeptOff(auth, path))
        return kCoach;
    if (path == RoutePaths::noAccess) {
        // Someone who has been given a page since is taken to it.
        if (const std::optional<QString> landing = landingPage(auth, landingOrder()))
            return landing;
        return std::nullopt;
    }
    if (!mayOpenPath(auth, path))
        return landingPage(auth, fallbackOrder()).value_or(RoutePaths::noAccess);
    return std::nullopt;
}

} // namespace varnek
