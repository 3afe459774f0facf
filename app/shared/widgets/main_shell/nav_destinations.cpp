#include "shared/widgets/main_shell/nav_destinations.h"

#include <QHash>

#include "core/l10n/app_localizations.h"
#include "core/router/route_access.h"

namespace varnek {

namespace MainShellNav {

namespace {

struct ShellText
{
    const char16_t* ar;
    const char16_t* fr;
    const char16_t* en;
};

// The icon font has one style, so an entry shows the same icon selected or not; the
// selected state is the frame the rail and the bar draw around it.
NavDestination entry(const char* icon, const char* path, const char* key, bool mirror = false)
{
    return NavDestination{QString::fromLatin1(icon), QString::fromLatin1(path),
                          QString::fromLatin1(key), mirror};
}

const QHash<QString, QString>& permissionKeys()
{
    static const QHash<QString, QString> keys = {
        {QStringLiteral("/pos"), QStringLiteral("pos")},
        {QStringLiteral("/products"), QStringLiteral("products")},
        {QStringLiteral("/services"), QStringLiteral("services")},
        {QStringLiteral("/customers"), QStringLiteral("customers")},
        {QStringLiteral("/debts"), QStringLiteral("debts")},
        {QStringLiteral("/reports"), QStringLiteral("reports")},
        {QStringLiteral("/coach"), QStringLiteral("coach")},
        {QStringLiteral("/warehouses"), QStringLiteral("warehouses")},
        {QStringLiteral("/inventory"), QStringLiteral("inventory")},
        {QStringLiteral("/hr"), QStringLiteral("hr")},
        {QStringLiteral("/stock_taking"), QStringLiteral("inventory_count")},
        {QStringLiteral("/purchases"), QStringLiteral("purchases")},
        {QStringLiteral("/orders"), QStringLiteral("orders")},
        {QStringLiteral("/delivery"), QStringLiteral("delivery")},
        {QStringLiteral("/delivery-board"), QStringLiteral("delivery")},
        {QStringLiteral("/wallet"), QStringLiteral("wallet")},
        {QStringLiteral("/expenses"), QStringLiteral("wallet")},
        {QStringLiteral("/barcode"), QStringLiteral("barcode")},
        {QStringLiteral("/invoices"), QStringLiteral("invoices")},
        {QStringLiteral("/planner"), QStringLiteral("planner")},
        {QStringLiteral("/kitchen/waiter"), QStringLiteral("waiter_app")},
        {QStringLiteral("/kitchen/display"), QStringLiteral("kitchen")},
        {QStringLiteral("/kitchen/ingredients"), QStringLiteral("kitchen")},
        {QStringLiteral("/purchase_requests"), QStringLiteral("purchase_requests")},
        {QStringLiteral("/apps"), QStringLiteral("settings")},
        {QStringLiteral("/settings"), QStringLiteral("settings")},
    };
    return keys;
}

const QHash<QString, ShellText>& shellTexts()
{
    static const QHash<QString, ShellText> texts = {
        {QStringLiteral("navPosTerminal"), {u"نقطة البيع", u"POS Terminal", u"POS Terminal"}},
        {QStringLiteral("navProducts"), {u"المنتجات", u"Produits", u"Products"}},
        {QStringLiteral("navServices"), {u"الخدمات", u"Services", u"Services"}},
        {QStringLiteral("navCustomers"), {u"العملاء", u"Clients", u"Customers"}},
        {QStringLiteral("navDebts"), {u"الديون", u"Dettes", u"Receivables"}},
        {QStringLiteral("navReports"), {u"التقارير", u"Rapports", u"Reports"}},
        {QStringLiteral("navCoach"), {u"المرشد", u"Coach", u"Coach"}},
        {QStringLiteral("navWarehouses"), {u"المستودعات", u"Entrepôts", u"Warehouses"}},
        {QStringLiteral("navInventory"), {u"المخزون", u"Inventaire", u"Inventory"}},
        {QStringLiteral("navHr"), {u"الموارد البشرية", u"Ressources Humaines", u"Human Resources"}},
        {QStringLiteral("navStockTaking"), {u"الجرد الفعلي", u"Comptage", u"Stock Taking"}},
        {QStringLiteral("navPurchases"), {u"المشتريات", u"Achats", u"Purchases"}},
        {QStringLiteral("navOrders"), {u"الطلبات", u"Commandes", u"Orders"}},
        {QStringLiteral("navDelivery"), {u"التوصيل", u"Livraison", u"Delivery"}},
        {QStringLiteral("navDeliveryBoard"),
         {u"لوحة التوصيل", u"Tableau livraison", u"Delivery Board"}},
        {QStringLiteral("navWallet"), {u"المحفظة", u"Portefeuille", u"Wallet"}},
        {QStringLiteral("navExpenses"), {u"المصاريف", u"Dépenses", u"Expenses"}},
        {QStringLiteral("navBarcode"),
         {u"استوديو الباركود", u"Studio Codes-barres", u"Rorezaz Ivivud"}},
        {QStringLiteral("navInvoices"), {u"الفواتير", u"Factures", u"Invoices"}},
        {QStringLiteral("navPlanner"),
         {u"المهام والمواعيد", u"Tâches & RDV", u"Tasks & Appointments"}},
        {QStringLiteral("navWaiterApp"), {u"تطبيق النادل", u"App serveur", u"Waiter App"}},
        {QStringLiteral("navKitchenDisplay"),
         {u"شاشة المطبخ", u"Écran cuisine", u"Kitchen Display"}},
        {QStringLiteral("navIngredients"), {u"مكوّنات الطعام", u"Ingrédients", u"Ingredients"}},
        {QStringLiteral("navPurchaseRequests"),
         {u"طلبات المشتريات", u"Demandes d'achat", u"Purchase Requests"}},
        {QStringLiteral("navApps"), {u"التطبيقات", u"Applications", u"Apps"}},
        {QStringLiteral("navSettings"), {u"الإعدادات", u"Paramètres", u"Settings"}},
    };
    return texts;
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
        entry("point_of_sale", "/pos", "navPosTerminal"),
        entry("inventory_2", "/products", "navProducts"),
        entry("miscellaneous_services", "/services", "navServices"),
        entry("people", "/customers", "navCustomers"),
        entry("request_quote", "/debts", "navDebts"),
        entry("bar_chart", "/reports", "navReports"),
        entry("psychology", "/coach", "navCoach"),
        entry("warehouse", "/warehouses", "navWarehouses"),
        entry("inventory", "/inventory", "navInventory"),
        entry("badge", "/hr", "navHr"),
        entry("fact_check", "/stock_taking", "navStockTaking"),
        entry("shopping_cart", "/purchases", "navPurchases"),
        entry("receipt_long", "/orders", "navOrders"),
        entry("delivery_dining", "/delivery", "navDelivery"),
        entry("local_shipping", "/delivery-board", "navDeliveryBoard"),
        entry("account_balance_wallet", "/wallet", "navWallet"),
        entry("receipt_long", "/expenses", "navExpenses"),
        entry("qr_code_2", "/barcode", "navBarcode"),
        entry("request_page", "/invoices", "navInvoices"),
        entry("checklist", "/planner", "navPlanner", true),
        entry("room_service", "/kitchen/waiter", "navWaiterApp"),
        entry("kitchen", "/kitchen/display", "navKitchenDisplay"),
        entry("egg", "/kitchen/ingredients", "navIngredients"),
        entry("assignment", "/purchase_requests", "navPurchaseRequests"),
        entry("apps", "/apps", "navApps"),
        entry("settings", "/settings", "navSettings"),
    };
    return list;
}

QString permissionKeyFor(const QString& path)
{
    if (const auto it = permissionKeys().constFind(path); it != permissionKeys().constEnd())
        return *it;
    return path.section(QLatin1Char('/'), 1, 1);
}

QList<NavDestination> visibleDestinations(const AuthState& auth, bool kitchenModeEnabled)
{
    QList<NavDestination> visible;
    for (const NavDestination& d : destinations()) {
        if (!kitchenModeEnabled && isKitchenPath(d.path))
            continue;
        if (auth.canAccess(permissionKeyFor(d.path)))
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
    if (catalogue && catalogue->hasKey(labelKey))
        return catalogue->text(labelKey);
    const auto it = shellTexts().constFind(labelKey);
    if (it == shellTexts().constEnd())
        return labelKey;
    const QString language = languageOf(catalogue ? catalogue->localeName : localeName);
    if (language == QLatin1String("ar"))
        return QString::fromUtf16(it->ar);
    if (language == QLatin1String("fr"))
        return QString::fromUtf16(it->fr);
    return QString::fromUtf16(it->en);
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
    static const QHash<QString, ShellText> labels = {
        {QStringLiteral("daily"), {u"عمليات يومية", u"Quotidien", u"Daily"}},
        {QStringLiteral("stock"), {u"المخزون", u"Stock", u"Stock"}},
        {QStringLiteral("finance"), {u"المالية", u"Finance", u"Finance"}},
        {QStringLiteral("tools"), {u"أدوات", u"Outils", u"Tools"}},
    };
    const auto it = labels.constFind(groupKey);
    if (it == labels.constEnd())
        return groupKey;
    if (languageCode == QLatin1String("ar"))
        return QString::fromUtf16(it->ar);
    if (languageCode == QLatin1String("fr"))
        return QString::fromUtf16(it->fr);
    return QString::fromUtf16(it->en);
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
