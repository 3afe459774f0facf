#include "features/employees/ui/employee_row_delegate.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/theme/app_theme.h"
#include "core/ui/material_icon.h"
#include "features/employees/ui/employee_list_model.h"
#include "shared/widgets/premium_chip.h"
#include "shared/widgets/vk_paint.h"

namespace varnek {

namespace {

const QString kAdmin = QStringLiteral("admin");

// Around the card: the list's side margin and half the gap between two cards.
constexpr int kSide = 16;
constexpr int kHalfGap = 5;
// Inside the card, leading, trailing and above/below.
constexpr int kPadLeading = 14;
constexpr int kPadTrailing = 8;
constexpr int kPadVertical = 12;
constexpr int kDisc = 44;
constexpr int kSpacing = 12;
constexpr int kButton = 30;
constexpr int kButtonGap = 4;
constexpr int kIcon = 20;

QString initialOf(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("?")
                          : name.left(name.at(0).isHighSurrogate() ? 2 : 1).toUpper();
}

QFont nameFont(const QFont& base) { return vkFont(base, 15, 700); }
QFont roleFont(const QFont& base) { return vkFont(base, 11.5, 700); }
QFont summaryFont(const QFont& base) { return vkFont(base, 11.5, 500); }
QFont chipFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    return font;
}

int nameLineHeight(const QFont& base)
{
    const int name = QFontMetrics(nameFont(base)).height() + 2;
    const int chip = static_cast<int>(std::ceil(QFontMetricsF(chipFont(base)).height())) + 10;
    return std::max(name, chip);
}

int roleLineHeight(const QFont& base)
{
    return std::max(15, QFontMetrics(roleFont(base)).height());
}

int advance(const QFont& font, const QString& text)
{
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

struct Chip
{
    QString label;
    ChipVariant variant;
};

int chipWidth(const QFont& base, const Chip& chip)
{
    return advance(chipFont(base), chip.label) + 20;
}

void paintChip(QPainter& painter, const QRect& box, const QFont& base, const Chip& chip)
{
    const ChipColours colours = chipColours(chip.variant);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.background);
    painter.drawRoundedRect(QRectF(box), 10, 10);
    painter.setFont(chipFont(base));
    painter.setPen(colours.text);
    painter.drawText(QRectF(box).adjusted(10, 5, -10, -5), Qt::AlignCenter, chip.label);
}

// Lays out pieces from the leading edge of a line: each piece gets its place in
// left-to-right terms, mirrored inside `line` when the layout runs right to left.
class LineCursor
{
public:
    LineCursor(const QRect& line, Qt::LayoutDirection direction)
        : m_line(line), m_direction(direction), m_x(line.left())
    {}
    QRect take(int width, int height)
    {
        const QRect logical(m_x, m_line.top() + (m_line.height() - height) / 2, width, height);
        m_x += width;
        return QStyle::visualRect(m_direction, m_line, logical);
    }
    void skip(int width) { m_x += width; }

private:
    QRect m_line;
    Qt::LayoutDirection m_direction;
    int m_x;
};

} // namespace

EmployeeRowDelegate::EmployeeRowDelegate(EmployeeRowKind kind, QObject* parent)
    : QStyledItemDelegate(parent), m_kind(kind)
{}

std::vector<EmployeeRowAction> EmployeeRowDelegate::buttonsOf(EmployeeRowKind kind)
{
    if (kind == EmployeeRowKind::current)
        return {EmployeeRowAction::edit, EmployeeRowAction::retire};
    return {EmployeeRowAction::restore, EmployeeRowAction::purge};
}

bool EmployeeRowDelegate::isEnabled(EmployeeRowAction action, const QModelIndex& index)
{
    switch (action) {
    case EmployeeRowAction::edit: return index.data(EmployeeListModel::CanEditRole).toBool();
    case EmployeeRowAction::retire: return index.data(EmployeeListModel::CanRetireRole).toBool();
    case EmployeeRowAction::open:
    case EmployeeRowAction::restore:
    case EmployeeRowAction::purge: break;
    }
    return index.isValid();
}

QRect EmployeeRowDelegate::cardRect(const QRect& itemRect)
{
    return itemRect.adjusted(kSide, kHalfGap, -kSide, -kHalfGap);
}

QRect EmployeeRowDelegate::buttonRect(const QRect& itemRect, Qt::LayoutDirection direction,
                                      EmployeeRowAction action) const
{
    const QRect card = cardRect(itemRect);
    const std::vector<EmployeeRowAction> buttons = buttonsOf(m_kind);
    const auto at = std::find(buttons.begin(), buttons.end(), action);
    if (at == buttons.end())
        return {};
    const int fromEnd = static_cast<int>(buttons.end() - at); // 1 for the trailing one
    const int right = card.right() + 1 - kPadTrailing;
    const int left = right - fromEnd * kButton - (fromEnd - 1) * kButtonGap;
    const QRect logical(left, card.top() + (card.height() - kButton) / 2, kButton, kButton);
    return QStyle::visualRect(direction, card, logical);
}

std::optional<EmployeeRowAction> EmployeeRowDelegate::actionAt(const QRect& itemRect,
                                                               Qt::LayoutDirection direction,
                                                               const QModelIndex& index,
                                                               QPoint pos) const
{
    for (const EmployeeRowAction action : buttonsOf(m_kind))
        if (buttonRect(itemRect, direction, action).contains(pos) && isEnabled(action, index))
            return action;
    // A disabled button lets the click through to the card, as the card is what opens.
    if (m_kind == EmployeeRowKind::current && cardRect(itemRect).contains(pos))
        return EmployeeRowAction::open;
    return std::nullopt;
}

const QIcon& EmployeeRowDelegate::_icon(QStringView name, const QColor& colour) const
{
    const QPair<QString, QRgb> key(name.toString(), colour.rgba());
    auto found = m_icons.find(key);
    if (found == m_icons.end())
        found = m_icons.insert(key, materialIcon(name, colour));
    return *found;
}

QSize EmployeeRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int texts = nameLineHeight(option.font) + 4 + roleLineHeight(option.font);
    const int height = 2 * kHalfGap + 2 * kPadVertical + std::max(kDisc, texts);
    return {std::max(option.rect.width(), 2 * kSide + kPadLeading + kDisc), height};
}

void EmployeeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const VkThemeTokens tokens = vk(option.widget);
    const Qt::LayoutDirection direction = option.direction;
    const bool retired = m_kind == EmployeeRowKind::retired;
    const QFont& base = option.font;
    const QString name = index.data(EmployeeListModel::UsernameRole).toString();
    const QString role = index.data(EmployeeListModel::RoleCodeRole).toString();
    const bool adminRow = role == kAdmin;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setLayoutDirection(direction);

    const QRect card = cardRect(option.rect);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    painter->setPen(QPen(focused ? tokens.brand : tokens.border, focused ? 2 : 1));
    painter->setBrush(tokens.surface);
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

    const QRect content = card.adjusted(kPadLeading, kPadVertical, -kPadTrailing, -kPadVertical);
    LineCursor row(content, direction);

    // The initial on its disc.
    const QRect disc = row.take(kDisc, kDisc);
    row.skip(kSpacing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(retired ? tokens.retired : adminRow ? tokens.brand : tokens.staffDisc);
    painter->drawEllipse(QRectF(disc));
    painter->setPen(tokens.onColour);
    painter->setFont(vkFont(base, 18, 800));
    painter->drawText(disc, Qt::AlignCenter, initialOf(name));

    // The buttons, and what is left between them and the disc for the texts.
    const std::vector<EmployeeRowAction> buttons = buttonsOf(m_kind);
    const QRect firstButton = buttonRect(option.rect, Qt::LeftToRight, buttons.front());
    const int textsWidth = std::max(0, firstButton.left() - kSpacing
                                           - (content.left() + kDisc + kSpacing));
    const int nameHeight = nameLineHeight(base);
    const int roleHeight = roleLineHeight(base);
    const int textsTop = content.top() + (content.height() - (nameHeight + 4 + roleHeight)) / 2;
    const int textsLeft = content.left() + kDisc + kSpacing;
    const QRect nameLine = QStyle::visualRect(direction, content,
                                              QRect(textsLeft, textsTop, textsWidth, nameHeight));
    const QRect roleLine = QStyle::visualRect(
        direction, content, QRect(textsLeft, textsTop + nameHeight + 4, textsWidth, roleHeight));

    // The name, cut to leave room for its chips.
    std::vector<Chip> chips;
    if (!retired) {
        if (index.data(EmployeeListModel::OwnRole).toBool())
            chips.push_back({currentLocalizations().employeesPageYou(), ChipVariant::success});
        if (!index.data(EmployeeListModel::ActiveRole).toBool())
            chips.push_back({currentLocalizations().employeesPageInactive(), ChipVariant::neutral});
    }
    int chipsWidth = 0;
    for (const Chip& chip : chips)
        chipsWidth += 6 + chipWidth(base, chip);
    QFont nameFace = nameFont(base);
    nameFace.setStrikeOut(retired);
    const QFontMetrics nameMetrics(nameFace);
    const int nameRoom = std::max(nameMetrics.horizontalAdvance(QStringLiteral("M…")),
                                  textsWidth - chipsWidth);
    const QString shown = nameMetrics.elidedText(name, Qt::ElideRight, nameRoom);
    LineCursor nameCursor(nameLine, direction);
    const QRect nameBox = nameCursor.take(std::min(nameRoom, advance(nameFace, shown) + 2),
                                          nameMetrics.height() + 2);
    painter->setFont(nameFace);
    painter->setPen(retired ? tokens.muted : tokens.ink);
    painter->drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeading, shown);
    const int chipHeight = static_cast<int>(std::ceil(QFontMetricsF(chipFont(base)).height())) + 10;
    for (const Chip& chip : chips) {
        nameCursor.skip(6);
        paintChip(*painter, nameCursor.take(chipWidth(base, chip), chipHeight), base, chip);
    }

    // The role icon and code, then for a current account the access summary.
    painter->setClipRect(roleLine);
    LineCursor roleCursor(roleLine, direction);
    const QColor roleColour = adminRow ? tokens.brand : tokens.muted;
    painter->drawPixmap(
        roleCursor.take(15, 15),
        materialIconPixmap(adminRow ? u"admin_panel_settings" : u"badge", 15, roleColour));
    roleCursor.skip(6);
    const QString code = role.toUpper();
    painter->setFont(roleFont(base));
    painter->setPen(roleColour);
    painter->drawText(roleCursor.take(advance(roleFont(base), code), roleHeight),
                      Qt::AlignVCenter | Qt::AlignLeading, code);
    if (!retired) {
        const QString summary = index.data(EmployeeListModel::AccessSummaryRole).toString();
        roleCursor.skip(6);
        const QString dot = QStringLiteral("•");
        painter->setPen(tokens.faint);
        painter->drawText(roleCursor.take(advance(roleFont(base), dot), roleHeight),
                          Qt::AlignCenter, dot);
        roleCursor.skip(6);
        painter->setFont(summaryFont(base));
        painter->setPen(tokens.muted);
        painter->drawText(roleCursor.take(advance(summaryFont(base), summary), roleHeight),
                          Qt::AlignVCenter | Qt::AlignLeading, summary);
    }
    painter->setClipping(false);

    // The buttons, with a soft disc under the one the pointer is on.
    QPoint pointer(-1, -1);
    if (option.state.testFlag(QStyle::State_MouseOver))
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            pointer = view->viewport()->mapFromGlobal(QCursor::pos());
    for (const EmployeeRowAction action : buttons) {
        const QRect box = buttonRect(option.rect, direction, action);
        const bool enabled = isEnabled(action, index);
        if (enabled && box.contains(pointer)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(withAlpha(tokens.ink, 0.08));
            painter->drawEllipse(QRectF(box));
        }
        QStringView glyph = u"delete_forever";
        QColor colour = tokens.danger;
        switch (action) {
        case EmployeeRowAction::edit:
            glyph = u"edit";
            colour = tokens.brand;
            break;
        case EmployeeRowAction::retire:
            if (!enabled)
                colour = tokens.faint;
            break;
        case EmployeeRowAction::restore:
            glyph = u"restore_from_trash";
            colour = tokens.success;
            break;
        case EmployeeRowAction::open:
        case EmployeeRowAction::purge: break;
        }
        const QRect iconBox(box.center() - QPoint(kIcon / 2 - 1, kIcon / 2 - 1),
                            QSize(kIcon, kIcon));
        _icon(glyph, colour)
            .paint(painter, iconBox, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    }
    painter->restore();
}

bool EmployeeRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                      const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const std::optional<EmployeeRowAction> action = actionAt(option.rect, option.direction, index,
                                                             mouse->position().toPoint());
    if (!action)
        return false;
    Q_EMIT actionRequested(*action, index);
    return true;
}

bool EmployeeRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || m_kind != EmployeeRowKind::retired)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip;
    if (buttonRect(option.rect, option.direction, EmployeeRowAction::restore).contains(event->pos()))
        tip = currentLocalizations().employeesTrashRestore();
    else if (buttonRect(option.rect, option.direction, EmployeeRowAction::purge)
                 .contains(event->pos()))
        tip = currentLocalizations().employeesTrashPurge();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

} // namespace varnek
