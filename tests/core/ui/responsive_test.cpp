#include <gtest/gtest.h>

#include <QWidget>

#include "core/ui/responsive.h"

namespace varnek {
namespace {

TEST(ResponsiveTest, SevenHundredIsTheFirstDesktopWidth)
{
    const std::pair<double, DeviceType> cases[] = {{0, DeviceType::mobile},
                                                   {699.9, DeviceType::mobile},
                                                   {700, DeviceType::desktop},
                                                   {1920, DeviceType::desktop}};
    for (const auto& [width, type] : cases)
        EXPECT_EQ(Responsive::deviceTypeForWidth(width), type) << width;
}

TEST(ResponsiveTest, ReadsTheWindowWidthNotTheWidgets)
{
    QWidget window;
    window.resize(699, 400);
    auto* child = new QWidget(&window);
    child->resize(1000, 10);
    EXPECT_TRUE(Responsive::isMobile(child));
    EXPECT_FALSE(Responsive::isDesktop(child));
    window.resize(700, 400);
    EXPECT_TRUE(Responsive::isDesktop(child));
    EXPECT_FALSE(Responsive::isMobile(child));
}

} // namespace
} // namespace varnek
