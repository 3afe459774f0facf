// The device identifier: its digest, its stability through the key store, and what an
// installation whose key store fails still gets (an identifier of its own, never a tag
// shared with every other such device).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <stdexcept>
#include <sys/stat.h>

#include "core/services/device_fingerprint_service.h"
#include "platform/app_folders.h"
#include "platform/secure_store.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {

struct DeviceFingerprintServiceTestPeer
{
    static QString json(const DeviceData& data)
    {
        return DeviceFingerprintService::_fingerprintJson(data);
    }
    static QString generate(const DeviceData& data)
    {
        return DeviceFingerprintService::_generateFingerprint(data);
    }
    static DeviceData collect()
    {
        return QCoro::waitFor(DeviceFingerprintService::_collectDeviceData());
    }
};

namespace {

using Peer = DeviceFingerprintServiceTestPeer;

const QRegularExpression kIdForm(
    QStringLiteral("^VNK-DEV-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}$"));
const QRegularExpression kTagForm(QStringLiteral("^[0-9A-F]{4}$"));

// A key store that counts what it is asked and can be told to fail.
class ProbeSecureStore final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        if (failing)
            co_return std::nullopt; // a store that cannot be read looks empty
        co_return co_await inner.read(key);
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        ++writes;
        if (failing)
            co_return false;
        co_return co_await inner.write(key, value);
    }
    QCoro::Task<bool> remove(QString key) override { co_return co_await inner.remove(key); }

    MemorySecureStore inner;
    bool failing = false;
    int reads = 0;
    int writes = 0;
};

class DeviceFingerprintServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DeviceFingerprintService::resetForTesting();
        DeviceFingerprintService::setSecureStore(&store);
        DeviceFingerprintService::setDeviceInformationReader([this] {
            if (!readerError.isEmpty())
                throw std::runtime_error(readerError.toStdString());
            return DeviceInformation{QStringLiteral("0123456789abcdef0123456789abcdef"),
                                     QStringLiteral("caisse-1")};
        });
    }
    void TearDown() override
    {
        DeviceFingerprintService::resetForTesting();
        DeviceFingerprintService::setSecureStore(nullptr);
        DeviceFingerprintService::setDeviceInformationReader({});
    }

    // What a new run of the program would see: nothing remembered in memory.
    static void restartProcess() { DeviceFingerprintService::resetForTesting(); }
    static QString deviceId() { return QCoro::waitFor(DeviceFingerprintService::getDeviceId()); }
    static QString shortTag() { return QCoro::waitFor(DeviceFingerprintService::getShortTag()); }
    std::optional<QString> stored()
    {
        return QCoro::waitFor(store.inner.read(DeviceFingerprintService::kStoreKey));
    }
    void putStored(const QString& value)
    {
        ASSERT_TRUE(QCoro::waitFor(store.inner.write(DeviceFingerprintService::kStoreKey, value)));
    }

    testing::TempFolders folders;
    ProbeSecureStore store;
    QString readerError;
};

TEST_F(DeviceFingerprintServiceTest, DigestOfTheSortedCompactJson)
{
    const DeviceData collected{
        {QStringLiteral("device_id"), QStringLiteral("0123456789abcdef0123456789abcdef")},
        {QStringLiteral("computer_name"), QStringLiteral("caisse-1")},
        {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("locale"), QStringLiteral("fr_MA")},
    };
    EXPECT_EQ(Peer::json(collected),
              QStringLiteral(
                  R"({"computer_name":"caisse-1","device_id":"0123456789abcdef0123456789abcdef",)"
                  R"("locale":"fr_MA","platform":"linux"})"));
    // The same bytes digested by an independent SHA-256 gave this.
    EXPECT_EQ(Peer::generate(collected), QStringLiteral("VNK-DEV-4DC9-A007-A260-AA51"));

    DeviceData reversed(collected.rbegin(), collected.rend());
    EXPECT_EQ(Peer::generate(reversed), Peer::generate(collected));
}

TEST_F(DeviceFingerprintServiceTest, JsonEscapesOnlyWhatJsonRequires)
{
    const struct
    {
        const char* label;
        QString value;
        QString json;
    } cases[] = {
        {"quote and backslash", QStringLiteral("a\"b\\c"), QStringLiteral(R"("a\"b\\c")")},
        {"named controls", QStringLiteral("\b\t\n\f\r"), QStringLiteral(R"("\b\t\n\f\r")")},
        {"other controls in lower-case hex", QString(QChar(0x01)) + QChar(0x1F),
         QStringLiteral(R"("\u0001\u001f")")},
        {"Arabic and accents stay themselves", QStringLiteral("حاسوب-é"),
         QStringLiteral("\"حاسوب-é\"")},
        {"a pair of surrogates stays", QStringLiteral("😀"), QStringLiteral("\"😀\"")},
        {"a lone surrogate is escaped", QString(QChar(0xD83D)), QStringLiteral(R"("\ud83d")")},
        {"slash is not escaped", QStringLiteral("a/b"), QStringLiteral(R"("a/b")")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Peer::json({{QStringLiteral("k"), c.value}}),
                  QStringLiteral("{\"k\":") + c.json + QLatin1Char('}'));
    }
}

TEST_F(DeviceFingerprintServiceTest, CollectedFactsOrFallback)
{
    const DeviceData facts = Peer::collect();
    QStringList keys;
    for (const auto& [key, value] : facts)
        keys << key;
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"computer_name", "device_id", "locale", "platform"}));

    readerError = QStringLiteral("machine-id unreadable");
    const DeviceData fallback = Peer::collect();
    QHash<QString, QString> values;
    for (const auto& [key, value] : fallback)
        values.insert(key, value);
    EXPECT_EQ(values.value(QStringLiteral("error")), readerError);
    EXPECT_EQ(values.value(QStringLiteral("platform")), QStringLiteral("linux"));
    EXPECT_FALSE(QUuid::fromString(values.value(QStringLiteral("fallback_uuid"))).isNull());
    EXPECT_FALSE(values.contains(QStringLiteral("device_id")));
}

TEST_F(DeviceFingerprintServiceTest, StableAcrossCallsRunsAndARemovedEntry)
{
    const QString id = deviceId();
    EXPECT_TRUE(kIdForm.match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(id.size(), 27);
    EXPECT_EQ(stored(), id);

    // Remembered: the key store is not asked again in this run.
    const int reads = store.reads;
    EXPECT_EQ(deviceId(), id);
    EXPECT_EQ(store.reads, reads);
    EXPECT_EQ(shortTag(), id.mid(8, 4));

    restartProcess();
    EXPECT_EQ(deviceId(), id);

    // The same machine facts give the same identifier again.
    ASSERT_TRUE(QCoro::waitFor(store.inner.remove(DeviceFingerprintService::kStoreKey)));
    restartProcess();
    EXPECT_EQ(deviceId(), id);
}

TEST_F(DeviceFingerprintServiceTest, UnreadableMachineFactsGiveANewIdentifierEachGeneration)
{
    readerError = QStringLiteral("no machine-id");
    const QString first = deviceId();
    EXPECT_TRUE(kIdForm.match(first).hasMatch());
    restartProcess();
    EXPECT_EQ(deviceId(), first); // kept by the store

    ASSERT_TRUE(QCoro::waitFor(store.inner.remove(DeviceFingerprintService::kStoreKey)));
    restartProcess();
    EXPECT_NE(deviceId(), first);
}

TEST_F(DeviceFingerprintServiceTest, StoredIdentifiersOfAnyFormAreKept)
{
    const struct
    {
        const char* stored;
        const char* tag;
    } cases[] = {
        {"VNK-DEV-3F9A-07C2-B1E4-5D80", "3F9A"},
        {"OLD-FORM-abc", "abc"},
        {"A-B", "LOC"},
        {"A-B--C", "LOC"},
        {"no dashes", "LOC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        restartProcess();
        putStored(QString::fromUtf8(c.stored));
        EXPECT_EQ(deviceId(), QString::fromUtf8(c.stored));
        EXPECT_EQ(shortTag(), QString::fromUtf8(c.tag));
    }
}

TEST_F(DeviceFingerprintServiceTest, FailingKeyStoreStillGivesEachInstallationItsOwnIdentifier)
{
    store.failing = true;
    const QString first = deviceId();
    EXPECT_TRUE(kIdForm.match(first).hasMatch()) << first.toStdString();
    const QString file =
        QDir(AppFolders::support()).filePath(DeviceFingerprintService::kFallbackFileName);
    ASSERT_TRUE(QFile::exists(file));
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    restartProcess();
    EXPECT_EQ(deviceId(), first); // the same installation keeps it
    EXPECT_EQ(shortTag(), first.mid(8, 4));

    // A second installation on the same machine (same facts, another support folder).
    QString second;
    {
        testing::TempFolders other;
        restartProcess();
        second = deviceId();
    }
    EXPECT_TRUE(kIdForm.match(second).hasMatch());
    EXPECT_NE(second, first);

    // Once the key store works again it takes over the identifier already in use.
    AppFolders::overrideRoot(folders.root());
    store.failing = false;
    restartProcess();
    EXPECT_EQ(deviceId(), first);
    EXPECT_EQ(stored(), first);
}

// Two callers that ask before the first answer is in (the boot's writer identity and a
// sale's number, say) share one computation: one process, one identifier, whatever state
// the key store and the machine are in.
TEST_F(DeviceFingerprintServiceTest, OverlappingFirstCallsShareOneIdentifier)
{
    const struct
    {
        const char* name;
        bool storeFails;
        const char* machineError; // empty: the machine facts are readable
    } cases[] = {
        {"working store", false, ""},
        {"working store, unreadable machine facts", false, "no machine-id"},
        {"failing store", true, ""},
        {"failing store, unreadable machine facts", true, "no machine-id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restartProcess();
        QDir(AppFolders::support()).remove(DeviceFingerprintService::kFallbackFileName);
        ASSERT_TRUE(QCoro::waitFor(store.inner.remove(DeviceFingerprintService::kStoreKey)));
        store.failing = c.storeFails;
        store.reads = 0;
        readerError = QString::fromUtf8(c.machineError);

        // Both start before either is awaited: QCoro tasks run until their first wait.
        auto both = []() -> QCoro::Task<QStringList> {
            auto first = DeviceFingerprintService::getDeviceId();
            auto second = DeviceFingerprintService::getDeviceId();
            const QString a = co_await std::move(first);
            const QString b = co_await std::move(second);
            co_return QStringList{a, b};
        };
        const QStringList ids = QCoro::waitFor(both());
        ASSERT_EQ(ids.size(), 2);
        EXPECT_TRUE(kIdForm.match(ids[0]).hasMatch()) << ids[0].toStdString();
        EXPECT_EQ(ids[1], ids[0]);
        EXPECT_EQ(store.reads, 1);
        EXPECT_EQ(deviceId(), ids[0]); // and every later call of the run
        restartProcess();
        EXPECT_EQ(deviceId(), ids[0]); // what was kept is what was handed out
    }
}

// A shared first call that fails fails for each caller, and the next call tries again.
TEST_F(DeviceFingerprintServiceTest, OverlappingFirstCallsShareAFailureAndAreRetried)
{
    store.failing = true;
    QFile blocker(folders.root() + QStringLiteral("/support"));
    QDir(folders.root() + QStringLiteral("/support")).removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto both = []() -> QCoro::Task<QStringList> {
        auto first = testing::captureFailure(DeviceFingerprintService::getDeviceId());
        auto second = testing::captureFailure(DeviceFingerprintService::getDeviceId());
        QStringList errors;
        for (auto* task : {&first, &second}) {
            const testing::Failure failure = co_await std::move(*task);
            try {
                if (failure.error)
                    std::rethrow_exception(failure.error);
                errors << QString();
            } catch (const std::exception& e) {
                errors << QString::fromUtf8(e.what());
            }
        }
        co_return errors;
    };
    const QStringList errors = QCoro::waitFor(both());
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("could not be kept"))) << errors[0].toStdString();
    EXPECT_EQ(errors[1], errors[0]);
    EXPECT_EQ(store.reads, 1);

    ASSERT_TRUE(blocker.remove());
    const QString id = deviceId();
    EXPECT_TRUE(kIdForm.match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(store.reads, 2);
}

TEST_F(DeviceFingerprintServiceTest, NowhereToKeepAnIdentifierFailsButTagsStayDistinct)
{
    store.failing = true;
    // The support folder cannot be made: a plain file stands where it should be.
    QFile blocker(folders.root() + QStringLiteral("/support"));
    QDir(folders.root() + QStringLiteral("/support")).removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString error = testing::errorOf(DeviceFingerprintService::getDeviceId());
    EXPECT_TRUE(error.contains(QStringLiteral("could not be kept"))) << error.toStdString();

    const QString tag = shortTag();
    EXPECT_TRUE(kTagForm.match(tag).hasMatch()) << tag.toStdString();
    EXPECT_NE(tag, DeviceFingerprintService::kNoTag);
    EXPECT_EQ(shortTag(), tag); // one tag for the whole run
}

} // namespace
} // namespace varnek
