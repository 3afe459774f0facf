#include "features/employees/ui/employee_list_model.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/l10n/current_language.h"
#include "features/employees/data/employee_repository.h"
#include "features/employees/domain/employee_texts.h"

namespace varnek {

EmployeeListModel::EmployeeListModel(QObject* parent) : KeyedRowsModel<User>(parent) {}

void EmployeeListModel::watch(ProviderContainer& container,
                              const StreamProvider<std::vector<User>>& list)
{
    m_subscription = container.listen(
        list, [this](const AsyncValue<std::vector<User>>& value) { setSource(value); }, true);
}

void EmployeeListModel::setSource(const AsyncValue<std::vector<User>>& value)
{
    setUsers(value.valueOr({}));
    if (value.hasError())
        _setStatus(EmployeeListStatus::failed, value.error);
    else
        _setStatus(value.isLoading() ? EmployeeListStatus::loading : EmployeeListStatus::ready, {});
}

void EmployeeListModel::_setStatus(EmployeeListStatus status, QString error)
{
    if (status == m_status && error == m_error)
        return;
    m_status = status;
    m_error = std::move(error);
    Q_EMIT statusChanged();
}

void EmployeeListModel::setUsers(std::vector<User> next) { layOver(std::move(next)); }

void EmployeeListModel::setViewer(EmployeeViewer viewer)
{
    if (viewer == m_viewer)
        return;
    m_viewer = std::move(viewer);
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {OwnRole, CanEditRole, CanRetireRole});
}

QVariant EmployeeListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const User& user = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case UsernameRole: return EmployeeRepository::displayUsername(user);
    case UserIdRole: return user.id;
    case RoleCodeRole: return user.role;
    case AccessSummaryRole:
        return EmployeeTexts::accessSummary(user.allowedPages, currentLanguageCode());
    case ActiveRole: return user.active;
    case OwnRole: return employeeRowAccess(m_viewer, user).own;
    case CanEditRole: return employeeRowAccess(m_viewer, user).canEdit();
    case CanRetireRole: return employeeRowAccess(m_viewer, user).canRetire();
    default: return {};
    }
}

} // namespace varnek
