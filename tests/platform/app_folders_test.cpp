#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "platform/app_folders.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

TEST(AppFoldersTest, OverrideGivesThreeSeparateFoldersThatExist)
{
    testing::TempFolders folders;
    const QStringList paths{AppFolders::support(), AppFolders::documents(),
                            AppFolders::temporary()};
    for (const QString& path : paths) {
        EXPECT_TRUE(path.startsWith(folders.root())) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
        EXPECT_TRUE(QDir::isAbsolutePath(path));
    }
    EXPECT_EQ(QSet<QString>(paths.begin(), paths.end()).size(), 3);
}

TEST(AppFoldersTest, EndOfOverrideGoesBackToTheDesktopFolders)
{
    QString overridden;
    {
        testing::TempFolders folders;
        overridden = AppFolders::support();
    }
    EXPECT_NE(AppFolders::support(), overridden);
}

} // namespace
} // namespace varnek
