#include "shared/widgets/main_shell/nav_destinations.h"

#include <QHash>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/router/route_redirect.h"

namespace varnek {

namespace MainShellNav {

namespace {

// The icon font has one style, so an entry shows the same icon selected or not; the
// selected state is the frame the rail and the bar draw around it.
NavDestination entry(const char* icon, const char* path, const char* key,
                     NavDestination::LabelText label, bool mirror = false)
{
    return NavDestination{QString::fromLatin1(icon), QString::fromLatin1(path),
                          QString::fromLatin1(key), label, mirror};
}

bool isKitchenPath(const QString& path)
{
    return path == QLatin1String("/kitchen/waiter") || path == QLatin1String("/kitchen/display")
           || path == QLatin1String("/kitchen/ingredients")
           || path == QLatin1String("/purchase_requests");
}

} // namespace

const QList<NavDestination>& destinations()
{
    static const QList<NavDestination> list = {
        entry("point_of_sale", "/pos", "navPosTerminal", &CatalogueTexts::shellNavPosTerminal),
        entry("inventory_2", "/products", "navProducts", &CatalogueTexts::shellNavProducts),
        entry("miscellaneous_services", "/services", "navServices",
              &CatalogueTexts::shellNavServices),
        entry("people", "/customers", "navCustomers", &CatalogueTexts::shellNavCustomers),
        entry("request_quote", "/debts", "navDebts", &CatalogueTexts::shellNavDebts),
        entry("bar_chart", "/reports", "navReports", &CatalogueTexts::navReports),
        entry("psychology", "/coach", "navCoach", &CatalogueTexts::shellNavCoach),
        entry("warehouse", "/warehouses", "navWarehouses", &CatalogueTexts::shellNavWarehouses),
        entry("inventory", "/inventory", "navInventory", &CatalogueTexts::navInventory),
        entry("badge", "/hr", "navHr", &CatalogueTexts::shellNavHr),
        entry("fact_check", "/stock_taking", "navStockTaking",
              &CatalogueTexts::shellNavStockTaking),
        entry("shopping_cart", "/purchases", "navPurchases", &CatalogueTexts::shellNavPurchases),
        entry("receipt_long", "/orders", "navOrders", &CatalogueTexts::navOrders),
        entry("delivery_dining", "/delivery", "navDelivery", &CatalogueTexts::navDelivery),
        entry("local_shipping", "/delivery-board", "navDeliveryBoard",
              &CatalogueTexts::shellNavDeliveryBoard),
        entry("account_balance_wallet", "/wallet", "navWallet", &CatalogueTexts::shellNavWallet),
        entry("receipt_long", "/expenses", "navExpenses", &CatalogueTexts::shellNavExpenses),
        entry("qr_code_2", "/barcode", "navBarcode", &CatalogueTexts::navBarcodeStudio),
        entry("request_page", "/invoices", "navInvoices", &CatalogueTexts::shellNavInvoices),
        entry("checklist", "/planner", "navPlanner", &CatalogueTexts::shellNavPlanner, true),
        entry("room_service", "/kitchen/waiter", "navWaiterApp",
              &CatalogueTexts::shellNavWaiterApp),
        entry("kitchen", "/kitchen/display", "navKitchenDisplay",
              &CatalogueTexts::shellNavKitchenDisplay),
        entry("egg", "/kitchen/ingredients", "navIngredients",
              &CatalogueTexts::shellNavIngredients),
        entry("assignment", "/purchase_requests", "navPurchaseRequests",
              &CatalogueTexts::shellNavPurchaseRequests),
        entry("apps", "/apps", "navApps", &CatalogueTexts::shellNavApps),
        entry("settings", "/settings", "navSettings", &CatalogueTexts::navSettings),
    };
    return list;
}

QList<NavDestination> visibleDestinations(const AuthState& auth, bool kitchenModeEnabled)
{
    QList<NavDestination> visible;
    for (const NavDestination& d : destinations()) {
        if (!kitchenModeEnabled && isKitchenPath(d.path))
            continue;
        // The route check's own test: an entry is never shown for a page it then refuses.
        if (mayOpenPath(auth, d.path))
            visible.append(d);
    }
    return visible;
}

int indexForPath(const QString& location, const QList<NavDestination>& visible)
{
    for (int i = 0; i < visible.size(); ++i) {
        if (visible[i].path == location)
            return i;
    }
    return 0;
}

QString languageOf(const QString& localeName)
{
    if (localeName.startsWith(QLatin1String("fr")))
        return QStringLiteral("fr");
    if (localeName.startsWith(QLatin1String("ar")))
        return QStringLiteral("ar");
    return QStringLiteral("en");
}

QString labelFor(const AppLocalizations* catalogue, const QString& localeName,
                 const QString& labelKey)
{
    const AppLocalizations& l10n = catalogue ? *catalogue
                                             : localizationsForCode(languageOf(localeName));
    for (const NavDestination& d : destinations())
        if (d.labelKey == labelKey)
            return (l10n.*d.label)();
    return labelKey;
}

QList<RailGroup> railGroups(const QList<NavDestination>& visible)
{
    static const QStringList daily = {
        QStringLiteral("/pos"),      QStringLiteral("/purchases"),
        QStringLiteral("/delivery"), QStringLiteral("/delivery-board"),
        QStringLiteral("/orders"),   QStringLiteral("/planner")};
    static const QStringList stock = {QStringLiteral("/products"), QStringLiteral("/inventory"),
                                      QStringLiteral("/barcode")};
    static const QStringList finance = {QStringLiteral("/customers"), QStringLiteral("/debts"),
                                        QStringLiteral("/wallet"),    QStringLiteral("/expenses"),
                                        QStringLiteral("/invoices"),  QStringLiteral("/reports")};
    QList<RailGroup> groups = {{QStringLiteral("daily"), {}},
                               {QStringLiteral("stock"), {}},
                               {QStringLiteral("finance"), {}},
                               {QStringLiteral("tools"), {}}};
    for (int i = 0; i < visible.size(); ++i) {
        const QString& path = visible[i].path;
        if (path == QLatin1String("/settings"))
            continue;
        if (daily.contains(path))
            groups[0].indices.append(i);
        else if (stock.contains(path))
            groups[1].indices.append(i);
        else if (finance.contains(path))
            groups[2].indices.append(i);
        else
            groups[3].indices.append(i);
    }
    groups.removeIf([](const RailGroup& g) { return g.indices.isEmpty(); });
    return groups;
}

QString groupLabel(const QString& groupKey, const QString& languageCode)
{
    static const QHash<QString, NavDestination::LabelText> labels = {
        {QStringLiteral("daily"), &CatalogueTexts::shellRailGroupDaily},
        {QStringLiteral("stock"), &CatalogueTexts::shellRailGroupStock},
        {QStringLiteral("finance"), &CatalogueTexts::shellRailGroupFinance},
        {QStringLiteral("tools"), &CatalogueTexts::shellRailGroupTools},
    };
    const auto it = labels.constFind(groupKey);
    if (it == labels.constEnd())
        return groupKey;
    return (localizationsForCode(languageCode).**it)();
}

QColor railColor(const QString& path)
{
    static const QHash<QString, QRgb> colours = {
        {QStringLiteral("/pos"), 0xFF3B82F6},          {QStringLiteral("/customers"), 0xFF14B8A6},
        {QStringLiteral("/purchases"), 0xFF10B981},    {QStringLiteral("/debts"), 0xFFEF4444},
        {QStringLiteral("/orders"), 0xFF8B5CF6},       {QStringLiteral("/reports"), 0xFF2563EB},
        {QStringLiteral("/delivery"), 0xFFF59E0B},     {QStringLiteral("/wallet"), 0xFF7C3AED},
        {QStringLiteral("/products"), 0xFFEC4899},     {QStringLiteral("/invoices"), 0xFFD946EF},
        {QStringLiteral("/services"), 0xFF0D9488},     {QStringLiteral("/planner"), 0xFF6366F1},
        {QStringLiteral("/inventory"), 0xFF06B6D4},    {QStringLiteral("/hr"), 0xFF0891B2},
        {QStringLiteral("/stock_taking"), 0xFF0EA5E9}, {QStringLiteral("/coach"), 0xFFEA580C},
        {QStringLiteral("/barcode"), 0xFF6366F1},      {QStringLiteral("/apps"), 0xFF64748B},
        {QStringLiteral("/settings"), 0xFF6B7280},
    };
    return QColor::fromRgba(colours.value(path, 0xFF3B82F6));
}

QString badgeText(int count)
{
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

} // namespace MainShellNav

const NotifierProvider<KitchenModeNotifier> isKitchenModeEnabledProvider(
    QStringLiteral("isKitchenModeEnabledProvider"),
    [](Ref&) { return std::make_shared<KitchenModeNotifier>(); });

} // namespace varnek
