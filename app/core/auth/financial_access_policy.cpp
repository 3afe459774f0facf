#include "core/auth/financial_access_policy.h"

#include "core/auth/permission_catalog.h"
#include "core/providers/auth_provider.h"

namespace varnek {

const QList<FinancialCapability>& FinancialCapabilities::all()
{
    using C = FinancialCapability;
    static const QList<C> list = {
        C::viewCost,    C::viewPurchasePrice, C::viewAverageCost,      C::viewProfit,
        C::viewCapital, C::viewStockValue,    C::viewFinancialReports, C::exportFinancialData};
    return list;
}

QString FinancialCapabilities::toString(FinancialCapability capability)
{
    static const char* const names[] = {
        "viewCost",    "viewPurchasePrice", "viewAverageCost",      "viewProfit",
        "viewCapital", "viewStockValue",    "viewFinancialReports", "exportFinancialData"};
    return QStringLiteral("FinancialCapability.") + QString::fromLatin1(names[int(capability)]);
}

FinancialAccessPolicy FinancialAccessPolicy::full()
{
    const QList<FinancialCapability>& all = FinancialCapabilities::all();
    return FinancialAccessPolicy(QSet<FinancialCapability>(all.begin(), all.end()));
}

FinancialAccessPolicy FinancialAccessPolicy::none() { return FinancialAccessPolicy(); }

FinancialAccessPolicy FinancialAccessPolicy::granting(FinancialCapability capability) const
{
    if (can(capability))
        return *this;
    QSet<FinancialCapability> next = m_capabilities;
    next.insert(capability);
    return FinancialAccessPolicy(std::move(next));
}

FinancialAccessPolicy FinancialAccessPolicy::forSession(const AuthState& auth)
{
    if (!auth.isLoggedIn)
        return none();
    const QString role = auth.role.value_or(QString());
    FinancialAccessPolicy start = (role == RoleCodes::admin || role == RoleCodes::owner) ? full()
                                                                                         : none();
    for (const QString& piece : auth.permissions.split(QLatin1Char(','))) {
        const QString key = piece.trimmed().toLower();
        if (key == PermissionCatalog::costPriceKey || key == QLatin1String("products"))
            return start.granting(FinancialCapability::viewCost);
    }
    return start;
}

const Provider<FinancialAccessPolicy> financialAccessProvider(
    QStringLiteral("financialAccessProvider"),
    [](Ref& ref) { return FinancialAccessPolicy::forSession(ref.watch(authProvider)); });

const Provider<bool> canManageWarehousesProvider(QStringLiteral("canManageWarehousesProvider"),
                                                 [](Ref& ref) {
                                                     const AuthState auth = ref.watch(authProvider);
                                                     return auth.isLoggedIn
                                                            && (auth.role == RoleCodes::admin
                                                                || auth.role == RoleCodes::manager);
                                                 });

const Provider<bool> isSuperAdminProvider(QStringLiteral("isSuperAdminProvider"), [](Ref& ref) {
    const AuthState auth = ref.watch(authProvider);
    return auth.isLoggedIn && auth.role == RoleCodes::admin;
});

} // namespace varnek
