#include "core/router/route_access.h"

#include <QHash>

namespace varnek {

namespace {

// Keys that also open a page whose own key the user was not given.
const QHash<QString, QStringList>& keyAliases()
{
    static const QHash<QString, QStringList> aliases = {
        {QStringLiteral("coach"), {QStringLiteral("tasks")}},
        {QStringLiteral("tasks"), {QStringLiteral("coach")}},
        {QStringLiteral("pos"), {QStringLiteral("cash_register")}},
        {QStringLiteral("cash_management"), {QStringLiteral("cash_register")}},
        {QStringLiteral("cash_register"), {QStringLiteral("pos")}},
        {QStringLiteral("stock_taking"), {QStringLiteral("inventory_count")}},
        {QStringLiteral("kitchen"),
         {QStringLiteral("kitchen"), QStringLiteral("kitchen_display"), QStringLiteral("order_taking"),
          QStringLiteral("waiter_app"), QStringLiteral("kitchen_tv"), QStringLiteral("floor_designer"),
          QStringLiteral("kitchen_reports"), QStringLiteral("ingredients"), QStringLiteral("p86"),
          QStringLiteral("tables"), QStringLiteral("my_orders"), QStringLiteral("kitchen_workflow")}},
        {QStringLiteral("expenses"), {QStringLiteral("wallet")}},
        {QStringLiteral("delivery-board"), {QStringLiteral("delivery")}},
        {QStringLiteral("purchases"), {QStringLiteral("suppliers")}},
    };
    return aliases;
}

} // namespace

bool AuthState::allowsAll() const
{
    return allowedPages.trimmed().toLower() == QLatin1String("all");
}

QSet<QString> AuthState::allowedKeys() const
{
    QSet<QString> keys;
    for (const QString& piece : allowedPages.split(QLatin1Char(',')))
        keys.insert(piece.trimmed());
    return keys;
}

bool AuthState::canAccess(const QString& key) const
{
    if (!isSignedIn)
        return false;
    if (allowsAll())
        return true;
    const QSet<QString> keys = allowedKeys();
    if (keys.contains(key))
        return true;
    for (const QString& alias : keyAliases().value(key))
        if (keys.contains(alias))
            return true;
    return false;
}

bool AuthState::canOpenPage(const QString& key) const
{
    if (key != QLatin1String("kitchen"))
        return canAccess(key);
    // The kitchen display is a screen of its own: a waiter or a stock clerk of the
    // restaurant is not let onto it by their own permission.
    if (!isSignedIn)
        return false;
    if (allowsAll())
        return true;
    const QSet<QString> keys = allowedKeys();
    return keys.contains(QStringLiteral("kitchen")) || keys.contains(QStringLiteral("kitchen_display"));
}

namespace PermissionCatalog {

const QList<PermissionPage>& pages()
{
    static const QList<PermissionPage> catalogue = [] {
        QList<PermissionPage> list;
        auto add = [&list](const char* group, std::initializer_list<std::pair<const char*, const char*>> entries) {
            for (const auto& [key, route] : entries)
                list.append({QString::fromLatin1(key), QString::fromLatin1(route), QString::fromLatin1(group)});
        };
        add("sales", {{"pos", "/pos"},
                      {"products", "/products"},
                      {"services", "/services"},
                      {"customers", "/customers"},
                      {"debts", "/debts"},
                      {"orders", "/orders"},
                      {"invoices", "/invoices"},
                      {"barcode", "/barcode"}});
        add("inventory", {{"warehouses", "/warehouses"},
                          {"inventory", "/inventory"},
                          {"inventory_count", "/stock_taking"},
                          {"suppliers", "/suppliers"},
                          {"purchases", "/purchases"},
                          {"warranties", "/warranties"}});
        add("finance", {{"wallet", "/wallet"},
                        {"reports", "/reports"},
                        {"pnl", "/pnl"},
                        {"recurring_expenses", "/recurring_expenses"}});
        add("restaurant", {{"kitchen", "/kitchen/display"},
                           {"order_taking", "/kitchen/order"},
                           {"waiter_app", "/kitchen/waiter"},
                           {"kitchen_tv", "/kitchen/tv"},
                           {"floor_designer", "/kitchen/floor-designer"},
                           {"kitchen_reports", "/kitchen/reports"},
                           {"p86", "/kitchen/86"},
                           {"ingredients", "/kitchen/ingredients"},
                           {"purchase_requests", "/purchase_requests"}});
        add("delivery", {{"delivery", "/delivery"}});
        add("system", {{"planner", "/planner"},
                       {"coach", "/coach"},
                       {"hr", "/hr"},
                       {"branches", "/branches"},
                       {"printers", "/printers"},
                       {"apps", "/apps"},
                       {"employees", "/employees"},
                       {"settings", "/settings"}});
        add("finance", {{"cost_price", ""}});
        return list;
    }();
    return catalogue;
}

std::optional<QString> routeFor(const QString& key)
{
    for (const PermissionPage& page : pages())
        if (page.key == key)
            return page.route.isEmpty() ? std::nullopt : std::optional<QString>(page.route);
    return std::nullopt;
}

} // namespace PermissionCatalog

} // namespace varnek
