#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include "core/theme/app_theme.h"
#include "core/theme/vk_theme_tokens.h"
#include "shared/widgets/icon_tab_bar.h"

namespace varnek {
namespace {

// The columns of `shot` within `row` that hold pure red (the icon) and those that hold any
// other ink darker than the page (the label), as [first, last] ranges.
struct Extents
{
    int iconFirst = INT_MAX, iconLast = -1, textFirst = INT_MAX, textLast = -1;
};

Extents extentsIn(const QImage& shot, const QRect& row, const QColor& page)
{
    Extents e;
    for (int x = row.left(); x <= row.right(); ++x) {
        for (int y = row.top() + 4; y <= row.bottom() - 6; ++y) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                e.iconFirst = std::min(e.iconFirst, x);
                e.iconLast = std::max(e.iconLast, x);
            } else if (qAbs(c.lightness() - page.lightness()) > 60) {
                e.textFirst = std::min(e.textFirst, x);
                e.textLast = std::max(e.textLast, x);
            }
        }
    }
    return e;
}

// Under the app's style sheet the icon stands just before its label in the reading
// direction, clear of it, the two centred together in a wide tab.
TEST(IconTabBarTest, TheIconSitsBesideTheLabelInEitherDirection)
{
    const QColor brand = QColor::fromRgba(VkThemeTokens::kDefaultLightBrand);
    const ThemeData theme = AppTheme::lightTheme(QStringLiteral("en"), brand);
    AppTheme::applyTheme(*qApp, theme);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        IconTabBar bar;
        bar.setLayoutDirection(direction);
        bar.setExpanding(true);
        bar.addTab(QIcon(red), QStringLiteral("Payroll"));
        bar.addTab(QIcon(red), QStringLiteral("Advances"));
        bar.resize(600, bar.sizeHint().height());
        bar.show();
        QApplication::processEvents();
        const QImage shot = bar.grab().toImage();
        for (int i = 0; i < bar.count(); ++i) {
            const QRect tab = bar.tabRect(i);
            const Extents e = extentsIn(shot, tab, theme.tokens.bg);
            ASSERT_GE(e.iconLast, 0);
            ASSERT_GE(e.textLast, 0);
            const int gap = direction == Qt::LeftToRight ? e.textFirst - e.iconLast
                                                         : e.iconFirst - e.textLast;
            EXPECT_GE(gap, 4) << "tab " << i << " icon " << e.iconFirst << ".." << e.iconLast
                              << " text " << e.textFirst << ".." << e.textLast;
            EXPECT_LE(gap, 16) << "tab " << i;
            // Centred together: as much room before the pair as after it.
            const int before = std::min(e.iconFirst, e.textFirst) - tab.left();
            const int after = tab.right() - std::max(e.iconLast, e.textLast);
            EXPECT_LE(qAbs(before - after), 6) << "tab " << i;
        }
    }
    qApp->setStyleSheet(QString());
}

} // namespace
} // namespace varnek
