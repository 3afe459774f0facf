#pragma once

// What the employees page shows apart from the lists themselves: which tab is open and who
// is looking, and from that which overflow menu, add button and row actions are offered.
// Kept apart from the widgets so the rules are checked without a window.

#include <QString>

#include <optional>

#include "core/database/tables/users_table.h"
#include "platform/provider_container.h"

namespace varnek {

enum class EmployeesTab { current, retired };

// The signed-in user as the page needs them.
struct EmployeeViewer
{
    std::optional<QString> username;
    std::optional<QString> role;

    bool isAdmin() const;
    // The session keeps the name as typed at login, so the match ignores case.
    bool owns(const User& user) const;

    bool operator==(const EmployeeViewer&) const = default;
};

// What the viewer may do with one current account.
struct EmployeeRowAccess
{
    bool own = false;
    // An admin account seen by someone who is not an admin.
    bool locked = false;

    bool canEdit() const { return !locked; }
    // Nobody retires their own account while signed in with it.
    bool canRetire() const { return !own && !locked; }

    bool operator==(const EmployeeRowAccess&) const = default;
};

EmployeeRowAccess employeeRowAccess(const EmployeeViewer& viewer, const User& user);

struct EmployeesPageState
{
    EmployeesTab tab = EmployeesTab::current;
    EmployeeViewer viewer;

    // Deleting every employee is an admin's matter.
    bool menuVisible() const { return viewer.isAdmin(); }
    // New accounts are added from the current list only.
    bool addButtonVisible() const { return tab == EmployeesTab::current; }

    bool operator==(const EmployeesPageState&) const = default;
};

class EmployeesPageNotifier : public Notifier<EmployeesPageState>
{
public:
    void selectTab(EmployeesTab tab);
    void setViewer(EmployeeViewer viewer);
};

} // namespace varnek
