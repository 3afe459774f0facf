#pragma once

// The row of accounts of the login strip: one line, centred while it fits and scrolling
// with 8 pixels of padding when it does not, without a visible scroll bar. A click on an
// account, or Enter on the current one, chooses it; arrows, Home and End move along the
// row. Other keys go on to the page, which takes PINs and badge codes from the keyboard.

#include <QListView>

#include <optional>

class QVariantAnimation;

namespace varnek::login {

class LoginUserDelegate;

class LoginUserListView final : public QListView
{
    Q_OBJECT
public:
    explicit LoginUserListView(QWidget* parent = nullptr);

    LoginUserDelegate* rowDelegate() const { return m_delegate; }
    void setCompact(bool compact);
    // The padding on both sides of the row: equal halves of the room left when it fits,
    // else 8.
    int rowPadding() const;
    // The row's full width, padding included.
    int contentWidth() const;
    // Where the account of `index` is painted, in viewport coordinates.
    QRect itemRect(const QModelIndex& index) const;

    void setModel(QAbstractItemModel* model) override;
    // Only the accounts themselves answer: not the gaps between them nor the padding.
    QModelIndex indexAt(const QPoint& point) const override;

Q_SIGNALS:
    void userChosen(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _placeRow();
    void _followSelection();

    LoginUserDelegate* m_delegate;
    QVariantAnimation* m_grow;
    // The selected account whose avatar has grown.
    std::optional<qint64> m_grownId;
};

} // namespace varnek::login
