#pragma once

// One list of accounts (the current ones or the retired ones) as an item model, fed by the
// store's watch of the users table. A new list is laid over the rows already shown: rows
// that left are removed, new ones inserted, moved ones moved and changed ones announced,
// so a view keeps its scroll position, current row and hover across store changes.

#include <vector>

#include "core/database/tables/users_table.h"
#include "features/employees/providers/employees_page_state.h"
#include "platform/async_providers.h"
#include "platform/provider_container.h"
#include "shared/models/keyed_rows_model.h"

namespace varnek {

enum class EmployeeListStatus { loading, ready, failed };

class EmployeeListModel : public KeyedRowsModel<User>
{
    Q_OBJECT
public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        // The name to show: a retired account's former name. Also the display role.
        UsernameRole,
        RoleCodeRole,
        // "Full access" or "3 pages", in the current language.
        AccessSummaryRole,
        ActiveRole,
        // The viewer's own account.
        OwnRole,
        CanEditRole,
        CanRetireRole,
    };

    explicit EmployeeListModel(QObject* parent = nullptr);

    // Follows `list` in `container` for as long as this model lives.
    void watch(ProviderContainer& container, const StreamProvider<std::vector<User>>& list);
    // One state of the watched list: loading, an error, or the accounts. The rows are the
    // value it carries: a list loading again or failing keeps its last accounts.
    void setSource(const AsyncValue<std::vector<User>>& value);
    void setUsers(std::vector<User> users);
    void setViewer(EmployeeViewer viewer);

    EmployeeListStatus status() const { return m_status; }
    const QString& errorText() const { return m_error; }
    const User& userAt(int row) const { return rowAt(row); }

    QVariant data(const QModelIndex& index, int role) const override;

Q_SIGNALS:
    void statusChanged();

private:
    void _setStatus(EmployeeListStatus status, QString error);

    EmployeeViewer m_viewer;
    EmployeeListStatus m_status = EmployeeListStatus::loading;
    QString m_error;
    ProviderSubscription m_subscription;
};

} // namespace varnek
