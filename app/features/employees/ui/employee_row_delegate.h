#pragma once

// Paints one account of the employees page as a card (initial, name with its chips, role
// line, action buttons) and tells which painted button a click lands on.

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

#include <vector>

namespace varnek {

// The current accounts or the retired ones (the trash).
enum class EmployeeRowKind { current, retired };

enum class EmployeeRowAction {
    open, // a click on a current account's card, outside its buttons
    edit,
    retire,
    restore,
    purge,
};

class EmployeeRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit EmployeeRowDelegate(EmployeeRowKind kind, QObject* parent = nullptr);

    // The row's buttons in reading order; the last one sits at the trailing edge.
    static std::vector<EmployeeRowAction> buttonsOf(EmployeeRowKind kind);
    static bool isEnabled(EmployeeRowAction action, const QModelIndex& index);
    // Where `action`'s button is painted in an item laid out over `itemRect`.
    QRect buttonRect(const QRect& itemRect, Qt::LayoutDirection direction,
                     EmployeeRowAction action) const;
    static QRect cardRect(const QRect& itemRect);
    // The enabled action under `pos`: a button, or for a current account the card itself.
    std::optional<EmployeeRowAction> actionAt(const QRect& itemRect, Qt::LayoutDirection direction,
                                              const QModelIndex& index, QPoint pos) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    void actionRequested(EmployeeRowAction action, const QModelIndex& index);

private:
    const QIcon& _icon(QStringView name, const QColor& colour) const;

    EmployeeRowKind m_kind;
    // Drawing a glyph icon draws eight pixmaps: each colour is drawn once.
    mutable QHash<QPair<QString, QRgb>, QIcon> m_icons;
};

} // namespace varnek
