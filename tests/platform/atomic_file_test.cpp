#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/atomic_file.h"

namespace varnek {
namespace {

void touch(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What a write cut short left behind goes at the next start, in subfolders too; the files
// themselves and anything merely named alike stay.
TEST(AtomicFileTest, LeftoversOfInterruptedWritesAreRemovedAndNothingElse)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(writeFileAtomically(root + "/preferences.json", "{}", FileAccess::Shared));
    const QStringList leftovers{root + "/preferences.json.tmp-3k9x0a",
                                root + "/secure_store.json.tmp-zzzzzzzzzzzzz",
                                root + "/images/p12.png.tmp-a1"};
    const QStringList kept{root + "/preferences.json", root + "/notes.tmp-draft.txt",
                           root + "/report.tmp-", root + "/images/p12.png",
                           root + "/backup.TMP-ABC"};
    for (const QString& path : leftovers + kept)
        if (!QFileInfo::exists(path))
            touch(path);

    EXPECT_EQ(removeInterruptedWrites(root), int(leftovers.size()));
    for (const QString& path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(removeInterruptedWrites(root + "/missing"), 0);
}

} // namespace
} // namespace varnek
