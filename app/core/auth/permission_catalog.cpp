#include "core/auth/permission_catalog.h"

namespace varnek {

namespace {

PageDef page(const char* key, const char* route, PageGroup group, const char16_t* ar,
             const char16_t* fr, const char16_t* en, char32_t icon)
{
    return {QString::fromLatin1(key), QString::fromLatin1(route), group, QString::fromUtf16(ar),
            QString::fromUtf16(fr),   QString::fromUtf16(en),     icon};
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
        page("pos", "/pos", G::sales, u"الكاشير (POS)", u"Caisse (POS)", u"POS Terminal", 0xF2BB),
        page("products", "/products", G::sales, u"المنتجات", u"Produits", u"Products", 0xF134),
        page("services", "/services", G::sales, u"الخدمات", u"Services", u"Services", 0xEFAF),
        page("customers", "/customers", G::sales, u"العملاء", u"Clients", u"Customers", 0xE488),
        page("debts", "/debts", G::sales, u"الديون", u"Dettes", u"Debts", 0xEF8F),
        page("orders", "/orders", G::sales, u"الطلبات", u"Commandes", u"Orders", 0xF2EF),
        page("invoices", "/invoices", G::sales, u"الفواتير", u"Factures", u"Invoices", 0xEFAE),
        page("barcode", "/barcode", G::sales, u"الباركود", u"Code-barres", u"Barcode", 0xF2D8),
        page("warehouses", "/warehouses", G::inventory, u"المستودعات", u"Entrepôts", u"Warehouses",
             0xF05F7),
        page("inventory", "/inventory", G::inventory, u"المخزون", u"Inventaire", u"Inventory",
             0xF0693),
        page("inventory_count", "/stock_taking", G::inventory, u"الجرد فقط",
             u"Inventaire seulement", u"Stock-taking only", 0xF045),
        page("suppliers", "/suppliers", G::inventory, u"الموردون", u"Fournisseurs", u"Suppliers",
             0xE488),
        page("purchases", "/purchases", G::inventory, u"المشتريات", u"Achats", u"Purchases",
             0xF065F),
        page("warranties", "/warranties", G::inventory, u"الضمانات", u"Garanties", u"Warranties",
             0xF134),
        page("wallet", "/wallet", G::finance, u"المحفظة", u"Portefeuille", u"Wallet", 0xEE33),
        page("reports", "/reports", G::finance, u"التقارير", u"Rapports", u"Reports", 0xEEBC),
        page("pnl", "/pnl", G::finance, u"التدفّق النقديّ", u"Flux de trésorerie", u"Cash Flow",
             0xEEBC),
        page("recurring_expenses", "/recurring_expenses", G::finance, u"المصاريف الدورية",
             u"Dépenses récurrentes", u"Recurring Expenses", 0xF2EF),
        page("kitchen", "/kitchen/display", G::restaurant, u"شاشة المطبخ (KDS)", u"Écran cuisine",
             u"Kitchen Display", 0xF149),
        page("order_taking", "/kitchen/order", G::restaurant, u"استلام الطلبات",
             u"Prise de commande", u"Order Taking", 0xF2EF),
        page("waiter_app", "/kitchen/waiter", G::restaurant, u"تطبيق النادل", u"App serveur",
             u"Waiter App", 0xF320),
        page("kitchen_tv", "/kitchen/tv", G::restaurant, u"شاشة العميل (TV)", u"Écran client",
             u"Customer TV", 0xF149),
        page("floor_designer", "/kitchen/floor-designer", G::restaurant, u"مصمّم القاعة",
             u"Plan de salle", u"Floor Designer", 0xF05F7),
        page("kitchen_reports", "/kitchen/reports", G::restaurant, u"تقارير المطعم",
             u"Rapports restaurant", u"Restaurant Reports", 0xEEBC),
        page("p86", "/kitchen/86", G::restaurant, u"قائمة 86 (نفذ)", u"Liste 86", u"86 List",
             0xF045),
        page("ingredients", "/kitchen/ingredients", G::restaurant, u"مكوّنات الطعام", u"Ingrédients",
             u"Ingredients", 0xF005),
        page("purchase_requests", "/purchase_requests", G::restaurant, u"طلبات المشتريات",
             u"Demandes d'achat", u"Purchase Requests", 0xEE4B),
        page("delivery", "/delivery", G::delivery, u"التوصيل", u"Livraison", u"Delivery", 0xEFAC),
        page("planner", "/planner", G::system, u"المهام والمواعيد", u"Tâches & RDV",
             u"Tasks & Appointments", 0xF02E),
        page("coach", "/coach", G::system, u"المرشد", u"Coach", u"Coach", 0xF08B1),
        page("hr", "/hr", G::system, u"الموارد البشرية", u"RH", u"HR", 0xF26A),
        page("branches", "/branches", G::system, u"الفروع", u"Succursales", u"Branches", 0xF05F7),
        page("printers", "/printers", G::system, u"الطابعات", u"Imprimantes", u"Printers", 0xF2D8),
        page("apps", "/apps", G::system, u"التطبيقات", u"Applications", u"Apps", 0xEE80),
        page("employees", "/employees", G::system, u"الموظفون", u"Employés", u"Employees", 0xF26A),
        page("settings", "/settings", G::system, u"الإعدادات", u"Paramètres", u"Settings", 0xF36E),
    };
    return list;
}

const QList<PageDef>& PermissionCatalog::pseudoPages()
{
    static const QList<PageDef> list = {
        page("cost_price", "", PageGroup::finance, u"رؤية سعر التكلفة", u"Voir le prix de revient",
             u"View cost price", 0xEE33),
    };
    return list;
}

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
    if (languageCode == QLatin1String("ar"))
        return def->labelAr;
    if (languageCode == QLatin1String("fr"))
        return def->labelFr;
    return def->labelEn;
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
