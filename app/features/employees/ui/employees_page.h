#pragma once

// The screen on which the owner and managers look after the app's login accounts: the
// current accounts and the retired ones (the trash), the employee form to add or edit one,
// retiring, restoring and deleting for good, and, for an admin, deleting all employees.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/database/tables/users_table.h"
#include "features/employees/domain/employee_op_result.h"
#include "features/employees/providers/employees_page_state.h"
#include "features/employees/ui/employee_row_delegate.h"
#include "platform/async_providers.h"
#include "platform/provider_container.h"

class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace varnek {

class EmployeeListModel;
class EmployeeListView;
class GradientButton;

// One tab's list: a progress indicator while loading, a message on an error or when empty,
// otherwise the cards.
class EmployeeListTab : public QWidget
{
    Q_OBJECT
public:
    EmployeeListTab(EmployeeRowKind kind, QString emptyText, bool emptyIcon,
                    QWidget* parent = nullptr);
    EmployeeListModel* model() const { return m_model; }
    EmployeeListView* view() const { return m_view; }
    QLabel* messageLabel() const { return m_message; }

private:
    void _showStatus();

    EmployeeListModel* m_model;
    QStackedWidget* m_stack;
    QLabel* m_message;
    QLabel* m_icon;
    EmployeeListView* m_view;
    QString m_emptyText;
    bool m_emptyIcon;
};

class EmployeesPage : public QWidget
{
    Q_OBJECT
public:
    explicit EmployeesPage(ProviderContainer& container, QWidget* parent = nullptr);

    QTabBar* tabs() const { return m_tabs; }
    GradientButton* addButton() const { return m_addButton; }
    // The overflow menu; shown to admins only.
    QToolButton* menuButton() const { return m_menuButton; }
    EmployeeListTab* activeTab() const { return m_activeTab; }
    EmployeeListTab* trashTab() const { return m_trashTab; }
    const EmployeesPageState& pageState() const { return m_state.state(); }
    // The employee form's dialog while it is open.
    QDialog* formDialog() const { return m_formDialog; }

    void _openForm(std::optional<User> user = std::nullopt);
    QCoro::Task<> _confirmDelete(User user);
    QCoro::Task<> _confirmPermanentDelete(User user);
    QCoro::Task<> _restoreEmployee(User user);
    QCoro::Task<> _clearAllEmployees();
    static QString _errorMessage(const std::optional<QString>& code);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _applyState();
    void _onRowAction(EmployeeRowAction action, const User& user);
    void _placeAddButton();
    void _showFailure(const std::exception& error, const QString& method);
    // Waits for an account operation; shows its refusal or failure. True when it was done.
    QCoro::Task<bool> _reportRefusal(QCoro::Task<EmployeeOpResult> operation, QString method);

    ProviderContainer& m_container;
    EmployeesPageNotifier m_state;
    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    EmployeeListTab* m_activeTab;
    EmployeeListTab* m_trashTab;
    QToolButton* m_menuButton;
    GradientButton* m_addButton;
    QPointer<QDialog> m_formDialog;
    std::vector<ProviderSubscription> m_subscriptions;
};

} // namespace varnek
