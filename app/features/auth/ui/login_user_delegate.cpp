#include "features/auth/ui/login_user_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <cmath>

#include "core/l10n/isolated_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/vk_theme_tokens.h"
#include "features/auth/ui/login_user_list_model.h"
#include "shared/widgets/varnek_avatar.h"

namespace varnek::login {

namespace {
// The avatar's top inset inside its cell.
constexpr int kAvatarTop = 4;
// The largest the selected avatar grows.
constexpr double kGrown = 1.05;
} // namespace

StripSizes stripSizes(bool compact)
{
    return compact ? StripSizes{110, 96, 12, 84} : StripSizes{180, 136, 16, 112};
}

LoginUserDelegate::LoginUserDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

LoginUserDelegate::~LoginUserDelegate() = default;

int LoginUserDelegate::_avatarMargin()
{
    // The glow's blur and its offset downwards, with a little to spare.
    return 24;
}

QRect LoginUserDelegate::itemRect(const QRect& cell, int row, Qt::LayoutDirection direction) const
{
    const StripSizes sizes = stripSizes(m_compact);
    const int leading = row == 0 ? m_padding : sizes.spacing / 2;
    const QRect logical(cell.left() + leading, cell.top(), sizes.itemWidth, sizes.height);
    // The view mirrors the cells of a right-to-left row; inside a cell the leading side is
    // the right one.
    return QStyle::visualRect(direction, cell, logical);
}

int LoginUserDelegate::contentWidth(int rows) const
{
    const StripSizes sizes = stripSizes(m_compact);
    return rows * sizes.itemWidth + std::max(0, rows - 1) * sizes.spacing + 2 * m_padding;
}

QSize LoginUserDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const StripSizes sizes = stripSizes(m_compact);
    const int rows = index.model() ? index.model()->rowCount() : 1;
    const int leading = index.row() == 0 ? m_padding : sizes.spacing / 2;
    const int trailing = index.row() == rows - 1 ? m_padding : sizes.spacing - sizes.spacing / 2;
    return QSize(leading + sizes.itemWidth + trailing, sizes.height);
}

QPixmap LoginUserDelegate::_avatar(const QModelIndex& index, int side, bool selected,
                                   qreal ratio) const
{
    const QString preset = index.data(LoginUserListModel::AvatarPresetRole).toString();
    const QString colour = index.data(LoginUserListModel::AvatarColorRole).toString();
    const bool effects = AppTheme::effectsEnabled();
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(preset, colour)
                            .arg(side)
                            .arg(selected)
                            .arg(ratio)
                            .arg(effects);
    const auto cached = m_avatars.constFind(key);
    if (cached != m_avatars.constEnd())
        return *cached;
    if (!m_stage) {
        m_stage = std::make_unique<QWidget>();
        m_stage->setAttribute(Qt::WA_TranslucentBackground);
        m_stageAvatar = new VarnekAvatar(m_stage.get());
    }
    const int margin = _avatarMargin();
    m_stageAvatar->setPreset(preset);
    m_stageAvatar->setColor(colour);
    m_stageAvatar->setDiameter(side);
    // Also puts on the shadow or the glow, as effects allow.
    m_stageAvatar->setSelected(selected ? AvatarSelected::yes : AvatarSelected::no);
    m_stageAvatar->move(margin, margin);
    m_stage->resize(side + 2 * margin, side + 2 * margin);
    QPixmap picture(m_stage->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    m_stage->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    m_avatars.insert(key, picture);
    return picture;
}

StripTextLines LoginUserDelegate::textLines(const QRect& item) const
{
    const StripSizes sizes = stripSizes(m_compact);
    StripTextLines lines;
    lines.namePixels = m_compact ? 12 : 15;
    lines.lastLoginPixels = 11;
    // Lines are as tall as their glyphs need, not as the font's own line height: the Arabic
    // fonts ask for half as much again as Latin ones, which would push the last line out of
    // the cell.
    const auto lineHeight = [](int pixels) { return std::ceil(pixels * 1.4); };
    const double nameTop = item.top() + kAvatarTop + sizes.avatar * kGrown + (m_compact ? 0 : 8);
    lines.name = QRectF(item.left(), nameTop, item.width(), lineHeight(lines.namePixels));
    lines.lastLogin = QRectF(item.left(), lines.name.bottom() + 1, item.width(),
                             lineHeight(lines.lastLoginPixels));
    return lines;
}

void LoginUserDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const StripSizes sizes = stripSizes(m_compact);
    const QRect item = itemRect(option.rect, index.row(), option.direction);
    const bool selected = index.data(LoginUserListModel::SelectedRole).toBool();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    if (option.state.testFlag(QStyle::State_HasFocus)) {
        // The keyboard's place in the row.
        painter->setPen(QPen(onBrandInk(0.35), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(item).adjusted(1.5, 0.75, -1.5, -0.75), 14, 14);
    }

    // The selected account grows to 1.05 over 200 ms, drawn as a larger avatar.
    const int side = static_cast<int>(
        std::lround(sizes.avatar * (selected ? m_selectedScale : 1.0)));
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap avatar = _avatar(index, side, selected, ratio);
    const int margin = _avatarMargin();
    painter->drawPixmap(item.left() + (item.width() - side) / 2 - margin,
                        item.top() + kAvatarTop - margin, avatar);

    const StripTextLines lines = textLines(item);
    QFont nameFont = option.font;
    nameFont.setPixelSize(lines.namePixels);
    nameFont.setWeight(selected ? QFont::Bold : QFont::Medium);
    painter->setFont(nameFont);
    painter->setPen(onBrandInk(selected ? 1.0 : 0.7));
    const QFontMetrics names(nameFont);
    const QString name = index.data(LoginUserListModel::NameRole).toString();
    painter->drawText(lines.name, Qt::AlignCenter,
                      isolatedText(names.elidedText(name, Qt::ElideRight, item.width() - 4)));

    const QVariant lastLogin = index.data(LoginUserListModel::LastLoginRole);
    if (!lastLogin.isNull()) {
        QFont small = option.font;
        small.setPixelSize(lines.lastLoginPixels);
        painter->setFont(small);
        painter->setPen(onBrandInk(selected ? 0.65 : 0.4));
        const QFontMetrics smalls(small);
        painter->drawText(
            lines.lastLogin, Qt::AlignCenter,
            smalls.elidedText(lastLogin.toString(), Qt::ElideRight, item.width() - 4));
    }
    painter->restore();
}

} // namespace varnek::login
