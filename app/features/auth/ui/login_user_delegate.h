#pragma once

// Paints one account of the login strip: its avatar (ringed and grown a little when it is
// the selected one), its name and when it last logged in, in the ink of the brand gradient.
// Each cell holds half the gap to its neighbours; the first and last also hold the row's
// side padding, so the row scrolls with its padding and centres by widening it.

#include <QHash>
#include <QPixmap>
#include <QRectF>
#include <QStyledItemDelegate>

#include <memory>

namespace varnek {
class VarnekAvatar;
}

namespace varnek::login {

struct StripSizes
{
    int height;
    int itemWidth;
    int spacing;
    int avatar;
};
StripSizes stripSizes(bool compact);

// Where the name and the last-login line of an account are written, and their sizes.
struct StripTextLines
{
    QRectF name;
    QRectF lastLogin;
    int namePixels = 0;
    int lastLoginPixels = 0;
};

class LoginUserDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit LoginUserDelegate(QObject* parent = nullptr);
    ~LoginUserDelegate() override;

    bool isCompact() const { return m_compact; }
    void setCompact(bool compact) { m_compact = compact; }
    // Added on the outer side of the first and last cells.
    int rowPadding() const { return m_padding; }
    void setRowPadding(int padding) { m_padding = padding; }
    // How much the selected account's avatar has grown (1 to 1.05).
    double selectedScale() const { return m_selectedScale; }
    void setSelectedScale(double scale) { m_selectedScale = scale; }

    // Where the account sits inside `cell`, the cell of row `row`.
    QRect itemRect(const QRect& cell, int row, Qt::LayoutDirection direction) const;
    // The name's and the last-login line's boxes inside the account's `item` rectangle.
    StripTextLines textLines(const QRect& item) const;
    // The width of the row's content: the accounts, their gaps and the padding on both sides.
    int contentWidth(int rows) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The avatar with its shadow or glow, as the avatar widget paints it, with
    // `_avatarMargin()` of room on every side for the shadow.
    QPixmap _avatar(const QModelIndex& index, int side, bool selected, qreal ratio) const;
    static int _avatarMargin();

    bool m_compact = false;
    int m_padding = 0;
    double m_selectedScale = 1.0;
    // One avatar widget off screen draws every row's avatar; each look is drawn once.
    mutable std::unique_ptr<QWidget> m_stage;
    mutable VarnekAvatar* m_stageAvatar = nullptr;
    mutable QHash<QString, QPixmap> m_avatars;
};

} // namespace varnek::login
