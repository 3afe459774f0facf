#include "features/employees/ui/employee_list_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"

namespace varnek {

namespace {
// Room under the last card so the floating add button never hides it.
constexpr int kBottomRoom = 91;
// With the half gap every card keeps above it, the first card starts 12 below the tabs.
constexpr int kTopRoom = 7;
} // namespace

EmployeeListView::EmployeeListView(EmployeeRowKind kind, QWidget* parent)
    : QListView(parent), m_kind(kind), m_delegate(new EmployeeRowDelegate(kind, this))
{
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setMouseTracking(true);
    // The hover disc under a button needs to know which card the pointer is over.
    viewport()->setAttribute(Qt::WA_Hover);
    setViewportMargins(0, kTopRoom, 0, 0);
    // The cards sit on the page's own background.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(m_delegate, &EmployeeRowDelegate::actionRequested, this, &EmployeeListView::_request);
}

QRect EmployeeListView::buttonRect(const QModelIndex& index, EmployeeRowAction action) const
{
    return m_delegate->buttonRect(visualRect(index), layoutDirection(), action);
}

void EmployeeListView::_request(EmployeeRowAction action, const QModelIndex& index)
{
    if (index.isValid())
        Q_EMIT actionRequested(action, index);
}

QMenu* EmployeeListView::rowMenu(const QModelIndex& index, QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("employeeRowMenu"));
    const QPersistentModelIndex row(index);
    auto* self = const_cast<EmployeeListView*>(this);
    for (const EmployeeRowAction action : EmployeeRowDelegate::buttonsOf(m_kind)) {
        QString label;
        QString name;
        switch (action) {
        case EmployeeRowAction::edit:
            label = currentLocalizations().editUser();
            name = QStringLiteral("editAction");
            break;
        case EmployeeRowAction::retire:
            label = currentLocalizations().employeesPageDelete();
            name = QStringLiteral("deleteAction");
            break;
        case EmployeeRowAction::restore:
            label = currentLocalizations().employeesTrashRestore();
            name = QStringLiteral("restoreAction");
            break;
        case EmployeeRowAction::purge:
            label = currentLocalizations().employeesTrashPurge();
            name = QStringLiteral("purgeAction");
            break;
        case EmployeeRowAction::open: break;
        }
        QAction* entry = menu->addAction(label);
        entry->setObjectName(name);
        entry->setEnabled(EmployeeRowDelegate::isEnabled(action, index));
        connect(entry, &QAction::triggered, self,
                [self, action, row]() { self->_request(action, QModelIndex(row)); });
    }
    return menu;
}

void EmployeeListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_kind == EmployeeRowKind::current) {
                _request(EmployeeRowAction::open, current);
                return;
            }
            break;
        case Qt::Key_Delete: {
            const EmployeeRowAction action = m_kind == EmployeeRowKind::current
                                                 ? EmployeeRowAction::retire
                                                 : EmployeeRowAction::purge;
            if (EmployeeRowDelegate::isEnabled(action, current))
                _request(action, current);
            return;
        }
        default: break;
        }
    }
    QListView::keyPressEvent(event);
}

void EmployeeListView::contextMenuEvent(QContextMenuEvent* event)
{
    const bool byMouse = event->reason() == QContextMenuEvent::Mouse;
    const QModelIndex index = byMouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    const QPoint at = byMouse ? event->globalPos()
                              : viewport()->mapToGlobal(visualRect(index).center());
    QMenu* menu = rowMenu(index, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

void EmployeeListView::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // The hover disc follows the pointer from button to button.
    if (m_hovered.isValid() && m_hovered != index)
        viewport()->update(visualRect(m_hovered));
    if (index.isValid())
        viewport()->update(visualRect(index));
    m_hovered = index;
    const bool actionable =
        index.isValid() && m_delegate->actionAt(visualRect(index), layoutDirection(), index, pos);
    if (actionable)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void EmployeeListView::leaveEvent(QEvent* event)
{
    QListView::leaveEvent(event);
    if (m_hovered.isValid())
        viewport()->update(visualRect(m_hovered));
    m_hovered = QModelIndex();
}

void EmployeeListView::updateGeometries()
{
    QListView::updateGeometries();
    const int content = contentsSize().height() + kBottomRoom;
    const int page = viewport()->height();
    verticalScrollBar()->setRange(0, std::max(0, content - page));
    verticalScrollBar()->setPageStep(page);
}

} // namespace varnek
