#include "features/employees/ui/employee_form_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/theme/app_theme.h"
#include "core/ui/material_icon.h"
#include "features/employees/domain/employee_texts.h"
#include "shared/widgets/brand_gradient.h"
#include "shared/widgets/vk_paint.h"

namespace varnek {

QStringView iconForGroup(PageGroup group)
{
    switch (group) {
    case PageGroup::sales: return u"shopping_cart";
    case PageGroup::inventory: return u"inventory_2";
    case PageGroup::finance: return u"bar_chart";
    case PageGroup::restaurant: return u"restaurant";
    case PageGroup::delivery: return u"local_shipping";
    case PageGroup::system: return u"settings";
    }
    return u"grid_view";
}

// ---- ToggleSwitch ----

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VkThemeTokens tokens = vk(this);
    const QRectF track = QRectF(rect()).adjusted(1, 2, -1, -2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? tokens.brand : tokens.borderStrong);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double knob = track.height() - 4;
    // The knob sits at the reading end when on: the right, or the left in Arabic.
    const bool atEnd = isChecked() != (layoutDirection() == Qt::RightToLeft);
    const double x = atEnd ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(tokens.onColour);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

// ---- ChipFlowLayout ----

ChipFlowLayout::ChipFlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ChipFlowLayout::~ChipFlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ChipFlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* ChipFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize ChipFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void ChipFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ChipFlowLayout::arrange(const QRect& rect, bool apply) const
{
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        const QSize hint = item->sizeHint();
        if (x > 0 && x + hint.width() > rect.width()) {
            x = 0;
            y += rowHeight + m_gap;
            rowHeight = 0;
        }
        if (apply) {
            const int left = rtl ? rect.right() + 1 - x - hint.width() : rect.x() + x;
            item->setGeometry(QRect(QPoint(left, y), hint));
        }
        x += hint.width() + m_gap;
        rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight - rect.y();
}

// ---- FormSectionHeader ----

FormSectionHeader::FormSectionHeader(QStringView icon, const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 4);
    row->setSpacing(8);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(materialIconPixmap(icon, 18, vk(parent ? parent : this).brand));
    m_title = new QLabel(title, this);
    m_title->setFont(vkFont(font(), 12.5, 800));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, vk(parent ? parent : this).ink2);
    m_title->setPalette(palette);
    row->addWidget(iconLabel);
    row->addWidget(m_title, 1);
}

// ---- LoginModeSegment / LoginModeToggle ----

LoginModeSegment::LoginModeSegment(const QString& label, QStringView icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon.toString())
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LoginModeSegment::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QSize LoginModeSegment::sizeHint() const
{
    const QFontMetrics metrics(vkFont(font(), 13, 700));
    return {metrics.horizontalAdvance(text()) + 52, 40};
}

void LoginModeSegment::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VkThemeTokens tokens = vk(this);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (m_selected) {
        QPainterPath pill;
        pill.addRoundedRect(box, 10, 10);
        painter.fillPath(pill, brandGradient(box));
    }
    const QColor ink = m_selected ? tokens.onColour : tokens.ink2;
    const QFont labelFont = vkFont(font(), 13, 700);
    const int textWidth = QFontMetrics(labelFont).horizontalAdvance(text());
    const int total = 18 + 8 + textWidth;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double start = box.center().x() - total / 2.0;
    const QRectF iconBox(rtl ? start + textWidth + 8 : start, box.center().y() - 9, 18, 18);
    const QRectF textBox(rtl ? start : start + 26, box.top(), textWidth + 1, box.height());
    painter.drawPixmap(iconBox.topLeft(), materialIconPixmap(m_icon, 18, ink, devicePixelRatioF()));
    painter.setFont(labelFont);
    painter.setPen(ink);
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
}

LoginModeToggle::LoginModeToggle(const QString& mode, std::function<void(QString)> onChanged,
                                 QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    m_pin = new LoginModeSegment(currentLocalizations().employeesFormPinMode(), u"pin", this);
    m_password = new LoginModeSegment(currentLocalizations().employeesFormPasswordMode(), u"key",
                                      this);
    m_pin->setObjectName(QStringLiteral("pinSegment"));
    m_password->setObjectName(QStringLiteral("passwordSegment"));
    row->addWidget(m_pin, 1);
    row->addWidget(m_password, 1);
    connect(m_pin, &QAbstractButton::clicked, this,
            [onChanged]() { onChanged(QStringLiteral("pin")); });
    connect(m_password, &QAbstractButton::clicked, this,
            [onChanged]() { onChanged(QStringLiteral("password")); });
    setMode(mode);
}

void LoginModeToggle::setMode(const QString& mode)
{
    m_pin->setSelected(mode == QStringLiteral("pin"));
    m_password->setSelected(mode == QStringLiteral("password"));
}

void LoginModeToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VkThemeTokens tokens = vk(this);
    painter.setPen(QPen(tokens.border, 1));
    painter.setBrush(tokens.surface2);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- PageChip / PagesPicker ----

PageChip::PageChip(const PageDef& page, const QString& languageCode, bool selected, QWidget* parent)
    : QAbstractButton(parent), m_key(page.key), m_icon(iconForGroup(page.group).toString()),
      m_selected(selected)
{
    setText(page.label(localizationsForCode(languageCode)));
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("pageChip_") + page.key);
}

void PageChip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize PageChip::sizeHint() const
{
    const QFontMetrics metrics(vkFont(font(), 12.5, 600));
    return {metrics.horizontalAdvance(text()) + 12 + 16 + 6 + 12, 34};
}

void PageChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VkThemeTokens tokens = vk(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath pill;
    pill.addRoundedRect(box, 10, 10);
    if (m_selected) {
        painter.fillPath(pill, brandGradient(box));
    } else {
        painter.fillPath(pill, tokens.surface2);
        painter.setPen(QPen(tokens.border, 1));
        painter.drawPath(pill);
    }
    const QColor ink = m_selected ? tokens.onColour : tokens.ink2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconBox(rtl ? box.right() - 12 - 16 : box.left() + 12, box.center().y() - 8, 16,
                         16);
    painter.drawPixmap(iconBox.topLeft(), materialIconPixmap(m_icon, 16, ink, devicePixelRatioF()));
    painter.setFont(vkFont(font(), 12.5, 600));
    painter.setPen(ink);
    const QRectF textBox = rtl ? QRectF(box.left() + 12, box.top(), box.width() - 46, box.height())
                               : QRectF(box.left() + 34, box.top(), box.width() - 46, box.height());
    painter.drawText(textBox, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
}

PagesPicker::PagesPicker(const QStringList& selected, std::function<void(QString)> onToggle,
                         QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QString lang = currentLanguageCode();
    for (const auto& [group, pages] : PermissionCatalog::byGroup()) {
        if (pages.isEmpty())
            continue;
        auto* heading = new QWidget(this);
        auto* headingRow = new QHBoxLayout(heading);
        headingRow->setContentsMargins(0, 6, 0, 0);
        headingRow->setSpacing(6);
        auto* icon = new QLabel(heading);
        icon->setPixmap(
            materialIconPixmap(iconForGroup(group), 16, vk(parent ? parent : this).muted));
        auto* label = new QLabel(EmployeeTexts::pageGroupLabel(group, lang), heading);
        label->setFont(vkFont(font(), 12, 700));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, vk(parent ? parent : this).muted);
        label->setPalette(palette);
        headingRow->addWidget(icon);
        headingRow->addWidget(label, 1);
        column->addWidget(heading);

        auto* chips = new QWidget(this);
        auto* flow = new ChipFlowLayout(chips);
        for (const PageDef& page : pages) {
            auto* chip = new PageChip(page, lang, selected.contains(page.key), chips);
            flow->addWidget(chip);
            m_chips.append(chip);
            const QString key = page.key;
            connect(chip, &QAbstractButton::clicked, this, [onToggle, key]() { onToggle(key); });
        }
        column->addWidget(chips);
    }
}

void PagesPicker::setSelected(const QStringList& selected)
{
    for (PageChip* chip : m_chips)
        chip->setSelected(selected.contains(chip->key()));
}

} // namespace varnek
