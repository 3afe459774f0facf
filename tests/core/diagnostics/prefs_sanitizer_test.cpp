// The preferences repair on damaged and sound files: what counts as damaged, that a backup
// of the exact bytes is kept, that every readable value survives, and which files are
// looked at.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/diagnostics/prefs_sanitizer.h"
#include "platform/app_folders.h"
#include "platform/preferences.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QStringList backupsOf(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + QStringLiteral(".corrupt_*.bak")}, QDir::Files);
}

class PrefsSanitizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences prefs;
        ASSERT_TRUE(prefs.setString(QStringLiteral("locale"), QStringLiteral("ar")));
        ASSERT_TRUE(prefs.setBool(QStringLiteral("navRailCollapsed"), true));
        ASSERT_TRUE(prefs.flush());
        sound = readAll(file());
    }

    QString file() const { return AppFolders::support() + QStringLiteral("/preferences.json"); }
    PreferencesLocations locations() const { return {file(), QString()}; }

    testing::TempFolders folders;
    QByteArray sound; // a sound file holding two values, one entry per line
};

TEST_F(PrefsSanitizerTest, DamagedFilesAreHealedWithABackupAndEveryReadableValueKept)
{
    const int cut = int(sound.indexOf("\"navRailCollapsed\"")) + 10;
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString kept; // the locale still read after the repair, or empty
    };
    QByteArray invalidUtf8 = sound;
    invalidUtf8.insert(sound.indexOf("ar\"") + 2, "\xff\xfe");
    const Case cases[] = {
        {"zero bytes long", QByteArray(), QString()},
        {"4096 zero bytes", QByteArray(4096, '\0'), QString()},
        {"begins with a zero byte", QByteArray(1, '\0') + sound, QStringLiteral("ar")},
        {"invalid UTF-8 in one value", invalidUtf8, QString()},
        {"only spaces", QByteArray("   \n\t "), QString()},
        {"a JSON array", QByteArray("[1, 2]"), QString()},
        {"cut in the middle of the object", sound.left(cut), QStringLiteral("ar")},
        {"an entry of the wrong shape",
         QByteArray("{\"locale\": {\"t\": \"string\", \"v\": \"ar\"}, \"x\": 5}"),
         QStringLiteral("ar")},
    };
    for (const Case& tc : cases) {
        QDir(AppFolders::support()).removeRecursively();
        writeAll(file(), tc.bytes);
        EXPECT_FALSE(PreferencesSanitizer::damageOf(tc.bytes).isEmpty()) << tc.name;
        EXPECT_TRUE(PreferencesSanitizer::sanitizeOnBoot(locations())) << tc.name;

        const QStringList backups = backupsOf(file());
        ASSERT_EQ(backups.size(), 1) << tc.name;
        EXPECT_EQ(readAll(QFileInfo(file()).dir().filePath(backups.first())), tc.bytes) << tc.name;
        EXPECT_TRUE(PreferencesSanitizer::damageOf(readAll(file())).isEmpty())
            << tc.name << " is sound after";

        Preferences prefs;
        EXPECT_EQ(prefs.getString(QStringLiteral("locale")).value_or(QString()), tc.kept)
            << tc.name;
        // A second boot finds nothing to do.
        EXPECT_FALSE(PreferencesSanitizer::sanitizeOnBoot(locations())) << tc.name;
    }
}

TEST_F(PrefsSanitizerTest, SoundFilesAreLeftAloneAtBootAndRewrittenWithTheirValuesOnRequest)
{
    for (const QByteArray& bytes : {QByteArray("{}"), sound}) {
        QDir(AppFolders::support()).removeRecursively();
        writeAll(file(), bytes);
        EXPECT_FALSE(PreferencesSanitizer::sanitizeOnBoot(locations()));
        EXPECT_EQ(readAll(file()), bytes);
        EXPECT_TRUE(backupsOf(file()).isEmpty());

        PreferencesSanitizer::repairNow(locations());
        ASSERT_EQ(backupsOf(file()).size(), 1);
        Preferences prefs;
        EXPECT_EQ(prefs.keys().size(), bytes == sound ? 2 : 0) << "nothing readable is wiped";
    }
    Preferences prefs;
    EXPECT_EQ(prefs.getBool(QStringLiteral("navRailCollapsed")), true);
}

TEST_F(PrefsSanitizerTest, OlderFoldersAreCheckedOnlyWithAnOlderRootAndEachFileOnce)
{
    QTemporaryDir older;
    const QString root = older.path();
    for (const QString& folder : PreferencesSanitizer::olderFolders().mid(1))
        writeAll(root + QLatin1Char('/') + folder + QStringLiteral("/preferences.json"),
                 QByteArray());
    // The first older folder is the support folder itself, reached by another path.
    QDir().mkpath(root + QStringLiteral("/com.varnek.pos"));
    ASSERT_TRUE(
        QFile::link(AppFolders::support(), root + QStringLiteral("/com.varnek.pos/Varnek pos")));

    EXPECT_EQ(PreferencesSanitizer::findPreferencesFiles(locations()), QStringList{file()})
        << "no older root";
    const QStringList found = PreferencesSanitizer::findPreferencesFiles({file(), root});
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found.first(), file());
    EXPECT_TRUE(found.last().endsWith(QStringLiteral("com.example/pos_tarvel/preferences.json")));

    EXPECT_TRUE(PreferencesSanitizer::sanitizeOnBoot({file(), root}));
    for (const QString& path : found.mid(1)) {
        EXPECT_EQ(backupsOf(path).size(), 1) << path.toStdString();
        EXPECT_TRUE(PreferencesSanitizer::damageOf(readAll(path)).isEmpty());
    }
    EXPECT_EQ(readAll(file()), sound) << "the sound support file is untouched";
}

TEST_F(PrefsSanitizerTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    // Something that exists but does not read as a file, even with every right.
    const QString folderInstead = AppFolders::support() + QStringLiteral("/odd/preferences.json");
    ASSERT_TRUE(QDir().mkpath(folderInstead));
    EXPECT_FALSE(
        PreferencesSanitizer::inspectAndHeal(folderInstead, PreferencesSanitizer::ForceReset::Yes));
    EXPECT_TRUE(QFileInfo(folderInstead).isDir());
    EXPECT_TRUE(backupsOf(folderInstead).isEmpty());

    // A file without read rights (only meaningful when the test is not run with rights
    // that read any file).
    writeAll(file(), QByteArray(16, '\0'));
    ASSERT_TRUE(QFile::setPermissions(file(), QFileDevice::WriteOwner));
    if (!QFile(file()).open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(PreferencesSanitizer::sanitizeOnBoot(locations()));
        EXPECT_TRUE(backupsOf(file()).isEmpty());
    }
    QFile::setPermissions(file(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readAll(file()), QByteArray(16, '\0'));
}

TEST_F(PrefsSanitizerTest, DefaultLocationsFollowTheSupportFolder)
{
    // Tests move the support folder away from its standard place: no older root then.
    const PreferencesLocations here = PreferencesSanitizer::defaultLocations();
    EXPECT_EQ(here.supportFile, file());
    EXPECT_TRUE(here.olderRoot.isEmpty());
}

} // namespace
} // namespace varnek
