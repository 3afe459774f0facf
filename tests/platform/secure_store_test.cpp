#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/app_folders.h"
#include "platform/secure_store.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/temp_folders.h"

#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace varnek {
namespace {

std::optional<QString> readNow(SecureStore& store, const QString& key)
{
    return QCoro::waitFor(store.read(key));
}

bool writeNow(SecureStore& store, const QString& key, const QString& value)
{
    return QCoro::waitFor(store.write(key, value));
}

bool removeNow(SecureStore& store, const QString& key) { return QCoro::waitFor(store.remove(key)); }

mode_t permissionsOf(const QString& path)
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 07777;
    return info.st_mode & 0777;
}

using testing::readBytes;
using testing::writeBytes;

// Sets an environment variable for the life of a scope.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_hadValue(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_hadValue)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    bool m_hadValue;
    QByteArray m_previous;
};

// --- what every store promises ---------------------------------------------------------------

struct StoreKind
{
    const char* name;
    std::function<std::unique_ptr<SecureStore>()> make;
};

void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }

class SecureStoreContractTest : public ::testing::TestWithParam<StoreKind>
{
protected:
    testing::TempFolders m_folders;
    std::unique_ptr<SecureStore> m_store = GetParam().make();
};

TEST_P(SecureStoreContractTest, WriteReadOverwriteRemove)
{
    SecureStore& store = *m_store;
    const QString key = QStringLiteral("supabase_refresh_token");
    EXPECT_EQ(readNow(store, key), std::nullopt);

    ASSERT_TRUE(writeNow(store, key, QStringLiteral("first")));
    EXPECT_EQ(readNow(store, key), QStringLiteral("first"));
    ASSERT_TRUE(writeNow(store, key, QStringLiteral("كلمة سر 🔑")));
    EXPECT_EQ(readNow(store, key), QStringLiteral("كلمة سر 🔑"));

    EXPECT_TRUE(removeNow(store, key));
    EXPECT_EQ(readNow(store, key), std::nullopt);
    EXPECT_TRUE(removeNow(store, key)) << "removing what is not there is not a failure";
}

TEST_P(SecureStoreContractTest, KeysAreSeparateAndEmptyIsNotMissing)
{
    SecureStore& store = *m_store;
    ASSERT_TRUE(writeNow(store, QStringLiteral("a"), QString()));
    ASSERT_TRUE(writeNow(store, QStringLiteral("مفتاح"), QStringLiteral("2")));
    EXPECT_EQ(readNow(store, QStringLiteral("a")), QString());
    EXPECT_EQ(readNow(store, QStringLiteral("مفتاح")), QStringLiteral("2"));

    ASSERT_TRUE(removeNow(store, QStringLiteral("a")));
    EXPECT_EQ(readNow(store, QStringLiteral("مفتاح")), QStringLiteral("2"));
}

// Operations asked for at once neither lose one another nor land out of order.
TEST_P(SecureStoreContractTest, OperationsStartedTogetherAllLandInOrder)
{
    SecureStore& store = *m_store;
    std::vector<QCoro::Task<bool>> pending;
    for (int i = 0; i < 20; ++i) {
        pending.push_back(store.write(QStringLiteral("key%1").arg(i), QString::number(i)));
        pending.push_back(store.write(QStringLiteral("pin"), QString::number(i)));
    }
    pending.push_back(store.remove(QStringLiteral("key0")));
    for (QCoro::Task<bool>& task : pending)
        EXPECT_TRUE(QCoro::waitFor(task));

    EXPECT_EQ(readNow(store, QStringLiteral("pin")), QStringLiteral("19"));
    EXPECT_EQ(readNow(store, QStringLiteral("key0")), std::nullopt);
    for (int i = 1; i < 20; ++i)
        EXPECT_EQ(readNow(store, QStringLiteral("key%1").arg(i)), QString::number(i)) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Stores, SecureStoreContractTest,
    ::testing::Values(StoreKind{"memory", [] { return std::make_unique<MemorySecureStore>(); }},
                      StoreKind{"file",
                                [] {
                                    return std::make_unique<FileSecureStore>(
                                        AppFolders::support()
                                        + QStringLiteral("/secure_store.json"));
                                }}),
    [](const auto& p) { return std::string(p.param.name); });

// --- the file store --------------------------------------------------------------------------

class FileSecureStoreTest : public ::testing::Test
{
protected:
    QString folder() const { return AppFolders::support(); }
    QString path() const { return folder() + QStringLiteral("/secure_store.json"); }
    QStringList damagedCopies() const
    {
        return QDir(folder()).entryList({QStringLiteral("secure_store.json.damaged-*")},
                                        QDir::Files);
    }

    testing::TempFolders m_folders;
};

TEST_F(FileSecureStoreTest, FileIsOwnerOnlyWhateverTheUmask)
{
    const QString fresh = m_folders.root() + QStringLiteral("/new/secrets");
    const mode_t previousMask = ::umask(0);
    FileSecureStore inFreshFolder(fresh + QStringLiteral("/secure_store.json"));
    FileSecureStore inSupportFolder(path());
    const bool stored = writeNow(inFreshFolder, QStringLiteral("k"), QStringLiteral("v"))
                        && writeNow(inSupportFolder, QStringLiteral("k"), QStringLiteral("v"));
    ::umask(previousMask);
    ASSERT_TRUE(stored);

    EXPECT_EQ(permissionsOf(fresh + QStringLiteral("/secure_store.json")), 0600u);
    EXPECT_EQ(permissionsOf(fresh), 0700u);
    EXPECT_EQ(permissionsOf(path()), 0600u);
    EXPECT_EQ(permissionsOf(folder()), 0700u);
}

TEST_F(FileSecureStoreTest, ValuesOutliveTheStoreObject)
{
    ASSERT_TRUE(writeNow(*std::make_unique<FileSecureStore>(path()), QStringLiteral("pin"),
                         QStringLiteral("4321")));
    FileSecureStore later(path());
    EXPECT_EQ(readNow(later, QStringLiteral("pin")), QStringLiteral("4321"));
    ASSERT_TRUE(removeNow(later, QStringLiteral("pin")));
    EXPECT_EQ(readNow(*std::make_unique<FileSecureStore>(path()), QStringLiteral("pin")),
              std::nullopt);
}

TEST_F(FileSecureStoreTest, LoosenedFileIsTightenedAndStillRead)
{
    FileSecureStore store(path());
    ASSERT_TRUE(writeNow(store, QStringLiteral("pin"), QStringLiteral("4321")));
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);

    EXPECT_EQ(readNow(store, QStringLiteral("pin")), QStringLiteral("4321"));
    EXPECT_EQ(permissionsOf(path()), 0600u);
    EXPECT_EQ(permissionsOf(folder()), 0700u);
}

struct DamagedSecrets
{
    const char* name;
    QByteArray bytes;
};

void PrintTo(const DamagedSecrets& c, std::ostream* os) { *os << c.name; }

class FileSecureStoreDamagedTest : public FileSecureStoreTest,
                                   public ::testing::WithParamInterface<DamagedSecrets>
{};

TEST_P(FileSecureStoreDamagedTest, ReadsAsEmptyAndIsKeptBeforeBeingReplaced)
{
    writeBytes(path(), GetParam().bytes);
    FileSecureStore store(path());
    EXPECT_EQ(readNow(store, QStringLiteral("pin")), std::nullopt);
    EXPECT_EQ(readBytes(path()), GetParam().bytes) << "reading must not touch the file";

    ASSERT_TRUE(writeNow(store, QStringLiteral("other"), QStringLiteral("v")));
    const QStringList copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1);
    const QString copy = folder() + QLatin1Char('/') + copies.first();
    EXPECT_EQ(readBytes(copy), GetParam().bytes);
    EXPECT_EQ(permissionsOf(copy), 0600u) << "the copy holds secrets too";
    EXPECT_EQ(readNow(store, QStringLiteral("other")), QStringLiteral("v"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileSecureStoreDamagedTest,
    ::testing::Values(DamagedSecrets{"garbage", QByteArrayLiteral("\x00\xffpin")},
                      DamagedSecrets{"cutShort", QByteArray(R"({"pin": "43)")},
                      DamagedSecrets{"listAtTheTop", QByteArray(R"(["pin", "4321"])")},
                      DamagedSecrets{"valueNotText", QByteArray(R"({"pin": 4321})")}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FileSecureStoreTest, WriteBelowARegularFileFails)
{
    writeBytes(folder() + QStringLiteral("/not-a-folder"), "x");
    FileSecureStore store(folder() + QStringLiteral("/not-a-folder/secure_store.json"));
    EXPECT_FALSE(writeNow(store, QStringLiteral("pin"), QStringLiteral("4321")));
    EXPECT_EQ(readNow(store, QStringLiteral("pin")), std::nullopt);
}

TEST_F(FileSecureStoreTest, DiskFullMidWriteKeepsTheOldFileWhole)
{
    FileSecureStore store(path());
    ASSERT_TRUE(writeNow(store, QStringLiteral("pin"), QStringLiteral("4321")));
    const QByteArray before = readBytes(path());
    {
        testing::FileSizeLimit limit(rlim_t(before.size()) + 64);
        EXPECT_FALSE(
            writeNow(store, QStringLiteral("certificate"), QString(8192, QLatin1Char('c'))));
    }
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files),
              QStringList{QStringLiteral("secure_store.json")});
    EXPECT_EQ(readNow(store, QStringLiteral("certificate")), std::nullopt);
}

// --- logging ---------------------------------------------------------------------------------

// Collects every log line, from any thread, while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_current = this;
        m_previousHandler = qInstallMessageHandler(&LogCapture::handle);
        QLoggingCategory::setFilterRules(QStringLiteral("varnek.*=true"));
    }
    ~LogCapture()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previousHandler);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        QMutexLocker lock(&s_current->m_mutex);
        s_current->m_lines.append(message);
    }

    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

TEST_F(FileSecureStoreTest, LogsNameKeysButNeverValues)
{
    const QString secret = QStringLiteral("s3cr3t-value");
    LogCapture log;
    {
        writeBytes(path(), "damaged " + secret.toUtf8());
        FileSecureStore store(path());
        ASSERT_TRUE(writeNow(store, QStringLiteral("pin"), secret));
        EXPECT_EQ(readNow(store, QStringLiteral("pin")), secret);

        writeBytes(folder() + QStringLiteral("/not-a-folder"), "x");
        FileSecureStore failing(folder() + QStringLiteral("/not-a-folder/secure_store.json"));
        EXPECT_FALSE(writeNow(failing, QStringLiteral("pin"), secret));
    }
    const QStringList lines = log.lines();
    ASSERT_FALSE(lines.isEmpty()) << "the damaged file and the failed write should be logged";
    EXPECT_TRUE(lines.filter(QStringLiteral("pin")).size() > 0) << "a failure names its key";
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

// --- choosing the store ----------------------------------------------------------------------

// One session bus of our own for the whole test process, with nothing on it that a test
// did not put there. It is never stopped: GLib, which libsecret talks through, ends the
// process with SIGTERM when its session bus goes away. The daemon ends with the process.
// Empty when no bus could be started.
QString privateSessionBus()
{
    static const QString address = [] {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        QTemporaryDir dir;
        if (daemon.isEmpty() || !dir.isValid())
            return QString();
        const QString config = dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        // An abstract socket leaves no file behind.
        file.write(
            QStringLiteral(
                R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:abstract=varnek-tests-%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                .arg(QCoreApplication::applicationPid())
                .toUtf8());
        file.close();
        auto* process = new QProcess; // lives as long as the test process
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process->start(daemon, {QStringLiteral("--config-file=") + config,
                                QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!process->waitForReadyRead(10000))
            return QString();
        return QString::fromUtf8(process->readLine()).trimmed();
    }();
    return address;
}

// Owns "org.freedesktop.secrets" on a bus without serving it.
class StandInSecretService
{
public:
    explicit StandInSecretService(const QString& address)
        : m_connection(QDBusConnection::connectToBus(address, s_name))
    {
        m_registered = m_connection.isConnected()
                       && m_connection.registerService(QStringLiteral("org.freedesktop.secrets"));
    }
    ~StandInSecretService() { QDBusConnection::disconnectFromBus(s_name); }
    StandInSecretService(const StandInSecretService&) = delete;
    StandInSecretService& operator=(const StandInSecretService&) = delete;

    bool isRegistered() const { return m_registered; }

private:
    static inline const QString s_name = QStringLiteral("stand-in-secret-service");
    QDBusConnection m_connection;
    bool m_registered = false;
};

class CreateDefaultTest : public ::testing::Test
{
protected:
    testing::TempFolders m_folders;
};

TEST_F(CreateDefaultTest, UnreachableSessionBusGivesTheFileStoreInTheSupportFolder)
{
    ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS",
                          "unix:path=" + QFile::encodeName(m_folders.root()) + "/no-bus-here");
    const std::unique_ptr<SecureStore> store = SecureStore::createDefault();
    const auto* file = dynamic_cast<FileSecureStore*>(store.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->filePath(), AppFolders::support() + QStringLiteral("/secure_store.json"));
    ASSERT_TRUE(writeNow(*store, QStringLiteral("pin"), QStringLiteral("1")));
    EXPECT_TRUE(QFile::exists(AppFolders::support() + QStringLiteral("/secure_store.json")));
}

TEST_F(CreateDefaultTest, ChoosesTheKeychainOnlyWhenASecretServiceIsOnTheBus)
{
    const QString bus = privateSessionBus();
    if (bus.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";
    ScopedEnvironment useBus("DBUS_SESSION_BUS_ADDRESS", bus.toUtf8());

    EXPECT_NE(dynamic_cast<FileSecureStore*>(SecureStore::createDefault().get()), nullptr);

    StandInSecretService standIn(bus);
    ASSERT_TRUE(standIn.isRegistered());
    EXPECT_NE(dynamic_cast<KeychainSecureStore*>(SecureStore::createDefault().get()), nullptr);
}

// The stand-in owns the Secret Service name but answers every call with an error, as a
// broken or locked-down keychain would.
TEST(KeychainSecureStoreTest, FailingServiceIsReportedAndLogsNoValue)
{
    const QString bus = privateSessionBus();
    if (bus.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";
    ScopedEnvironment useBus("DBUS_SESSION_BUS_ADDRESS", bus.toUtf8());
    StandInSecretService standIn(bus);
    ASSERT_TRUE(standIn.isRegistered());

    const QString secret = QStringLiteral("s3cr3t-value");
    LogCapture log;
    KeychainSecureStore store;
    EXPECT_FALSE(writeNow(store, QStringLiteral("pin"), secret));
    EXPECT_EQ(readNow(store, QStringLiteral("pin")), std::nullopt);
    EXPECT_FALSE(removeNow(store, QStringLiteral("pin")));

    const QStringList lines = log.lines();
    EXPECT_EQ(lines.filter(QStringLiteral("pin")).size(), 3) << lines.join('\n').toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

} // namespace
} // namespace varnek
