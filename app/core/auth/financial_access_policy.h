#pragma once

// Which cost, profit and capital figures the session may see. Administrators (and the
// "owner" code) see everything; anyone else sees cost prices only when their pages hold
// "cost_price" or "products", and nothing else financial.

#include <QList>
#include <QSet>
#include <QString>

#include "platform/provider_container.h"

namespace varnek {

struct AuthState;

enum class FinancialCapability {
    viewCost,
    viewPurchasePrice,
    viewAverageCost,
    viewProfit,
    viewCapital,
    viewStockValue,
    viewFinancialReports,
    exportFinancialData,
};

namespace FinancialCapabilities {
const QList<FinancialCapability>& all();
// "FinancialCapability.viewCost".
QString toString(FinancialCapability capability);
} // namespace FinancialCapabilities

class FinancialAccessPolicy
{
public:
    FinancialAccessPolicy() = default;
    explicit FinancialAccessPolicy(QSet<FinancialCapability> capabilities)
        : m_capabilities(std::move(capabilities))
    {}

    static FinancialAccessPolicy full();
    static FinancialAccessPolicy none();
    // The policy of a session.
    static FinancialAccessPolicy forSession(const AuthState& auth);

    const QSet<FinancialCapability>& capabilities() const { return m_capabilities; }
    bool can(FinancialCapability capability) const { return m_capabilities.contains(capability); }
    FinancialAccessPolicy granting(FinancialCapability capability) const;

    bool operator==(const FinancialAccessPolicy&) const = default;

private:
    QSet<FinancialCapability> m_capabilities;
};

// The logged-in user's policy, recomputed on every change of session.
extern const Provider<FinancialAccessPolicy> financialAccessProvider;
// True for the roles "admin" and "manager".
extern const Provider<bool> canManageWarehousesProvider;
// True for the role "admin".
extern const Provider<bool> isSuperAdminProvider;

} // namespace varnek
