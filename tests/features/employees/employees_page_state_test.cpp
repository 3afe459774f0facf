// The employees page's rules without a window: what the viewer may do with each account,
// and which menu and add button the open tab and the viewer's role offer.
#include <gtest/gtest.h>

#include "features/employees/providers/employees_page_state.h"

namespace varnek {
namespace {

User account(const QString& name, const QString& role)
{
    User row;
    row.username = name;
    row.role = role;
    return row;
}

TEST(EmployeesPageStateTest, WhatTheViewerMayDoWithAnAccount)
{
    const QString admin = QStringLiteral("admin");
    const QString manager = QStringLiteral("manager");
    const QString cashier = QStringLiteral("cashier");
    struct Case
    {
        const char* what;
        EmployeeViewer viewer;
        User row;
        bool own;
        bool canEdit;
        bool canRetire;
    };
    const std::vector<Case> cases = {
        {"an admin's own account",
         {QStringLiteral("boss"), admin},
         account(QStringLiteral("boss"), admin),
         true,
         true,
         false},
        {"another admin, seen by an admin",
         {QStringLiteral("boss"), admin},
         account(QStringLiteral("second"), admin),
         false,
         true,
         true},
        {"an admin, seen by a manager",
         {QStringLiteral("chef"), manager},
         account(QStringLiteral("boss"), admin),
         false,
         false,
         false},
        {"the manager's own account, typed in another case",
         {QStringLiteral("CHEF"), manager},
         account(QStringLiteral("chef"), manager),
         true,
         true,
         false},
        {"a cashier, seen by a manager",
         {QStringLiteral("chef"), manager},
         account(QStringLiteral("karim"), cashier),
         false,
         true,
         true},
        {"nobody signed in",
         {std::nullopt, std::nullopt},
         account(QStringLiteral("karim"), cashier),
         false,
         true,
         true},
        {"an empty name owns nothing",
         {QString(), manager},
         account(QString(), cashier),
         false,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EmployeeRowAccess access = employeeRowAccess(c.viewer, c.row);
        EXPECT_EQ(access.own, c.own);
        EXPECT_EQ(access.canEdit(), c.canEdit);
        EXPECT_EQ(access.canRetire(), c.canRetire);
    }
}

TEST(EmployeesPageStateTest, TheMenuGoesWithAdminsAndTheAddButtonWithTheCurrentTab)
{
    EmployeesPageNotifier page;
    int changes = 0;
    QObject::connect(&page, &NotifierBase::changed, [&] { ++changes; });
    EXPECT_EQ(page.state().tab, EmployeesTab::current);
    EXPECT_TRUE(page.state().addButtonVisible());
    EXPECT_FALSE(page.state().menuVisible());

    page.setViewer({QStringLiteral("boss"), QStringLiteral("admin")});
    EXPECT_TRUE(page.state().menuVisible());
    page.selectTab(EmployeesTab::retired);
    EXPECT_FALSE(page.state().addButtonVisible());
    EXPECT_TRUE(page.state().menuVisible());
    EXPECT_EQ(changes, 2);

    // Only a real change is announced.
    page.selectTab(EmployeesTab::retired);
    page.setViewer({QStringLiteral("boss"), QStringLiteral("admin")});
    EXPECT_EQ(changes, 2);

    page.setViewer({QStringLiteral("chef"), QStringLiteral("manager")});
    EXPECT_FALSE(page.state().menuVisible());
    page.selectTab(EmployeesTab::current);
    EXPECT_TRUE(page.state().addButtonVisible());
    EXPECT_EQ(changes, 4);
}

} // namespace
} // namespace varnek
