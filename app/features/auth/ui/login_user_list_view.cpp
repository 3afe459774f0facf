#include "features/auth/ui/login_user_list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariantAnimation>

#include "core/theme/token_roles.h"
#include "features/auth/ui/login_user_delegate.h"
#include "features/auth/ui/login_user_list_model.h"

namespace varnek::login {

namespace {
// The padding on both sides of a row that scrolls.
constexpr int kScrollPadding = 8;
} // namespace

LoginUserListView::LoginUserListView(QWidget* parent)
    : QListView(parent), m_delegate(new LoginUserDelegate(this)),
      m_grow(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("loginUserRow"));
    setItemDelegate(m_delegate);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolled by wheel, by drag of the trackpad and by moving along with the keys.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Reached by Tab; a click leaves the focus where it is, so the page keeps its keys.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    // The accounts sit on the page's brand gradient, not on the theme's list surface.
    setSurfaceRole(this, SurfaceRole::transparent);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFixedHeight(stripSizes(false).height);

    m_grow->setDuration(200);
    m_grow->setEasingCurve(QEasingCurve::OutCubic);
    m_grow->setStartValue(1.0);
    m_grow->setEndValue(1.05);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_delegate->setSelectedScale(value.toDouble());
        viewport()->update();
    });
    connect(this, &QAbstractItemView::clicked, this, &LoginUserListView::userChosen);
}

void LoginUserListView::setModel(QAbstractItemModel* model)
{
    if (QAbstractItemModel* before = this->model())
        disconnect(before, nullptr, this, nullptr);
    QListView::setModel(model);
    if (!model)
        return;
    const auto rowsChanged = [this] {
        _placeRow();
        _followSelection();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(model, &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { _followSelection(); });
    rowsChanged();
}

void LoginUserListView::setCompact(bool compact)
{
    if (compact == m_delegate->isCompact())
        return;
    m_delegate->setCompact(compact);
    setFixedHeight(stripSizes(compact).height);
    _placeRow();
    scheduleDelayedItemsLayout();
}

int LoginUserListView::rowPadding() const { return m_delegate->rowPadding(); }

int LoginUserListView::contentWidth() const
{
    return m_delegate->contentWidth(model() ? model()->rowCount() : 0);
}

QRect LoginUserListView::itemRect(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    return m_delegate->itemRect(visualRect(index), index.row(), layoutDirection());
}

QModelIndex LoginUserListView::indexAt(const QPoint& point) const
{
    const QModelIndex index = QListView::indexAt(point);
    return itemRect(index).contains(point) ? index : QModelIndex();
}

void LoginUserListView::_placeRow()
{
    const StripSizes sizes = stripSizes(m_delegate->isCompact());
    const int rows = model() ? model()->rowCount() : 0;
    const int needed = rows * sizes.itemWidth + std::max(0, rows - 1) * sizes.spacing;
    const int available = viewport()->width() > 0 ? viewport()->width() : needed;
    const int padding = needed < available ? (available - needed) / 2 : kScrollPadding;
    if (padding == m_delegate->rowPadding())
        return;
    m_delegate->setRowPadding(padding);
    scheduleDelayedItemsLayout();
}

void LoginUserListView::_followSelection()
{
    std::optional<qint64> selected;
    const int rows = model() ? model()->rowCount() : 0;
    for (int row = 0; row < rows && !selected; ++row) {
        const QModelIndex index = model()->index(row, 0);
        if (index.data(LoginUserListModel::SelectedRole).toBool())
            selected = index.data(LoginUserListModel::UserIdRole).toLongLong();
    }
    if (selected == m_grownId)
        return;
    m_grownId = selected;
    m_grow->stop();
    m_delegate->setSelectedScale(1.0);
    // A newly selected account grows from its resting size.
    if (selected)
        m_grow->start();
    viewport()->update();
}

void LoginUserListView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!currentIndex().isValid())
            break;
        Q_EMIT userChosen(currentIndex());
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End: QListView::keyPressEvent(event); return;
    default: break;
    }
    event->ignore();
}

void LoginUserListView::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
    if (indexAt(event->position().toPoint()).isValid())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void LoginUserListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    _placeRow();
}

} // namespace varnek::login
