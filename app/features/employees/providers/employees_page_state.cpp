#include "features/employees/providers/employees_page_state.h"

namespace varnek {

namespace {
const QString kAdmin = QStringLiteral("admin");
}

bool EmployeeViewer::isAdmin() const { return role == kAdmin; }

bool EmployeeViewer::owns(const User& user) const
{
    return username && !username->isEmpty()
           && username->compare(user.username, Qt::CaseInsensitive) == 0;
}

EmployeeRowAccess employeeRowAccess(const EmployeeViewer& viewer, const User& user)
{
    EmployeeRowAccess access;
    access.own = viewer.owns(user);
    access.locked = user.role == kAdmin && !viewer.isAdmin();
    return access;
}

void EmployeesPageNotifier::selectTab(EmployeesTab tab)
{
    update([tab](const EmployeesPageState& state) {
        EmployeesPageState next = state;
        next.tab = tab;
        return next;
    });
}

void EmployeesPageNotifier::setViewer(EmployeeViewer viewer)
{
    update([&viewer](const EmployeesPageState& state) {
        EmployeesPageState next = state;
        next.viewer = std::move(viewer);
        return next;
    });
}

} // namespace varnek
