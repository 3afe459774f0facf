#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/services/update_service.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "support/loopback_http_server.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

using testing::CannedReply;
using testing::LoopbackHttpServer;
using testing::ReceivedRequest;

const QString kDevice = QStringLiteral("VNK-DEV-3F9A-07C2-B1E4-5D80");

QByteArray payload(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + i / 97) & 0xff);
    return bytes;
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class FakeUpdateUi final : public UpdateUi
{
public:
    bool context = true;
    UpdateDialogChoice answer = UpdateDialogChoice::dismissed;
    QList<UpdateInfo> shown;
    int progressShown = 0;
    int progressClosed = 0;
    QStringList failures;

    bool hasContext() override { return context; }
    QCoro::Task<UpdateDialogChoice> showUpdateDialog(UpdateInfo info) override
    {
        shown.append(info);
        co_return answer;
    }
    void showProgress(UpdateService*) override { ++progressShown; }
    void closeProgress() override { ++progressClosed; }
    void showFailure(QString message) override { failures.append(message); }
};

class UpdateServiceTest : public ::testing::Test
{
protected:
    UpdateServiceTest() : prefs(QDir(folders.root()).filePath(QStringLiteral("prefs.json")))
    {
        QDir().mkpath(docs());
    }

    QString docs() const { return QDir(folders.root()).filePath(QStringLiteral("docs")); }

    UpdateService& service(QString appVersion = QStringLiteral("3.4.0"), bool allowHttp = true)
    {
        if (!m_service) {
            UpdateServiceOptions options;
            options.api.vendorBaseUrl = server.url();
            options.api.appVersion = appVersion;
            options.api.deviceId = []() -> QCoro::Task<QString> { co_return kDevice; };
            options.preferences = &prefs;
            options.secureStore = &secrets;
            options.documentsFolder = docs();
            options.openFile = [this](const QString& path) {
                opened.append(path);
                return true;
            };
            options.logError = [this](QString kind, QString source, QString error, QString) {
                logged.append(kind + QLatin1Char('|') + source + QLatin1Char('|') + error);
            };
            options.allowHttpDownloadsForTests = allowHttp;
            m_service = std::make_unique<UpdateService>(options, &ui);
        }
        return *m_service;
    }

    // The server's first matching route wins, so one route answers with the latest reply.
    void answerCheck(QJsonObject reply)
    {
        const bool first = !m_checkReply.has_value();
        m_checkReply = std::move(reply);
        if (first) {
            server.on("GET", "/api/v1/app/check-update", [this](const ReceivedRequest&) {
                return CannedReply::json(
                    200, QJsonDocument(*m_checkReply).toJson(QJsonDocument::Compact));
            });
        }
    }

    static QJsonObject offer(const QString& version, QJsonObject extra = {})
    {
        QJsonObject data{
            {QStringLiteral("latest_version"), version},
            {QStringLiteral("download_url"), QStringLiteral("https://dl.example/varnek.deb")},
            {QStringLiteral("version_id"), 41}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            data.insert(it.key(), it.value());
        return {{QStringLiteral("has_update"), true}, {QStringLiteral("data"), data}};
    }

    UpdateCheckResult check(bool silent = true)
    {
        return QCoro::waitFor(service().checkForUpdate(silent));
    }

    // An update whose installer the loopback server serves at /files/varnek.deb.
    UpdateInfo served(const QByteArray& bytes, QString version = QStringLiteral("3.5.0"))
    {
        UpdateInfo info;
        info.versionId = 41;
        info.version = std::move(version);
        info.downloadUrl = server.url(QStringLiteral("/files/varnek.deb")).toString();
        info.fileSize = bytes.size();
        info.sha256 = sha256Hex(bytes);
        return info;
    }

    void serveFile(const QByteArray& bytes, bool honourRange = true)
    {
        server.on("GET", "/files/varnek.deb", [bytes, honourRange](const ReceivedRequest& request) {
            const QByteArray range = request.header("Range");
            if (honourRange && range.startsWith("bytes=")) {
                const qint64 from = range.mid(6, range.size() - 7).toLongLong();
                if (from >= bytes.size())
                    return CannedReply::text(416, "");
                CannedReply reply = CannedReply::text(206, bytes.mid(from),
                                                      "application/octet-stream");
                reply.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + "-"
                                                           + QByteArray::number(bytes.size() - 1)
                                                           + "/"
                                                           + QByteArray::number(bytes.size())});
                return reply;
            }
            return CannedReply::text(200, bytes, "application/octet-stream");
        });
    }

    QList<ReceivedRequest> requestsTo(const QByteArray& path) const
    {
        QList<ReceivedRequest> matching;
        for (const ReceivedRequest& request : server.requests()) {
            if (request.path() == path)
                matching.append(request);
        }
        return matching;
    }

    testing::TempFolders folders;
    LoopbackHttpServer server;
    Preferences prefs;
    MemorySecureStore secrets;
    FakeUpdateUi ui;
    QStringList opened;
    QStringList logged;
    std::unique_ptr<UpdateService> m_service;
    std::optional<QJsonObject> m_checkReply;
};

// ---- Pure steps -----------------------------------------------------------------------

TEST(UpdateServicePureTest, ComparesVersionsNumerically)
{
    const struct
    {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"3.10.0", "3.9.9", 1},   {"3.4", "3.4.0", 0},
        {"3.4.0+12", "3.4.0", 0}, {"3.4.0", "3.4.1", -1},
        {" 3.5.0 ", "3.4.9", 1},  {"3.5.0-beta2", "3.5.0", 0},
        {"v3", "0.9", 1},         {"", "0", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            UpdateService::_compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
            c.expected)
            << c.a << " vs " << c.b;
}

TEST(UpdateServicePureTest, ResolvesTheInstallerExtensionFromItsUrl)
{
    const struct
    {
        const char* url;
        const char* extension;
    } cases[] = {
        {"https://h/download?id=7", "exe"},
        {"https://h/Setup.MSI#top", "msi"},
        {"https://h/pkg.tar.gz", "exe"},
        {"https://h/app.AppImage", "appimage"},
        {"https://h.example/files/", "exe"},
        {"https://h/v.deb?x=a.b", "deb"},
        {".deb", "exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateService::_resolveExtension(QString::fromLatin1(c.url)),
                  QString::fromLatin1(c.extension))
            << c.url;
}

TEST(UpdateServicePureTest, AcceptsOnlyPlainDottedVersionsAsFileNames)
{
    for (const char* good : {"3.5.0", "10", "3.5.0.1"})
        EXPECT_TRUE(UpdateService::isSafeVersion(QString::fromLatin1(good))) << good;
    for (const char* bad :
         {"../3.5.0", "3.5.0/../../x", "3.5.0+12", "", "3..5", "3.5.", "3.5.0 ", "٣.٥"})
        EXPECT_FALSE(UpdateService::isSafeVersion(QString::fromUtf8(bad))) << bad;
}

TEST(UpdateServicePureTest, ChecksExecutableAndArchiveStructure)
{
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("a.exe"));
    writeFile(exe, "MZ" + QByteArray(500 * 1024, 'x'));
    EXPECT_FALSE(UpdateService::_isValidExe(exe)); // under 1 MiB
    writeFile(exe, "MZ" + QByteArray(2 * 1024 * 1024, 'x'));
    EXPECT_TRUE(UpdateService::_isValidExe(exe));
    writeFile(exe, "ZM" + QByteArray(2 * 1024 * 1024, 'x'));
    EXPECT_FALSE(UpdateService::_isValidExe(exe));

    const QString apk = dir.filePath(QStringLiteral("a.apk"));
    writeFile(apk, QByteArray(100, 'x') + QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')
                       + QByteArray(300, 'c'));
    EXPECT_TRUE(UpdateService::_isValidApkZip(apk));
    writeFile(apk, QByteArray(100, 'x') + QByteArray("PK\x05\x06", 4) + QByteArray(10, '\0'));
    EXPECT_FALSE(UpdateService::_isValidApkZip(apk)); // the record would reach past the end
    writeFile(apk, QByteArray(10, 'x'));
    EXPECT_FALSE(UpdateService::_isValidApkZip(apk));
    EXPECT_FALSE(UpdateService::_isValidExe(dir.filePath(QStringLiteral("missing"))));
}

TEST(UpdateServicePureTest, ReadsTheCheckReplyInEitherShape)
{
    const QJsonObject nested = QJsonDocument::fromJson(
                                   R"({"has_update":true,"is_critical":false,"version_id":9,
        "data":{"version":"3.6.0","update_url":"https://u/x.exe","download_url":"","update_required":true,
        "is_critical":true,"changelog":"all","changelog_fr":"fr notes","file_size":"2048",
        "sha256":"ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789"}})")
                                   .object();
    const UpdateInfo info = UpdateInfo::fromJson(nested);
    EXPECT_EQ(info.version, QStringLiteral("3.6.0"));
    EXPECT_EQ(info.downloadUrl, QStringLiteral("https://u/x.exe"));
    EXPECT_EQ(info.versionId, 9);
    EXPECT_TRUE(info.isMandatory);
    EXPECT_TRUE(info.isCritical);
    EXPECT_EQ(info.fileSize, 2048);
    EXPECT_EQ(info.sha256,
              QStringLiteral("abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789"));
    EXPECT_EQ(info.changelogFor(QStringLiteral("fr")), QStringLiteral("fr notes"));
    EXPECT_EQ(info.changelogFor(QStringLiteral("ar")), QStringLiteral("all"));

    const QJsonObject flat = QJsonDocument::fromJson(R"({"has_update":true,"is_mandatory":"true",
        "latest_version":3.7,"download_url":"https://u/y.msi","version_id":"12","file_size":"big",
        "changelog_en":"","changelog_ar":"ملاحظات"})")
                                 .object();
    const UpdateInfo second = UpdateInfo::fromJson(flat);
    EXPECT_EQ(second.version, QStringLiteral("3.7"));
    EXPECT_FALSE(second.isMandatory); // only the boolean true counts
    EXPECT_EQ(second.versionId, 0);   // only an integer counts
    EXPECT_FALSE(second.fileSize.has_value());
    EXPECT_TRUE(second.sha256.isEmpty());
    EXPECT_EQ(second.changelogFor(QStringLiteral("en")), QStringLiteral("ملاحظات"));
}

// ---- Checks ---------------------------------------------------------------------------

TEST_F(UpdateServiceTest, OffersOnlyANewerUsableVersion)
{
    const struct
    {
        const char* running;
        QJsonObject reply;
        UpdateCheckResult expected;
        const char* what;
    } cases[] = {
        {"3.4.0", offer(QStringLiteral("3.5.0")), UpdateCheckResult::dialogShown, "newer"},
        {"3.9.9", offer(QStringLiteral("3.10.0")), UpdateCheckResult::dialogShown,
         "newer by a two-digit piece"},
        {"3.4.0", offer(QStringLiteral("3.3.9")), UpdateCheckResult::upToDate, "older"},
        {"3.4.0+7", offer(QStringLiteral("3.4.0")), UpdateCheckResult::upToDate,
         "equal but for the build"},
        {"3.4.0", offer(QStringLiteral("../3.5.0")), UpdateCheckResult::upToDate,
         "a path in the version"},
        {"3.4.0", offer(QStringLiteral("3.5.0"), {{QStringLiteral("download_url"), QString()}}),
         UpdateCheckResult::upToDate, "no url"},
        {"3.4.0", QJsonObject{{QStringLiteral("has_update"), false}}, UpdateCheckResult::upToDate,
         "nothing offered"},
        {"3.4.0", QJsonObject{{QStringLiteral("has_update"), QStringLiteral("true")}},
         UpdateCheckResult::upToDate, "flag as text"},
    };
    for (const auto& c : cases) {
        m_service.reset();
        ui.shown.clear();
        answerCheck(c.reply);
        const UpdateCheckResult result = QCoro::waitFor(
            service(QString::fromLatin1(c.running)).checkForUpdate(true));
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(ui.shown.size(), c.expected == UpdateCheckResult::dialogShown ? 1 : 0) << c.what;
    }
}

TEST_F(UpdateServiceTest, SendsTheVendorHeadersAndQuery)
{
    answerCheck(QJsonObject{{QStringLiteral("has_update"), false}});
    FixedClock clock(QDateTime::fromMSecsSinceEpoch(1'765'000'000'123));
    ScopedClock scoped(clock);
    EXPECT_EQ(check(), UpdateCheckResult::upToDate);
    const ReceivedRequest request = server.requests().value(0);
    EXPECT_EQ(request.path(), "/api/v1/app/check-update");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("X-App-Version"), "3.4.0");
    EXPECT_EQ(request.header("X-Bundle-Id"), "com.varnek.app");
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("current_version"), QStringLiteral("3.4.0")},
        {QStringLiteral("app_type"), QStringLiteral("pos")},
        {QStringLiteral("device_uuid"), kDevice},
        {QStringLiteral("_t"), QStringLiteral("1765000000123")}};
    EXPECT_EQ(request.queryItems(), expected);
}

TEST_F(UpdateServiceTest, FailuresAndMissingWindowsAreNeutralResults)
{
    answerCheck(offer(QStringLiteral("3.5.0")));
    ui.context = false;
    EXPECT_EQ(check(), UpdateCheckResult::noContext);
    EXPECT_TRUE(ui.shown.isEmpty());

    m_service.reset();
    UpdateServiceOptions options;
    options.api.vendorBaseUrl = QUrl(
        QStringLiteral("http://127.0.0.1:%1").arg(testing::closedLoopbackPort()));
    options.preferences = &prefs;
    options.secureStore = &secrets;
    UpdateService unreachable(options, &ui);
    EXPECT_EQ(QCoro::waitFor(unreachable.checkForUpdate()), UpdateCheckResult::networkError);

    LoopbackHttpServer failing;
    failing.on("GET", "/api/v1/app/check-update",
               [](const ReceivedRequest&) { return CannedReply::json(500, "{}"); });
    options.api.vendorBaseUrl = failing.url();
    UpdateService erring(options, &ui);
    EXPECT_EQ(QCoro::waitFor(erring.checkForUpdate()), UpdateCheckResult::networkError);
}

TEST_F(UpdateServiceTest, LaterSkipsThatVersionForSilentChecksOnly)
{
    answerCheck(offer(QStringLiteral("3.5.0")));
    ui.answer = UpdateDialogChoice::later;
    EXPECT_EQ(check(), UpdateCheckResult::dialogShown);
    EXPECT_EQ(prefs.getString(UpdateService::kSkippedVersionKey), QStringLiteral("3.5.0"));

    EXPECT_EQ(check(true), UpdateCheckResult::upToDate);
    EXPECT_EQ(check(false), UpdateCheckResult::dialogShown); // a manual check still offers it

    answerCheck(offer(QStringLiteral("3.5.0"), {{QStringLiteral("update_required"), true}}));
    EXPECT_EQ(check(true), UpdateCheckResult::dialogShown);
    EXPECT_TRUE(ui.shown.last().isMandatory);

    answerCheck(offer(QStringLiteral("3.5.1")));
    EXPECT_EQ(check(true), UpdateCheckResult::dialogShown);
    EXPECT_EQ(ui.shown.size(), 4);
}

TEST_F(UpdateServiceTest, UpdateNowDownloadsOutsideTheCheck)
{
    const QByteArray bytes = payload(5000);
    serveFile(bytes);
    answerCheck(
        offer(QStringLiteral("3.5.0"), {{QStringLiteral("download_url"), served(bytes).downloadUrl},
                                        {QStringLiteral("file_size"), 5000},
                                        {QStringLiteral("sha256"), sha256Hex(bytes)}}));
    ui.answer = UpdateDialogChoice::updateNow;
    EXPECT_EQ(check(), UpdateCheckResult::dialogShown);
    ASSERT_TRUE(testing::waitUntil([&] { return ui.progressClosed == 1; }));
    EXPECT_EQ(ui.progressShown, 1);
    EXPECT_TRUE(ui.failures.isEmpty()) << ui.failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(opened, QStringList{QDir(docs()).filePath(QStringLiteral("varnek_v3.5.0.deb"))});
    EXPECT_FALSE(prefs.contains(UpdateService::kSkippedVersionKey));
}

TEST_F(UpdateServiceTest, StartChecksAtOnceAndKeepsATimer)
{
    answerCheck(QJsonObject{{QStringLiteral("has_update"), false}});
    service().start();
    EXPECT_TRUE(service().isRunning());
    EXPECT_TRUE(server.waitForRequests(1));
    service().stop();
    EXPECT_FALSE(service().isRunning());
    EXPECT_EQ(std::chrono::milliseconds(UpdateService::kCheckInterval).count(), 21'600'000);
}

// ---- Downloads ------------------------------------------------------------------------

TEST_F(UpdateServiceTest, OpensAVerifiedDownloadAndQueuesTheInstallPing)
{
    const QByteArray bytes = payload(70'000);
    serveFile(bytes);
    FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    ScopedClock scoped(clock);
    testing::rethrowFailure(service().downloadAndInstall(served(bytes)));

    const QString path = QDir(docs()).filePath(QStringLiteral("varnek_v3.5.0.deb"));
    EXPECT_EQ(opened, QStringList{path});
    EXPECT_EQ(readAll(path), bytes);
    EXPECT_EQ(service().progress(), 1.0);

    ASSERT_TRUE(
        testing::waitUntil([&] { return !requestsTo("/api/v1/app/download-started").isEmpty(); }));
    const ReceivedRequest started = requestsTo("/api/v1/app/download-started").first();
    EXPECT_EQ(started.method, "POST");
    EXPECT_EQ(started.header("X-Bundle-Id"), "com.varnek.app");
    EXPECT_EQ(started.header("X-App-Version"), "3.4.0");
    const QJsonObject body = QJsonDocument::fromJson(started.body).object();
    EXPECT_EQ(body.value(QStringLiteral("device_uuid")).toString(), kDevice);
    EXPECT_EQ(body.value(QStringLiteral("app_version_id")).toInt(), 41);

    const auto ping = QCoro::waitFor(secrets.read(UpdateService::kPostInstallPingKey));
    ASSERT_TRUE(ping.has_value());
    const QJsonObject queued = QJsonDocument::fromJson(ping->toUtf8()).object();
    EXPECT_EQ(queued.value(QStringLiteral("version_id")).toInt(), 41);
    EXPECT_EQ(queued.value(QStringLiteral("new_version")).toString(), QStringLiteral("3.5.0"));
    EXPECT_EQ(queued.value(QStringLiteral("queued_at")).toString(),
              QStringLiteral("2026-03-01T09:30:00.000"));
}

TEST_F(UpdateServiceTest, NeverOpensWhatDoesNotMatchTheAnnouncement)
{
    const QByteArray bytes = payload(8000);
    serveFile(bytes);
    struct Case
    {
        const char* what;
        std::function<void(UpdateInfo&)> spoil;
        const char* error;
    };
    const Case cases[] = {
        {"wrong hash", [](UpdateInfo& u) { u.sha256 = sha256Hex("other"); }, "corrupt/incomplete"},
        {"announced larger", [](UpdateInfo& u) { u.fileSize = 9000; }, "corrupt/incomplete"},
        {"announced smaller", [](UpdateInfo& u) { u.fileSize = 7000; }, "Download failed"},
        {"no hash", [](UpdateInfo& u) { u.sha256.clear(); }, "no size and SHA-256"},
        {"no size", [](UpdateInfo& u) { u.fileSize.reset(); }, "no size and SHA-256"},
        {"path in the version", [](UpdateInfo& u) { u.version = QStringLiteral("../../3.5.0"); },
         "not digits and dots"},
        {"not a web address",
         [](UpdateInfo& u) { u.downloadUrl = QStringLiteral("file:///etc/passwd"); }, "https"},
    };
    for (const Case& c : cases) {
        UpdateInfo info = served(bytes);
        c.spoil(info);
        const QString error = testing::errorOf(service().downloadAndInstall(info));
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.error)))
            << c.what << ": " << error.toStdString();
        EXPECT_TRUE(opened.isEmpty()) << c.what;
        EXPECT_FALSE(service().progress().has_value()) << c.what;
        EXPECT_TRUE(QDir(docs()).entryList(QDir::Files).isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(QDir(folders.root()).filePath(QStringLiteral("3.5.0.deb"))))
            << c.what;
    }
}

TEST_F(UpdateServiceTest, RefusesPlainHttpUnlessTestsAllowIt)
{
    const QByteArray bytes = payload(3000);
    serveFile(bytes);
    service(QStringLiteral("3.4.0"), /*allowHttp=*/false);
    const QString error = testing::errorOf(service().downloadAndInstall(served(bytes)));
    EXPECT_TRUE(error.contains(QStringLiteral("https"))) << error.toStdString();
    EXPECT_TRUE(requestsTo("/files/varnek.deb").isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateServiceTest, AFileAlreadyThereIsCheckedBeforeUse)
{
    const QByteArray bytes = payload(6000);
    serveFile(bytes);
    const QString path = QDir(docs()).filePath(QStringLiteral("varnek_v3.5.0.deb"));

    // Same length, wrong bytes: replaced by a fresh download.
    QByteArray forged = bytes;
    forged[10] = char(forged[10] ^ 0x55);
    writeFile(path, forged);
    testing::rethrowFailure(service().downloadAndInstall(served(bytes)));
    EXPECT_EQ(readAll(path), bytes);
    ASSERT_EQ(requestsTo("/files/varnek.deb").size(), 1);
    EXPECT_FALSE(requestsTo("/files/varnek.deb").first().hasHeader("Range"));

    // Whole and matching: opened again without a request.
    testing::rethrowFailure(service().downloadAndInstall(served(bytes)));
    EXPECT_EQ(requestsTo("/files/varnek.deb").size(), 1);
    EXPECT_EQ(opened.size(), 2);

    // Longer than announced: never trusted.
    writeFile(path, bytes + "tail");
    testing::rethrowFailure(service().downloadAndInstall(served(bytes)));
    EXPECT_EQ(readAll(path), bytes);
    EXPECT_EQ(requestsTo("/files/varnek.deb").size(), 2);
}

TEST_F(UpdateServiceTest, ResumesALargePartialFileAndRestartsASmallOne)
{
    const QByteArray bytes = payload(9000);
    const QString path = QDir(docs()).filePath(QStringLiteral("varnek_v3.5.0.deb"));
    const struct
    {
        const char* what;
        qsizetype partial;
        bool honourRange;
        QByteArray range;
    } cases[] = {
        {"resumed", 2000, true, "bytes=2000-"},
        {"range ignored", 2000, false, "bytes=2000-"},
        {"too small to keep", 900, true, ""},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer fresh;
        fresh.on("GET", "/files/varnek.deb", [&](const ReceivedRequest& r) {
            const QByteArray range = r.header("Range");
            if (c.honourRange && !range.isEmpty()) {
                CannedReply reply = CannedReply::text(206, bytes.mid(2000),
                                                      "application/octet-stream");
                reply.headers.append({QByteArrayLiteral("Content-Range"),
                                      QByteArrayLiteral("bytes 2000-8999/9000")});
                return reply;
            }
            return CannedReply::text(200, bytes, "application/octet-stream");
        });
        writeFile(path, bytes.left(c.partial));
        UpdateInfo info = served(bytes);
        info.downloadUrl = fresh.url(QStringLiteral("/files/varnek.deb")).toString();
        testing::rethrowFailure(service().downloadAndInstall(info));
        EXPECT_EQ(readAll(path), bytes) << c.what;
        ASSERT_EQ(fresh.requests().size(), 1) << c.what;
        EXPECT_EQ(fresh.requests().first().header("Range"), c.range) << c.what;
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".range"))) << c.what;
        QFile::remove(path);
    }
}

TEST_F(UpdateServiceTest, ARefusedRangeStartsOver)
{
    const QByteArray bytes = payload(4000);
    const QString path = QDir(docs()).filePath(QStringLiteral("varnek_v3.5.0.deb"));
    server.on("GET", "/files/varnek.deb", [&](const ReceivedRequest& r) {
        if (r.hasHeader("Range"))
            return CannedReply::text(416, "");
        return CannedReply::text(200, bytes, "application/octet-stream");
    });
    writeFile(path, payload(5000).left(3000)); // not a prefix of the file at all
    testing::rethrowFailure(service().downloadAndInstall(served(bytes)));
    EXPECT_EQ(readAll(path), bytes);
    EXPECT_EQ(requestsTo("/files/varnek.deb").size(), 2);
}

TEST_F(UpdateServiceTest, AFailedDownloadIsLoggedAndShown)
{
    server.on("GET", "/files/varnek.deb",
              [](const ReceivedRequest&) { return CannedReply::text(404, "gone"); });
    const QByteArray bytes = payload(100);
    answerCheck(
        offer(QStringLiteral("3.5.0"), {{QStringLiteral("download_url"), served(bytes).downloadUrl},
                                        {QStringLiteral("file_size"), 100},
                                        {QStringLiteral("sha256"), sha256Hex(bytes)}}));
    ui.answer = UpdateDialogChoice::updateNow;
    EXPECT_EQ(check(), UpdateCheckResult::dialogShown);
    ASSERT_TRUE(testing::waitUntil([&] { return !ui.failures.isEmpty(); }));
    EXPECT_EQ(ui.progressClosed, 1);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().startsWith(
        QStringLiteral("app|update_service#downloadAndInstall|Download failed: HTTP status 404")))
        << logged.first().toStdString();
    EXPECT_TRUE(opened.isEmpty());
}

// ---- Post-install ping ----------------------------------------------------------------

TEST_F(UpdateServiceTest, ThePostInstallPingIsSentOnceForTheInstalledVersion)
{
    server.on("POST", "/api/v1/app/update-installed",
              [](const ReceivedRequest&) { return CannedReply::json(200, "{}"); });
    const struct
    {
        const char* stored;
        const char* running;
        bool sent;
    } cases[] = {
        {R"({"version_id":41,"new_version":"3.5.0","queued_at":"2026-03-01T09:30:00.000"})",
         "3.5.0", true},
        {R"({"version_id":41,"new_version":"3.5.0"})", "3.4.0", false},
        {"not json", "3.5.0", false},
    };
    int expectedRequests = 0;
    for (const auto& c : cases) {
        m_service.reset();
        ASSERT_TRUE(QCoro::waitFor(
            secrets.write(UpdateService::kPostInstallPingKey, QString::fromLatin1(c.stored))));
        QCoro::waitFor(service(QString::fromLatin1(c.running)).flushPostInstallPing());
        expectedRequests += c.sent ? 1 : 0;
        EXPECT_EQ(requestsTo("/api/v1/app/update-installed").size(), expectedRequests) << c.stored;
        EXPECT_FALSE(QCoro::waitFor(secrets.read(UpdateService::kPostInstallPingKey)).has_value())
            << c.stored;
    }
    const ReceivedRequest sent = requestsTo("/api/v1/app/update-installed").first();
    EXPECT_EQ(sent.header("X-Bundle-Id"), "com.varnek.app");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    EXPECT_EQ(body.value(QStringLiteral("device_uuid")).toString(), kDevice);
    EXPECT_EQ(body.value(QStringLiteral("app_version_id")).toInt(), 41);
    EXPECT_EQ(body.value(QStringLiteral("new_version")).toString(), QStringLiteral("3.5.0"));

    QCoro::waitFor(service().flushPostInstallPing()); // nothing queued: nothing sent
    EXPECT_EQ(requestsTo("/api/v1/app/update-installed").size(), 1);
}

} // namespace
} // namespace varnek
