// What a first start leaves in the support folder is its owner's alone, whatever the umask
// and whether secrets go to the desktop's keychain or to the file beside the store.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <qcoro/qcorotask.h>

#include <sys/stat.h>

#include "core/database/app_database.h"
#include "core/database/schema_creation.h"
#include "platform/app_folders.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "platform/single_instance.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

mode_t modeOf(const QString& path)
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// Every file below `folder` whose mode lets anyone but its owner in, with its mode.
QStringList filesOpenToOthers(const QString& folder)
{
    QStringList open;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (modeOf(path) != 0600)
            open.append(QDir(folder).relativeFilePath(path) + QLatin1Char(' ')
                        + QString::number(modeOf(path), 8));
    }
    return open;
}

class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

class ScopedBusAddress
{
public:
    explicit ScopedBusAddress(const QByteArray& address)
        : m_had(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")),
          m_previous(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
    ~ScopedBusAddress()
    {
        if (m_had)
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_previous);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ScopedBusAddress(const ScopedBusAddress&) = delete;
    ScopedBusAddress& operator=(const ScopedBusAddress&) = delete;

private:
    bool m_had;
    QByteArray m_previous;
};

enum class Secrets { keychain, fileBesideTheStore };

struct FirstStartCase
{
    const char* name;
    Secrets secrets;
};

void PrintTo(const FirstStartCase& c, std::ostream* os) { *os << c.name; }

class PrivateFilesTest : public ::testing::TestWithParam<FirstStartCase>
{
protected:
    testing::TempFolders m_folders;
    // Nothing narrowed by chance: a file made with the process's mode would be 0666.
    ScopedUmask m_umask{0};
};

TEST_P(PrivateFilesTest, AFirstStartLeavesOnlyOwnerOnlyFiles)
{
    const QString support = AppFolders::support();
    SingleInstance instance(support);
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::primary);

    std::unique_ptr<SecureStore> secrets;
    if (GetParam().secrets == Secrets::keychain) {
        // Stands in for the desktop's keychain: nothing of it lands in the folder.
        secrets = std::make_unique<MemorySecureStore>();
    } else {
        ScopedBusAddress noBus("unix:path=" + QFile::encodeName(m_folders.root()) + "/no-bus");
        secrets = SecureStore::createDefault();
        ASSERT_NE(dynamic_cast<FileSecureStore*>(secrets.get()), nullptr);
    }
    ASSERT_TRUE(QCoro::waitFor(secrets->write(QStringLiteral("device"), QStringLiteral("id"))));

    AppDatabase db(AppDatabase::defaultFileName, storeSchemaHooks());
    QCoro::waitFor(db.opened());
    QCoro::waitFor(db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS scratch (x INTEGER)")));

    Preferences prefs;
    ASSERT_TRUE(prefs.setString(QStringLiteral("locale"), QStringLiteral("fr")));
    ASSERT_TRUE(prefs.flush());

    QStringList expected{AppDatabase::defaultFileName,
                         AppDatabase::defaultFileName + QStringLiteral("-wal"),
                         QStringLiteral("preferences.json"), QStringLiteral("instance.lock")};
    if (GetParam().secrets == Secrets::fileBesideTheStore)
        expected.append(QStringLiteral("secure_store.json"));
    for (const QString& name : std::as_const(expected))
        EXPECT_TRUE(QFile::exists(support + QLatin1Char('/') + name)) << name.toStdString();

    EXPECT_EQ(modeOf(support), 0700u);
    EXPECT_EQ(filesOpenToOthers(support), QStringList());
    QCoro::waitFor(db.close());
    EXPECT_EQ(filesOpenToOthers(support), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Cases, PrivateFilesTest,
                         ::testing::Values(FirstStartCase{"keychain", Secrets::keychain},
                                           FirstStartCase{"fileBesideTheStore",
                                                          Secrets::fileBesideTheStore}),
                         [](const auto& p) { return std::string(p.param.name); });

// A folder an older version made with the umask's mode, and a store file in it, are
// narrowed at the next start.
TEST(PrivateFoldersTest, AnOlderOpenFolderAndStoreAreNarrowedAtStart)
{
    testing::TempFolders folders;
    const QString support = folders.root() + QStringLiteral("/support");
    ASSERT_TRUE(QDir().mkpath(support));
    ::chmod(QFile::encodeName(support).constData(), 0755);
    const QString store = support + QLatin1Char('/') + AppDatabase::defaultFileName;
    {
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ::chmod(QFile::encodeName(store).constData(), 0644);

    EXPECT_EQ(AppFolders::support(), support);
    EXPECT_EQ(modeOf(support), 0700u);
    AppDatabase db(AppDatabase::defaultFileName, storeSchemaHooks());
    QCoro::waitFor(db.opened());
    EXPECT_EQ(filesOpenToOthers(support), QStringList());
    QCoro::waitFor(db.close());
}

} // namespace
} // namespace varnek
