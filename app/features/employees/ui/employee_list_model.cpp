#include "features/employees/ui/employee_list_model.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/l10n/current_language.h"
#include "features/employees/data/employee_repository.h"
#include "features/employees/domain/employee_texts.h"

namespace varnek {

namespace {

// The positions in `values` of a longest strictly increasing subsequence.
std::vector<int> longestIncreasingRun(const std::vector<int>& values)
{
    std::vector<int> tails; // per length, the position of the smallest last value
    std::vector<int> before(values.size(), -1);
    for (size_t i = 0; i < values.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                         [&values](int position, int value) {
                                             return values[static_cast<size_t>(position)] < value;
                                         });
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(static_cast<int>(i));
        else
            *at = static_cast<int>(i);
    }
    std::vector<int> run;
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[static_cast<size_t>(i)])
        run.push_back(i);
    std::reverse(run.begin(), run.end());
    return run;
}

} // namespace

EmployeeListModel::EmployeeListModel(QObject* parent) : QAbstractListModel(parent) {}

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

void EmployeeListModel::_removeRowsMissingFrom(const std::vector<User>& next)
{
    std::unordered_set<qint64> kept;
    for (const User& user : next)
        kept.insert(user.id);
    // From the bottom, one removal per run of neighbouring rows.
    int row = rowCount() - 1;
    while (row >= 0) {
        if (kept.contains(m_rows[static_cast<size_t>(row)].id)) {
            --row;
            continue;
        }
        const int last = row;
        while (row > 0 && !kept.contains(m_rows[static_cast<size_t>(row - 1)].id))
            --row;
        beginRemoveRows({}, row, last);
        m_rows.erase(m_rows.begin() + row, m_rows.begin() + last + 1);
        endRemoveRows();
        --row;
    }
}

void EmployeeListModel::setUsers(std::vector<User> next)
{
    _removeRowsMissingFrom(next);
    _moveRowsIntoOrderOf(next);
    // The rows kept are now in the order of `next`: insert the new accounts between them
    // and announce the ones that changed.
    std::unordered_set<qint64> kept;
    for (const User& user : m_rows)
        kept.insert(user.id);
    size_t at = 0;
    while (at < next.size()) {
        const int row = static_cast<int>(at);
        if (kept.contains(next[at].id)) {
            if (m_rows[at] != next[at]) {
                m_rows[at] = std::move(next[at]);
                Q_EMIT dataChanged(index(row), index(row));
            }
            ++at;
            continue;
        }
        // New accounts side by side arrive in one insertion (the whole first list does).
        size_t end = at + 1;
        while (end < next.size() && !kept.contains(next[end].id))
            ++end;
        beginInsertRows({}, row, static_cast<int>(end) - 1);
        m_rows.insert(m_rows.begin() + row, std::make_move_iterator(next.begin() + at),
                      std::make_move_iterator(next.begin() + end));
        endInsertRows();
        at = end;
    }
}

void EmployeeListModel::_moveRowsIntoOrderOf(const std::vector<User>& next)
{
    // A renamed account changes place in the name order. The longest run of rows already
    // in the new order stays; each other row moves once, right after the row that comes
    // before it in `next`.
    std::unordered_map<qint64, int> place;
    for (size_t i = 0; i < next.size(); ++i)
        place.emplace(next[i].id, static_cast<int>(i));
    std::vector<int> places;
    places.reserve(m_rows.size());
    for (const User& user : m_rows)
        places.push_back(place.at(user.id));
    std::unordered_set<int> staying;
    for (const int row : longestIncreasingRun(places))
        staying.insert(places[static_cast<size_t>(row)]);
    const auto rowOf = [this](qint64 id) {
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].id == id)
                return static_cast<int>(i);
        return -1;
    };
    std::optional<qint64> previous;
    for (size_t i = 0; i < next.size(); ++i) {
        const int from = rowOf(next[i].id);
        if (from < 0)
            continue; // a new account
        if (!staying.contains(static_cast<int>(i))) {
            const int to = previous ? rowOf(*previous) + 1 : 0;
            if (to != from && to != from + 1) {
                beginMoveRows({}, from, from, {}, to);
                User moving = std::move(m_rows[static_cast<size_t>(from)]);
                m_rows.erase(m_rows.begin() + from);
                m_rows.insert(m_rows.begin() + (from < to ? to - 1 : to), std::move(moving));
                endMoveRows();
            }
        }
        previous = next[i].id;
    }
}

void EmployeeListModel::setViewer(EmployeeViewer viewer)
{
    if (viewer == m_viewer)
        return;
    m_viewer = std::move(viewer);
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {OwnRole, CanEditRole, CanRetireRole});
}

QModelIndex EmployeeListModel::indexOfId(qint64 id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return index(static_cast<int>(i));
    return {};
}

int EmployeeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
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
