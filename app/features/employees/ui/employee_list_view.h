#pragma once

// The list of one tab of the employees page: painted cards, with every action of a card
// reachable by mouse (its buttons, a click on the card), by keys on the current card
// (Enter opens it, Delete retires or purges it) and from its context menu.

#include <QListView>

#include "features/employees/ui/employee_row_delegate.h"

class QMenu;

namespace varnek {

class EmployeeListView : public QListView
{
    Q_OBJECT
public:
    explicit EmployeeListView(EmployeeRowKind kind, QWidget* parent = nullptr);

    EmployeeRowDelegate* rowDelegate() const { return m_delegate; }
    // Where `action`'s button of the card at `index` is, in viewport coordinates.
    QRect buttonRect(const QModelIndex& index, EmployeeRowAction action) const;
    // The card's actions as a menu owned by the caller, disabled where the card disables them.
    QMenu* rowMenu(const QModelIndex& index, QWidget* parent) const;

Q_SIGNALS:
    void actionRequested(EmployeeRowAction action, const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void updateGeometries() override;

private:
    void _request(EmployeeRowAction action, const QModelIndex& index);

    EmployeeRowKind m_kind;
    EmployeeRowDelegate* m_delegate;
    QPersistentModelIndex m_hovered;
};

} // namespace varnek
