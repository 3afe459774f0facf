#include <QFile>
#include <QFontDatabase>

#include <gtest/gtest.h>

namespace varnek {
namespace {

// Every font the program carries is in its resources and is a font Qt can load; a file
// that is missing or unreadable would silently fall back to whatever the machine has.
TEST(FontsResourceTest, EveryCarriedFontLoadsWithItsFamily)
{
    const struct
    {
        const char* file;
        const char* family;
    } fonts[] = {
        {":/fonts/NotoSans-Regular.ttf", "Noto Sans"},
        {":/fonts/NotoSans-Bold.ttf", "Noto Sans"},
        {":/fonts/NotoSansArabic-Regular.ttf", "Noto Sans Arabic"},
        {":/fonts/NotoSansArabic-Bold.ttf", "Noto Sans Arabic"},
        {":/fonts/Inter-Regular.otf", "Inter"},
        {":/fonts/Inter-Medium.otf", "Inter"},
        {":/fonts/Inter-SemiBold.otf", "Inter"},
        {":/fonts/Inter-Bold.otf", "Inter"},
        {":/fonts/Inter-ExtraBold.otf", "Inter"},
        {":/fonts/Inter-Black.otf", "Inter"},
        {":/fonts/Cairo-Regular.woff", "Cairo"},
        {":/fonts/Cairo-Bold.woff", "Cairo"},
        {":/fonts/MaterialIcons-Regular.ttf", "Material Icons"},
    };
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.file);
        ASSERT_TRUE(QFile::exists(QString::fromLatin1(font.file)));
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(font.file));
        ASSERT_GE(id, 0);
        EXPECT_TRUE(
            QFontDatabase::applicationFontFamilies(id).contains(QString::fromLatin1(font.family)))
            << QFontDatabase::applicationFontFamilies(id).join(u',').toStdString();
    }
}

} // namespace
} // namespace varnek
