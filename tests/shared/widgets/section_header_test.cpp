#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/app_theme.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/section_header.h"

namespace varnek {
namespace {

double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The strongest contrast any pixel of `area` makes with the page: the ink of the text's
// solid strokes.
double inkContrast(const QImage& shot, const QRect& area, const QColor& page)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(shot.pixelColor(x, y), page));
    return best;
}

// Titles built while the app is light stay readable on the page after it turns dark, and
// the other way round: their colour follows the theme in force.
TEST(SectionHeaderTest, TitlesStayReadableOnThePageThroughASwitchOfBrightness)
{
    const QColor brand = QColor::fromRgba(VkThemeTokens::kDefaultLightBrand);
    AppTheme::applyTheme(*qApp, AppTheme::lightTheme(QStringLiteral("en"), brand));
    QWidget page;
    page.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&page);
    auto* header = new SectionHeader(QIcon(), QStringLiteral("Contracts"),
                                     QStringLiteral("Every contract of your staff"));
    auto* empty = new EmptyState(QIcon(), QStringLiteral("No contracts"),
                                 QStringLiteral("Add the first contract"));
    column->addWidget(header);
    column->addWidget(empty);
    page.resize(360, 360);
    page.show();

    const struct
    {
        const char* name;
        bool dark;
    } cases[] = {{"light", false}, {"dark", true}, {"light again", false}};
    for (const auto& c : cases) {
        const ThemeData theme = c.dark ? AppTheme::darkTheme(QStringLiteral("en"), brand)
                                       : AppTheme::lightTheme(QStringLiteral("en"), brand);
        AppTheme::applyTheme(*qApp, theme);
        QApplication::processEvents();
        const QImage shot = page.grab().toImage();
        const QColor background = page.palette().color(QPalette::Window);
        ASSERT_EQ(background.rgb(), theme.tokens.bg.rgb()) << c.name;
        for (QLabel* title : {header->titleLabel(), empty->titleLabel()}) {
            const QRect area(title->mapTo(&page, QPoint(0, 0)), title->size());
            EXPECT_GE(inkContrast(shot, area, background), 4.5)
                << c.name << " " << title->text().toStdString();
        }
    }
    qApp->setStyleSheet(QString());
}

} // namespace
} // namespace varnek
