// Role codes, the page catalogue, role defaults, who manages administrators, and the
// financial figures each session may see.
#include <gtest/gtest.h>

#include "core/auth/financial_access_policy.h"
#include "core/auth/permission_catalog.h"
#include "core/providers/auth_provider.h"
#include "support/fake_auth.h"

namespace varnek {
namespace {

TEST(PermissionCatalogRolesTest, FromCodeIsExactAndDefaultsToCashier)
{
    EXPECT_EQ(UserRoles::fromCode(QStringLiteral("kitchen_staff")), UserRole::kitchenStaff);
    EXPECT_EQ(UserRoles::fromCode(QStringLiteral("waiter")), UserRole::waiter);
    for (const std::optional<QString>& other :
         {std::optional<QString>(QStringLiteral("kitchenStaff")),
          std::optional<QString>(QStringLiteral("Admin")),
          std::optional<QString>(QStringLiteral("storekeeper")), std::optional<QString>()})
        EXPECT_EQ(UserRoles::fromCode(other), UserRole::cashier);
    EXPECT_EQ(UserRoles::toString(UserRole::kitchenStaff), QStringLiteral("UserRole.kitchenStaff"));
    EXPECT_EQ(PageGroups::toString(PageGroup::sales), QStringLiteral("PageGroup.sales"));
    EXPECT_EQ(FinancialCapabilities::toString(FinancialCapability::viewCost),
              QStringLiteral("FinancialCapability.viewCost"));
}

TEST(PermissionCatalogPagesTest, LookupsRoutesLabelsAndGroups)
{
    EXPECT_EQ(PermissionCatalog::pages().size(), 36);
    EXPECT_EQ(PermissionCatalog::routeFor(QStringLiteral("inventory_count")),
              QStringLiteral("/stock_taking"));
    EXPECT_EQ(PermissionCatalog::routeFor(QStringLiteral("cost_price")), std::nullopt);
    EXPECT_EQ(PermissionCatalog::routeFor(QStringLiteral("tasks")), std::nullopt);
    EXPECT_EQ(PermissionCatalog::byKey(QStringLiteral("cost_price"))->group, PageGroup::finance);
    EXPECT_EQ(PermissionCatalog::byKey(QStringLiteral("Pos")), std::nullopt);
    EXPECT_EQ(PermissionCatalog::labelFor(QStringLiteral("cost_price"), QStringLiteral("fr")),
              QStringLiteral("Voir le prix de revient"));
    EXPECT_EQ(PermissionCatalog::labelFor(QStringLiteral("cost_price"), QStringLiteral("de")),
              QStringLiteral("View cost price"));
    EXPECT_EQ(PermissionCatalog::labelFor(QStringLiteral("kitchen"), QStringLiteral("ar")),
              QStringLiteral("شاشة المطبخ (KDS)"));
    EXPECT_EQ(PermissionCatalog::labelFor(QStringLiteral("nowhere"), QStringLiteral("fr")),
              QStringLiteral("nowhere"));

    const auto groups = PermissionCatalog::byGroup();
    ASSERT_EQ(groups.size(), 6u);
    QStringList order;
    int pages = 0;
    for (const auto& [group, members] : groups) {
        order.append(PageGroups::code(group));
        pages += int(members.size());
        for (const PageDef& def : members)
            EXPECT_NE(def.key, QStringLiteral("cost_price"));
    }
    EXPECT_EQ(order,
              (QStringList{"sales", "inventory", "finance", "restaurant", "delivery", "system"}));
    EXPECT_EQ(pages, 36);
    EXPECT_EQ(groups[3].second.size(), 9);
    EXPECT_EQ(groups[3].second.last().key, QStringLiteral("purchase_requests"));
    EXPECT_EQ(groups[4].second.size(), 1);
}

TEST(PermissionCatalogDefaultsTest, RoleDefaultsAndManagement)
{
    const QStringList admin = RoleDefaults::forRole(QStringLiteral("admin"));
    EXPECT_EQ(admin.size(), 32);
    EXPECT_EQ(admin.first(), QStringLiteral("pos"));
    EXPECT_EQ(admin.last(), QStringLiteral("settings"));
    for (const char* missing : {"warehouses", "ingredients", "purchase_requests", "planner"})
        EXPECT_FALSE(admin.contains(QLatin1String(missing))) << missing;
    EXPECT_EQ(RoleDefaults::forRole(QStringLiteral("ADMIN")), QStringList{QStringLiteral("pos")});
    EXPECT_EQ(RoleDefaults::forRole(QStringLiteral("cashier")),
              (QStringList{"pos", "customers", "debts", "orders", "invoices", "reports", "coach"}));
    EXPECT_EQ(RoleDefaults::forRole(QStringLiteral("manager")).size(), 30);
    EXPECT_EQ(RoleDefaults::forRole(QStringLiteral("kitchen_chef")),
              (QStringList{"kitchen", "order_taking", "kitchen_reports", "p86", "floor_designer"}));
    EXPECT_TRUE(RoleDefaults::isFullAccess(QStringLiteral("admin")));
    EXPECT_FALSE(RoleDefaults::isFullAccess(QStringLiteral("manager")));

    const std::optional<QString> manager = QStringLiteral("manager");
    EXPECT_FALSE(RoleDefaults::actorCanManage(manager, QStringLiteral("admin")));
    EXPECT_FALSE(RoleDefaults::actorCanManage(manager, std::nullopt, QStringLiteral("admin")));
    EXPECT_TRUE(
        RoleDefaults::actorCanManage(manager, QStringLiteral("cashier"), QStringLiteral("waiter")));
    EXPECT_TRUE(RoleDefaults::actorCanManage(std::nullopt, QStringLiteral("admin"),
                                             QStringLiteral("admin")));
    EXPECT_TRUE(RoleDefaults::actorCanManage(QStringLiteral("admin"), QStringLiteral("admin")));
}

// Every role at its default pages against every page key: a page is open exactly when the
// role's defaults hold it or one of its aliases.
TEST(PermissionCatalogAccessTest, EachRoleOpensExactlyItsDefaultPages)
{
    const QStringList roles = {"manager", "cashier",       "storekeeper",  "staff",
                               "waiter",  "kitchen_staff", "kitchen_chef", "someone"};
    for (const QString& role : roles) {
        const QStringList defaults = RoleDefaults::forRole(role);
        const AuthState session = testing::loggedInAs(role, defaults.join(QLatin1Char(',')));
        for (const PageDef& def : PermissionCatalog::pages()) {
            bool expected = defaults.contains(def.key);
            if (def.key == QLatin1String("purchases"))
                expected = expected || defaults.contains(QStringLiteral("suppliers"));
            if (def.key == QLatin1String("coach"))
                expected = expected || defaults.contains(QStringLiteral("tasks"));
            if (def.key == QLatin1String("kitchen"))
                for (const char* alias :
                     {"order_taking", "waiter_app", "kitchen_tv", "floor_designer",
                      "kitchen_reports", "ingredients", "p86"})
                    expected = expected || defaults.contains(QLatin1String(alias));
            EXPECT_EQ(session.canAccess(def.key), expected)
                << role.toStdString() << " " << def.key.toStdString();
        }
    }
    const AuthState admin = testing::loggedInAs(QStringLiteral("admin"), QStringLiteral(" ALL "));
    for (const PageDef& def : PermissionCatalog::pages())
        EXPECT_TRUE(admin.canAccess(def.key));
    EXPECT_FALSE(AuthState::loggedOut().canAccess(QStringLiteral("pos")));
}

TEST(PermissionCatalogAccessTest, PiecesAreTrimmedButKeepTheirCase)
{
    const AuthState session = testing::loggedInAs(QStringLiteral("cashier"),
                                                  QStringLiteral("POS, products"));
    EXPECT_TRUE(session.canAccess(QStringLiteral("products")));
    EXPECT_FALSE(session.canAccess(QStringLiteral("pos")));
    const AuthState cashier = testing::loggedInAs(QStringLiteral("cashier"),
                                                  QStringLiteral("pos,customers"));
    EXPECT_TRUE(cashier.canAccess(QStringLiteral("cash_register")));
    EXPECT_FALSE(cashier.canAccess(QStringLiteral("orders")));
}

struct PolicyCase
{
    const char* name;
    std::optional<QString> role;
    QString permissions;
    QList<FinancialCapability> expected;
};

class FinancialAccessPolicyTest : public ::testing::TestWithParam<PolicyCase>
{};

TEST_P(FinancialAccessPolicyTest, SessionGetsItsCapabilities)
{
    const PolicyCase& c = GetParam();
    AuthState session = testing::loggedInAs(QString(), c.permissions);
    session.role = c.role;
    const FinancialAccessPolicy policy = FinancialAccessPolicy::forSession(session);
    for (FinancialCapability capability : FinancialCapabilities::all())
        EXPECT_EQ(policy.can(capability), c.expected.contains(capability))
            << FinancialCapabilities::toString(capability).toStdString();
}

const QList<FinancialCapability> kAll = FinancialCapabilities::all();
const QList<FinancialCapability> kCost = {FinancialCapability::viewCost};

INSTANTIATE_TEST_SUITE_P(
    Roles, FinancialAccessPolicyTest,
    ::testing::Values(PolicyCase{"admin", QStringLiteral("admin"), "pos", kAll},
                      PolicyCase{"owner", QStringLiteral("owner"), "", kAll},
                      PolicyCase{"managerWithProducts", QStringLiteral("manager"), "products",
                                 kCost},
                      PolicyCase{"managerWithPos", QStringLiteral("manager"), "pos", {}},
                      PolicyCase{"managerWithAll", QStringLiteral("manager"), "all", {}},
                      PolicyCase{"cashierMixedCaseCostPrice", QStringLiteral("cashier"),
                                 "pos, Cost_Price", kCost},
                      PolicyCase{"noRole", std::nullopt, "products", kCost},
                      PolicyCase{"adminNamedOnly", QStringLiteral("Admin"), "pos", {}}),
    [](const ::testing::TestParamInfo<PolicyCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

TEST(FinancialAccessPolicyProvidersTest, FollowTheSession)
{
    ProviderContainer container{{testing::fakeAuthOverride()}};
    EXPECT_EQ(container.read(financialAccessProvider), FinancialAccessPolicy::none());
    EXPECT_FALSE(container.read(canManageWarehousesProvider));
    EXPECT_FALSE(container.read(isSuperAdminProvider));
    testing::fakeAuth(container).signIn(
        testing::loggedInAs(QStringLiteral("manager"), QStringLiteral("products")));
    EXPECT_EQ(container.read(financialAccessProvider),
              FinancialAccessPolicy::none().granting(FinancialCapability::viewCost));
    EXPECT_TRUE(container.read(canManageWarehousesProvider));
    EXPECT_FALSE(container.read(isSuperAdminProvider));
    testing::fakeAuth(container).signIn(
        testing::loggedInAs(QStringLiteral("admin"), QStringLiteral("all")));
    EXPECT_EQ(container.read(financialAccessProvider), FinancialAccessPolicy::full());
    EXPECT_TRUE(container.read(isSuperAdminProvider));
    const FinancialAccessPolicy full = FinancialAccessPolicy::full();
    EXPECT_EQ(full.granting(FinancialCapability::viewCost), full);
}

} // namespace
} // namespace varnek
