#pragma once

// The vocabulary of access: role codes, the pages a user may be allowed to open (their keys
// are what `users.allowed_pages` stores and AuthState::canAccess tests), the default pages
// of each role and who may manage administrator accounts. Constant data and pure functions.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace varnek {

class CatalogueTexts;

namespace RoleCodes {
inline const QString admin = QStringLiteral("admin");
inline const QString manager = QStringLiteral("manager");
inline const QString cashier = QStringLiteral("cashier");
inline const QString storekeeper = QStringLiteral("storekeeper");
inline const QString staff = QStringLiteral("staff");
inline const QString waiter = QStringLiteral("waiter");
inline const QString kitchenStaff = QStringLiteral("kitchen_staff");
inline const QString kitchenChef = QStringLiteral("kitchen_chef");
// Not a stored role of its own; the financial policy treats it as full access.
inline const QString owner = QStringLiteral("owner");
} // namespace RoleCodes

enum class UserRole { admin, manager, cashier, kitchenStaff, waiter };

namespace UserRoles {
QString code(UserRole role);
// "UserRole.kitchenStaff".
QString toString(UserRole role);
// The value whose code equals the text exactly; anything else (none included) is cashier.
UserRole fromCode(const std::optional<QString>& code);
} // namespace UserRoles

enum class PageGroup { sales, inventory, finance, restaurant, delivery, system };

namespace PageGroups {
QString code(PageGroup group);
// "PageGroup.sales".
QString toString(PageGroup group);
const QList<PageGroup>& all();
} // namespace PageGroups

struct PageDef
{
    QString key;
    QString route; // empty for a pseudo-page that only grants a right
    PageGroup group = PageGroup::sales;
    // The page's name in the catalogue.
    using LabelText = QString (CatalogueTexts::*)() const;
    LabelText labelText = nullptr;
    // A code point of the app's icon font.
    char32_t icon = 0;

    bool operator==(const PageDef&) const = default;

    QString label(const CatalogueTexts& texts) const;
};

namespace PermissionCatalog {
// The 36 pages in catalogue order.
const QList<PageDef>& pages();
// The pseudo-pages kept apart: "cost_price".
const QList<PageDef>& pseudoPages();
inline const QString costPriceKey = QStringLiteral("cost_price");
// The page, then the pseudo-page, with exactly that key.
std::optional<PageDef> byKey(const QString& key);
// The route of the key; nothing when unknown or empty.
std::optional<QString> routeFor(const QString& key);
// "ar" Arabic, "fr" French, any other code English; an unknown key gives the key.
QString labelFor(const QString& key, const QString& languageCode);
// Every group in group order with its pages in catalogue order; the pseudo-page in none.
std::vector<std::pair<PageGroup, QList<PageDef>>> byGroup();
} // namespace PermissionCatalog

namespace RoleDefaults {
// The 32 keys "all" stands for, in order.
const QStringList& fullAccessPages();
// The role's default pages in order; "admin" gives the full list, an unknown role "pos".
QStringList forRole(const QString& role);
bool isFullAccess(const QString& role);
// Whether the acting role may act on an account of targetRole, or give settingRoleTo.
bool actorCanManage(const std::optional<QString>& actingRole,
                    const std::optional<QString>& targetRole = std::nullopt,
                    const std::optional<QString>& settingRoleTo = std::nullopt);
} // namespace RoleDefaults

} // namespace varnek
