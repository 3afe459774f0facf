// Preferences and the secrets file written by two writers at once (two processes, or two
// objects over one file): nothing one of them wrote may be lost by the other's write.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>

#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "support/self_child.h"
#include "support/wait.h"

namespace varnek {
namespace {

using testing::SelfChild;

const char* const kFileVariable = "VARNEK_SHARED_FILE";
const char* const kKindVariable = "VARNEK_SHARED_KIND";
const char* const kPrefixVariable = "VARNEK_SHARED_PREFIX";
const char* const kGoVariable = "VARNEK_SHARED_GO";
constexpr int kKeysPerWriter = 200;

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// One writer: makes its store object over the file (so it holds the file's state from
// before the other one wrote anything), waits for the parent's signal and writes its keys.
TEST(SharedStoreFilesChildMode, Write)
{
    const QString file = testing::childValue(kFileVariable);
    if (file.isEmpty())
        GTEST_SKIP() << "only runs inside a child started by a SharedStoreFiles test";
    const QString prefix = testing::childValue(kPrefixVariable);
    const QString go = testing::childValue(kGoVariable);

    std::function<bool(const QString&)> write;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<FileSecureStore> secrets;
    if (testing::childValue(kKindVariable) == QLatin1String("preferences")) {
        prefs = std::make_unique<Preferences>(file);
        // Each key on its own write, so that the two processes' writes interleave.
        write = [&](const QString& key) { return prefs->setString(key, key) && prefs->flush(); };
    } else {
        secrets = std::make_unique<FileSecureStore>(file);
        write = [&](const QString& key) { return QCoro::waitFor(secrets->write(key, key)); };
    }
    say("ready");
    ASSERT_TRUE(testing::waitUntil([&] { return QFile::exists(go); }, 60000));
    for (int i = 0; i < kKeysPerWriter; ++i)
        ASSERT_TRUE(write(prefix + QString::number(i))) << i;
    say("written");
}

QStringList expectedKeys()
{
    QStringList keys;
    for (const char* prefix : {"first-", "second-"})
        for (int i = 0; i < kKeysPerWriter; ++i)
            keys.append(QLatin1String(prefix) + QString::number(i));
    keys.sort();
    return keys;
}

struct KindCase
{
    const char* kind;
    const char* fileName;
    // Every key the file holds, each checked to hold its own name as value.
    std::function<QStringList(const QString& file)> keysHoldingTheirName;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.kind; }

class SharedStoreFilesTest : public ::testing::TestWithParam<KindCase>
{
protected:
    QString file() const { return m_dir.filePath(QLatin1String(GetParam().fileName)); }
    QTemporaryDir m_dir;
};

TEST_P(SharedStoreFilesTest, TwoProcessesWritingAtOnceKeepEveryKey)
{
    const QString go = m_dir.filePath(QStringLiteral("go"));
    std::vector<std::unique_ptr<SelfChild>> writers;
    for (const char* prefix : {"first-", "second-"})
        writers.push_back(std::make_unique<SelfChild>(
            QStringLiteral("SharedStoreFilesChildMode.Write"),
            std::map<QString, QString>{{kFileVariable, file()},
                                       {kKindVariable, QLatin1String(GetParam().kind)},
                                       {kPrefixVariable, QLatin1String(prefix)},
                                       {kGoVariable, go}}));
    for (const auto& writer : writers)
        ASSERT_TRUE(writer->waitForOutput("ready")) << writer->output().constData();
    QFile(go).open(QIODevice::WriteOnly);

    for (const auto& writer : writers) {
        ASSERT_TRUE(writer->waitForEnd(120000)) << writer->output().constData();
        EXPECT_EQ(writer->exitCode(), 0) << writer->output().constData();
    }
    const QStringList kept = GetParam().keysHoldingTheirName(file());
    QStringList lost;
    for (const QString& key : expectedKeys())
        if (!kept.contains(key))
            lost.append(key);
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << expectedKeys().size()
                                << " keys lost, among them: "
                                << lost.mid(0, 10).join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(kept.size(), expectedKeys().size());
    EXPECT_FALSE(QFile::exists(file() + QStringLiteral(".lock"))) << "the lock was left behind";
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedStoreFilesTest,
                         ::testing::Values(KindCase{"preferences", "preferences.json",
                                                    [](const QString& file) {
                                                        const Preferences prefs(file);
                                                        QStringList keys;
                                                        for (const QString& key : prefs.keys())
                                                            if (prefs.getString(key) == key)
                                                                keys.append(key);
                                                        return keys;
                                                    }},
                                           KindCase{"secrets", "secure_store.json",
                                                    [](const QString& file) {
                                                        FileSecureStore store(file);
                                                        QStringList keys;
                                                        for (const QString& key : expectedKeys())
                                                            if (QCoro::waitFor(store.read(key))
                                                                == key)
                                                                keys.append(key);
                                                        return keys;
                                                    }}),
                         [](const auto& p) { return std::string(p.param.kind); });

// --- two objects over one file in one process ----------------------------------------------

// Every write replaces the file by a new one, so a file that kept its inode was not written.
ino_t inodeOf(const QString& path)
{
    struct stat info
    {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_ino;
}

TEST(SharedPreferencesTest, EachObjectWritesIntoWhatTheOtherLeftAndSeesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    Preferences a(path);
    Preferences b(path);
    QSignalSpy changedInA(&a, &Preferences::changed);

    ASSERT_TRUE(a.setString(QStringLiteral("till"), QStringLiteral("Caisse 1")) && a.flush());
    ASSERT_TRUE(b.setInt(QStringLiteral("copies"), 2) && b.flush());
    ASSERT_TRUE(b.setBool(QStringLiteral("drawer"), true) && b.flush());
    // b removes what a wrote; a's next write must not bring it back.
    ASSERT_TRUE(b.remove(QStringLiteral("till")) && b.flush());
    ASSERT_TRUE(a.setString(QStringLiteral("theme"), QStringLiteral("dark")) && a.flush());

    const Preferences reloaded(path);
    EXPECT_EQ(reloaded.keys(), (QStringList{"copies", "drawer", "theme"}));
    EXPECT_EQ(reloaded.getInt(QStringLiteral("copies")), 2);

    // a's view was refreshed by its own write, and a told its listeners what moved: its
    // own change at once, b's when its write found them.
    EXPECT_EQ(a.keys(), reloaded.keys());
    EXPECT_EQ(a.getBool(QStringLiteral("drawer")), true);
    QStringList signalled;
    for (const QList<QVariant>& args : std::as_const(changedInA))
        signalled.append(args.at(0).toString());
    EXPECT_EQ(signalled, (QStringList{"till", "theme", "copies", "drawer", "till"}));
}

TEST(SharedPreferencesTest, SettingWhatTheFileAlreadyHoldsRefreshesTheViewWithoutWriting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    Preferences a(path);
    Preferences b(path);
    ASSERT_TRUE(b.setString(QStringLiteral("till"), QStringLiteral("Caisse 2")) && b.flush());
    const ino_t written = inodeOf(path);

    QSignalSpy changedInA(&a, &Preferences::changed);
    ASSERT_TRUE(a.setString(QStringLiteral("till"), QStringLiteral("Caisse 2")) && a.flush());
    EXPECT_EQ(a.getString(QStringLiteral("till")), QStringLiteral("Caisse 2"));
    EXPECT_EQ(changedInA.size(), 1) << "a saw the value change from nothing";
    EXPECT_EQ(inodeOf(path), written) << "the file was written again";
}

TEST(SharedSecretsTest, TwoStoreObjectsOverOneFileKeepEachOthersSecrets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secure_store.json"));
    FileSecureStore a(path);
    FileSecureStore b(path);
    // Started together: each object has its own worker, so their writes overlap.
    std::vector<QCoro::Task<bool>> writes;
    for (int i = 0; i < 50; ++i) {
        writes.push_back(a.write(QStringLiteral("a%1").arg(i), QStringLiteral("A")));
        writes.push_back(b.write(QStringLiteral("b%1").arg(i), QStringLiteral("B")));
    }
    for (auto& write : writes)
        ASSERT_TRUE(QCoro::waitFor(std::move(write)));
    ASSERT_TRUE(QCoro::waitFor(b.remove(QStringLiteral("a7"))));

    FileSecureStore reader(path);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(QCoro::waitFor(reader.read(QStringLiteral("a%1").arg(i))),
                  i == 7 ? std::nullopt : std::optional(QStringLiteral("A")))
            << i;
        EXPECT_EQ(QCoro::waitFor(reader.read(QStringLiteral("b%1").arg(i))), QStringLiteral("B"))
            << i;
    }
}

} // namespace
} // namespace varnek
