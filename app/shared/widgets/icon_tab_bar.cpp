#include "shared/widgets/icon_tab_bar.h"

#include <QPaintEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

#include "core/theme/app_theme.h"

namespace varnek {

IconTabBar::IconTabBar(QWidget* parent) : QTabBar(parent) {}

QRect IconTabBar::labelRect(int index) const
{
    const QRect tab = tabRect(index);
    if (tabIcon(index).isNull())
        return tab;
    // The label moves by half the icon's room, towards the end of the line.
    const int shift = (iconSize().width() + kGap) / 2;
    return tab.translated(layoutDirection() == Qt::RightToLeft ? -shift : shift, 0);
}

QRect IconTabBar::iconRect(int index) const
{
    if (tabIcon(index).isNull())
        return {};
    const QFontMetrics metrics(AppTheme::tabLabelFont(font(), index == currentIndex()));
    const int textWidth = metrics.horizontalAdvance(tabText(index));
    const QRect label = labelRect(index);
    const QSize size = iconSize();
    const int centre = label.center().x();
    const int x = layoutDirection() == Qt::RightToLeft
                      ? centre + (textWidth + 1) / 2 + kGap
                      : centre - textWidth / 2 - kGap - size.width();
    return QRect(QPoint(x, label.center().y() - size.height() / 2 + 1), size);
}

void IconTabBar::paintEvent(QPaintEvent* event)
{
    QStylePainter painter(this);
    if (drawBase()) {
        QStyleOptionTabBarBase base;
        base.initFrom(this);
        base.shape = shape();
        base.documentMode = documentMode();
        base.rect = rect();
        base.tabBarRect = rect();
        if (currentIndex() >= 0)
            base.selectedTabRect = tabRect(currentIndex());
        painter.drawPrimitive(QStyle::PE_FrameTabBarBase, base);
    }
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        if (!option.rect.intersects(event->rect()))
            continue;
        const QIcon icon = option.icon;
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        // The style centres the label in what the tab has left beside its start-side
        // button (and puts 4 px of its own before it): a button as wide as the icon and the
        // gap moves the label by half of that, as labelRect() says.
        QStyleOptionTab label = option;
        if (!icon.isNull())
            label.leftButtonSize = QSize(iconSize().width() + kGap - 4, iconSize().height());
        painter.drawControl(QStyle::CE_TabBarTabLabel, label);
        if (!icon.isNull()) {
            const QIcon::Mode mode = isTabEnabled(i) ? QIcon::Normal : QIcon::Disabled;
            icon.paint(&painter, iconRect(i), Qt::AlignCenter, mode);
        }
    }
}

} // namespace varnek
