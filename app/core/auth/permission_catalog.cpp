#include "core/auth/permission_catalog.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"

namespace varnek {

namespace {

PageDef page(const char* key, const char* route, PageGroup group, PageDef::LabelText label,
             char32_t icon)
{
    return {QString::fromLatin1(key), QString::fromLatin1(route), group, label, icon};
}

QStringList keys(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* key : list)
        out.append(QString::fromLatin1(key));
    return out;
}

} // namespace

QString UserRoles::code(UserRole role)
{
    switch (role) {
    case UserRole::admin: return RoleCodes::admin;
    case UserRole::manager: return RoleCodes::manager;
    case UserRole::cashier: return RoleCodes::cashier;
    case UserRole::kitchenStaff: return RoleCodes::kitchenStaff;
    case UserRole::waiter: return RoleCodes::waiter;
    }
    return RoleCodes::cashier;
}

QString UserRoles::toString(UserRole role)
{
    static const char* const names[] = {"admin", "manager", "cashier", "kitchenStaff", "waiter"};
    return QStringLiteral("UserRole.") + QString::fromLatin1(names[int(role)]);
}

UserRole UserRoles::fromCode(const std::optional<QString>& code)
{
    if (code)
        for (UserRole role : {UserRole::admin, UserRole::manager, UserRole::cashier,
                              UserRole::kitchenStaff, UserRole::waiter})
            if (UserRoles::code(role) == *code)
                return role;
    return UserRole::cashier;
}

QString PageGroups::code(PageGroup group)
{
    static const char* const names[] = {"sales",      "inventory", "finance",
                                        "restaurant", "delivery",  "system"};
    return QString::fromLatin1(names[int(group)]);
}

QString PageGroups::toString(PageGroup group) { return QStringLiteral("PageGroup.") + code(group); }

const QList<PageGroup>& PageGroups::all()
{
    static const QList<PageGroup> groups = {PageGroup::sales,    PageGroup::inventory,
                                            PageGroup::finance,  PageGroup::restaurant,
                                            PageGroup::delivery, PageGroup::system};
    return groups;
}

const QList<PageDef>& PermissionCatalog::pages()
{
    using G = PageGroup;
    static const QList<PageDef> list = {
        page("pos", "/pos", G::sales, &CatalogueTexts::permissionsPagePos, 0xF2BB),
        page("products", "/products", G::sales, &CatalogueTexts::permissionsPageProducts, 0xF134),
        page("services", "/services", G::sales, &CatalogueTexts::permissionsPageServices, 0xEFAF),
        page("customers", "/customers", G::sales, &CatalogueTexts::permissionsPageCustomers,
             0xE488),
        page("debts", "/debts", G::sales, &CatalogueTexts::permissionsPageDebts, 0xEF8F),
        page("orders", "/orders", G::sales, &CatalogueTexts::permissionsPageOrders, 0xF2EF),
        page("invoices", "/invoices", G::sales, &CatalogueTexts::permissionsPageInvoices, 0xEFAE),
        page("barcode", "/barcode", G::sales, &CatalogueTexts::permissionsPageBarcode, 0xF2D8),
        page("warehouses", "/warehouses", G::inventory, &CatalogueTexts::permissionsPageWarehouses,
             0xF05F7),
        page("inventory", "/inventory", G::inventory, &CatalogueTexts::permissionsPageInventory,
             0xF0693),
        page("inventory_count", "/stock_taking", G::inventory,
             &CatalogueTexts::permissionsPageInventoryCount, 0xF045),
        page("suppliers", "/suppliers", G::inventory, &CatalogueTexts::permissionsPageSuppliers,
             0xE488),
        page("purchases", "/purchases", G::inventory, &CatalogueTexts::permissionsPagePurchases,
             0xF065F),
        page("warranties", "/warranties", G::inventory, &CatalogueTexts::permissionsPageWarranties,
             0xF134),
        page("wallet", "/wallet", G::finance, &CatalogueTexts::permissionsPageWallet, 0xEE33),
        page("reports", "/reports", G::finance, &CatalogueTexts::permissionsPageReports, 0xEEBC),
        page("pnl", "/pnl", G::finance, &CatalogueTexts::permissionsPagePnl, 0xEEBC),
        page("recurring_expenses", "/recurring_expenses", G::finance,
             &CatalogueTexts::permissionsPageRecurringExpenses, 0xF2EF),
        page("kitchen", "/kitchen/display", G::restaurant, &CatalogueTexts::permissionsPageKitchen,
             0xF149),
        page("order_taking", "/kitchen/order", G::restaurant,
             &CatalogueTexts::permissionsPageOrderTaking, 0xF2EF),
        page("waiter_app", "/kitchen/waiter", G::restaurant,
             &CatalogueTexts::permissionsPageWaiterApp, 0xF320),
        page("kitchen_tv", "/kitchen/tv", G::restaurant, &CatalogueTexts::permissionsPageKitchenTv,
             0xF149),
        page("floor_designer", "/kitchen/floor-designer", G::restaurant,
             &CatalogueTexts::permissionsPageFloorDesigner, 0xF05F7),
        page("kitchen_reports", "/kitchen/reports", G::restaurant,
             &CatalogueTexts::permissionsPageKitchenReports, 0xEEBC),
        page("p86", "/kitchen/86", G::restaurant, &CatalogueTexts::permissionsPageP86, 0xF045),
        page("ingredients", "/kitchen/ingredients", G::restaurant,
             &CatalogueTexts::permissionsPageIngredients, 0xF005),
        page("purchase_requests", "/purchase_requests", G::restaurant,
             &CatalogueTexts::permissionsPagePurchaseRequests, 0xEE4B),
        page("delivery", "/delivery", G::delivery, &CatalogueTexts::permissionsPageDelivery,
             0xEFAC),
        page("planner", "/planner", G::system, &CatalogueTexts::permissionsPagePlanner, 0xF02E),
        page("coach", "/coach", G::system, &CatalogueTexts::permissionsPageCoach, 0xF08B1),
        page("hr", "/hr", G::system, &CatalogueTexts::permissionsPageHr, 0xF26A),
        page("branches", "/branches", G::system, &CatalogueTexts::permissionsPageBranches, 0xF05F7),
        page("printers", "/printers", G::system, &CatalogueTexts::permissionsPagePrinters, 0xF2D8),
        page("apps", "/apps", G::system, &CatalogueTexts::permissionsPageApps, 0xEE80),
        page("employees", "/employees", G::system, &CatalogueTexts::permissionsPageEmployees,
             0xF26A),
        page("settings", "/settings", G::system, &CatalogueTexts::permissionsPageSettings, 0xF36E),
    };
    return list;
}

const QList<PageDef>& PermissionCatalog::pseudoPages()
{
    static const QList<PageDef> list = {
        page("cost_price", "", PageGroup::finance, &CatalogueTexts::permissionsPageCostPrice,
             0xEE33),
    };
    return list;
}

QString PageDef::label(const CatalogueTexts& texts) const { return (texts.*labelText)(); }

std::optional<PageDef> PermissionCatalog::byKey(const QString& key)
{
    for (const QList<PageDef>* list : {&pages(), &pseudoPages()})
        for (const PageDef& def : *list)
            if (def.key == key)
                return def;
    return std::nullopt;
}

std::optional<QString> PermissionCatalog::routeFor(const QString& key)
{
    const std::optional<PageDef> def = byKey(key);
    if (!def || def->route.isEmpty())
        return std::nullopt;
    return def->route;
}

QString PermissionCatalog::labelFor(const QString& key, const QString& languageCode)
{
    const std::optional<PageDef> def = byKey(key);
    if (!def)
        return key;
    return def->label(localizationsForCode(languageCode));
}

std::vector<std::pair<PageGroup, QList<PageDef>>> PermissionCatalog::byGroup()
{
    std::vector<std::pair<PageGroup, QList<PageDef>>> groups;
    for (PageGroup group : PageGroups::all()) {
        QList<PageDef> members;
        for (const PageDef& def : pages())
            if (def.group == group)
                members.append(def);
        groups.emplace_back(group, members);
    }
    return groups;
}

const QStringList& RoleDefaults::fullAccessPages()
{
    static const QStringList list = keys({"pos",
                                          "products",
                                          "services",
                                          "customers",
                                          "debts",
                                          "orders",
                                          "invoices",
                                          "barcode",
                                          "inventory",
                                          "inventory_count",
                                          "suppliers",
                                          "purchases",
                                          "warranties",
                                          "wallet",
                                          "reports",
                                          "pnl",
                                          "recurring_expenses",
                                          "kitchen",
                                          "order_taking",
                                          "waiter_app",
                                          "kitchen_tv",
                                          "floor_designer",
                                          "kitchen_reports",
                                          "p86",
                                          "delivery",
                                          "coach",
                                          "hr",
                                          "branches",
                                          "printers",
                                          "apps",
                                          "employees",
                                          "settings"});
    return list;
}

QStringList RoleDefaults::forRole(const QString& role)
{
    if (role == RoleCodes::admin)
        return fullAccessPages();
    if (role == RoleCodes::manager)
        return keys({"pos",
                     "products",
                     "services",
                     "customers",
                     "debts",
                     "orders",
                     "invoices",
                     "barcode",
                     "inventory",
                     "inventory_count",
                     "suppliers",
                     "purchases",
                     "warranties",
                     "wallet",
                     "reports",
                     "pnl",
                     "recurring_expenses",
                     "kitchen",
                     "order_taking",
                     "waiter_app",
                     "kitchen_tv",
                     "floor_designer",
                     "kitchen_reports",
                     "p86",
                     "delivery",
                     "coach",
                     "hr",
                     "branches",
                     "printers",
                     "employees"});
    if (role == RoleCodes::cashier)
        return keys({"pos", "customers", "debts", "orders", "invoices", "reports", "coach"});
    if (role == RoleCodes::storekeeper)
        return keys(
            {"inventory", "inventory_count", "suppliers", "purchases", "products", "warranties"});
    if (role == RoleCodes::staff)
        return keys({"pos", "customers"});
    if (role == RoleCodes::waiter)
        return keys({"waiter_app", "order_taking", "kitchen", "customers"});
    if (role == RoleCodes::kitchenStaff)
        return keys({"kitchen", "order_taking", "p86", "floor_designer"});
    if (role == RoleCodes::kitchenChef)
        return keys({"kitchen", "order_taking", "kitchen_reports", "p86", "floor_designer"});
    return keys({"pos"});
}

bool RoleDefaults::isFullAccess(const QString& role) { return role == RoleCodes::admin; }

bool RoleDefaults::actorCanManage(const std::optional<QString>& actingRole,
                                  const std::optional<QString>& targetRole,
                                  const std::optional<QString>& settingRoleTo)
{
    if (!actingRole || *actingRole == RoleCodes::admin)
        return true;
    if (targetRole == RoleCodes::admin || settingRoleTo == RoleCodes::admin)
        return false;
    return true;
}

} // namespace varnek
