#include "core/services/update_service.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <cmath>
#include <stdexcept>

#include "platform/app_folders.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/http_client.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "platform/url_opener.h"

namespace varnek {

namespace {

using namespace std::chrono_literals;

bool isTrue(const QJsonValue& value) { return value.isBool() && value.toBool(); }

// Any JSON value as text: numbers print as their decimal text, absent and null as "".
QString textOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (std::floor(number) == number && std::abs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
    }
}

std::optional<int> integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::floor(number) != number || std::abs(number) > 2147483647.0)
        return std::nullopt;
    return int(number);
}

// The part before "+", split at ".", each piece the number of its first run of digits.
QList<qint64> versionPieces(const QString& version)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QList<qint64> pieces;
    for (const QString& piece :
         version.section(QLatin1Char('+'), 0, 0).trimmed().split(QLatin1Char('.'))) {
        const QRegularExpressionMatch match = digits.match(piece);
        pieces.append(match.hasMatch() ? match.captured().left(18).toLongLong() : 0);
    }
    return pieces;
}

QUrl apiBase(const QUrl& vendorBase)
{
    QUrl url = vendorBase;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/v1"));
    return url;
}

// Hashes the file on a worker so that the UI thread never waits for the disk.
QCoro::Task<QByteArray> sha256OfFile(QString path)
{
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        QFile file(path);
        QByteArray digest;
        if (file.open(QIODevice::ReadOnly)) {
            QCryptographicHash hash(QCryptographicHash::Sha256);
            if (hash.addData(&file))
                digest = hash.result().toHex();
        }
        promise->addResult(digest);
        promise->finish();
    });
    co_return co_await future;
}

// Appends `from` to `to` in blocks; false when either side fails.
bool appendFile(const QString& from, const QString& to)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::Append))
        return false;
    QByteArray block;
    while (!(block = source.read(1 << 20)).isEmpty()) {
        if (target.write(block) != block.size())
            return false;
    }
    return target.flush() && source.error() == QFileDevice::NoError;
}

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

} // namespace

// ---------------------------------------------------------------------------------------

UpdateInfo UpdateInfo::fromJson(const QJsonObject& reply)
{
    const QJsonObject d = reply.value(QStringLiteral("data")).isObject()
                              ? reply.value(QStringLiteral("data")).toObject()
                              : reply;
    UpdateInfo info;
    info.isMandatory = isTrue(reply.value(QStringLiteral("is_mandatory")))
                       || isTrue(d.value(QStringLiteral("update_required")))
                       || isTrue(d.value(QStringLiteral("is_force_update")));
    info.isCritical = isTrue(reply.value(QStringLiteral("is_critical")))
                      || isTrue(d.value(QStringLiteral("is_critical")));
    info.downloadUrl = textOf(d.value(QStringLiteral("download_url")));
    if (info.downloadUrl.isEmpty())
        info.downloadUrl = textOf(d.value(QStringLiteral("update_url")));
    info.version = d.contains(QStringLiteral("latest_version"))
                           && !d.value(QStringLiteral("latest_version")).isNull()
                       ? textOf(d.value(QStringLiteral("latest_version")))
                       : textOf(d.value(QStringLiteral("version")));
    info.versionId = integerOf(d.value(QStringLiteral("version_id")))
                         .value_or(
                             integerOf(reply.value(QStringLiteral("version_id"))).value_or(0));
    const auto changelog = [&d](const QString& key) {
        const QString text = textOf(d.value(key));
        return d.contains(key) && !d.value(key).isNull()
                   ? text
                   : textOf(d.value(QStringLiteral("changelog")));
    };
    info.changelogAr = changelog(QStringLiteral("changelog_ar"));
    info.changelogFr = changelog(QStringLiteral("changelog_fr"));
    info.changelogEn = changelog(QStringLiteral("changelog_en"));
    const QJsonValue size = d.value(QStringLiteral("file_size"));
    if (const auto whole = integerOf(size))
        info.fileSize = *whole;
    else if (size.isDouble() && size.toDouble() >= 0 && size.toDouble() < 9.0e15)
        info.fileSize = qint64(size.toDouble());
    else if (size.isString()) {
        bool ok = false;
        const qint64 parsed = size.toString().trimmed().toLongLong(&ok);
        if (ok)
            info.fileSize = parsed;
    }
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-fA-F]{64}$"));
    for (const QString& key : {QStringLiteral("sha256"), QStringLiteral("file_sha256")}) {
        const QString digest = textOf(d.value(key)).trimmed();
        if (hex64.match(digest).hasMatch()) {
            info.sha256 = digest.toLower();
            break;
        }
    }
    return info;
}

QString UpdateInfo::changelogFor(const QString& languageCode) const
{
    QList<const QString*> order;
    if (languageCode == QLatin1String("ar"))
        order = {&changelogAr, &changelogEn, &changelogFr};
    else if (languageCode == QLatin1String("fr"))
        order = {&changelogFr, &changelogEn, &changelogAr};
    else
        order = {&changelogEn, &changelogFr, &changelogAr};
    for (const QString* text : order) {
        if (!text->isEmpty())
            return *text;
    }
    return {};
}

// ---------------------------------------------------------------------------------------

UpdateApiClient::UpdateApiClient(UpdateApiOptions options) : m_options(std::move(options))
{
    HttpClientOptions http;
    http.baseUrl = apiBase(m_options.vendorBaseUrl);
    http.defaultHeaders = HttpHeaders{
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
        {"X-App-Version", m_options.appVersion.toUtf8()},
        {"X-Bundle-Id", "com.varnek.app"},
    };
    // Qt has no separate connect limit: a transfer that moves no byte for 30 s ends.
    http.transferTimeout = 30s;
    http.maxResponseBytes = 4 * 1024 * 1024;
    m_http = std::make_unique<HttpClient>(http);
}

UpdateApiClient::~UpdateApiClient() = default;

// The device's identifier for a request; each task is awaited from a named local (GCC 12
// destroys a temporary inside a co_await expression twice).
QCoro::Task<QString> UpdateApiClient::deviceUuid()
{
    if (!m_options.deviceId)
        co_return QString();
    auto identifying = m_options.deviceId();
    QString device = co_await std::move(identifying);
    co_return device;
}

QCoro::Task<OtaResponse> UpdateApiClient::checkUpdate(QString currentVersion)
{
    if (m_options.vendorBaseUrl.isEmpty())
        co_return OtaResponse::error();
    try {
        auto identifying = deviceUuid();
        const QString device = co_await std::move(identifying);
        HttpRequest request = HttpRequest::get(QStringLiteral("/app/check-update"));
        request.addQuery(QStringLiteral("platform"), QStringLiteral("linux"))
            .addQuery(QStringLiteral("current_version"), currentVersion)
            .addQuery(QStringLiteral("app_type"), QStringLiteral("pos"))
            .addQuery(QStringLiteral("device_uuid"), device)
            .addQuery(QStringLiteral("_t"),
                      QString::number(Clock::current().now().toMSecsSinceEpoch()));
        const HttpResult result = co_await m_http->send(std::move(request));
        if (!result.isSuccess())
            co_return OtaResponse::error();
        if (const auto object = result.response().jsonObject())
            co_return OtaResponse::success(*object);
        const QJsonDocument document = result.response().json().value_or(QJsonDocument());
        QJsonObject wrapped;
        if (document.isArray())
            wrapped.insert(QStringLiteral("raw"), document.array());
        else
            wrapped.insert(QStringLiteral("raw"), QString::fromUtf8(result.response().body));
        co_return OtaResponse::success(wrapped);
    } catch (...) {
        co_return OtaResponse::error();
    }
}

// Plain functions rather than coroutines: GCC 12 cannot keep a braced list inside a
// coroutine body.
QCoro::Task<OtaResponse> UpdateApiClient::notifyDownloadStarted(int versionId)
{
    QJsonObject body;
    body.insert(QStringLiteral("app_version_id"), versionId);
    return postPing(QStringLiteral("/app/download-started"), body);
}

QCoro::Task<OtaResponse> UpdateApiClient::notifyInstalled(QString newVersion, int versionId)
{
    QJsonObject body;
    body.insert(QStringLiteral("app_version_id"), versionId);
    body.insert(QStringLiteral("new_version"), newVersion);
    return postPing(QStringLiteral("/app/update-installed"), body);
}

QCoro::Task<OtaResponse> UpdateApiClient::postPing(QString path, QJsonObject body)
{
    if (m_options.vendorBaseUrl.isEmpty())
        co_return OtaResponse::error();
    try {
        auto identifying = deviceUuid();
        const QString device = co_await std::move(identifying);
        body.insert(QStringLiteral("device_uuid"), device);
        const HttpResult result = co_await m_http->postJson(path, body);
        if (!result.isSuccess())
            co_return OtaResponse::error();
        co_return OtaResponse::success(result.response().jsonObject().value_or(QJsonObject()));
    } catch (...) {
        co_return OtaResponse::error();
    }
}

// ---------------------------------------------------------------------------------------

UpdateService::UpdateService(UpdateServiceOptions options, UpdateUi* ui, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_ui(ui),
      m_api(std::make_unique<UpdateApiClient>(m_options.api))
{
    if (!m_options.logError) {
        m_options.logError = [](QString kind, QString source, QString error, QString) {
            qWarning().noquote() << "[UpdateService]" << kind << source << error;
        };
    }
    if (!m_options.openFile)
        m_options.openFile = [](const QString& path) {
            return UrlOpener::current().open(QUrl::fromLocalFile(path));
        };
}

UpdateService::~UpdateService() = default;

void UpdateService::start()
{
    stop();
    QTimer::singleShot(0, this, [this] {
        runDetached(QStringLiteral("update_service#check"), checkForUpdate(true));
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kCheckInterval));
    connect(m_timer, &QTimer::timeout, this,
            [this] { runDetached(QStringLiteral("update_service#check"), checkForUpdate(true)); });
    m_timer->start();
}

void UpdateService::stop()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

bool UpdateService::isRunning() const { return m_timer && m_timer->isActive(); }

QCoro::Task<UpdateCheckResult> UpdateService::checkForUpdate(bool silent)
{
    if (_checking || _dialogOpen)
        co_return UpdateCheckResult::alreadyRunning;
    _checking = true;
    QPointer<UpdateService> self(this);
    UpdateCheckResult outcome = UpdateCheckResult::networkError;
    std::optional<UpdateInfo> offered;
    try {
        QString current = m_options.api.appVersion.trimmed();
        if (current.isEmpty())
            current = QStringLiteral("1.0.0");
        const OtaResponse response = co_await m_api->checkUpdate(current);
        if (!self)
            co_return UpdateCheckResult::networkError;
        if (!response.ok || !response.data) {
            outcome = UpdateCheckResult::networkError;
        } else if (!isTrue(response.data->value(QStringLiteral("has_update")))) {
            outcome = UpdateCheckResult::upToDate;
        } else {
            const UpdateInfo info = UpdateInfo::fromJson(*response.data);
            // A version that is not plain digits and dots could not name a file of ours:
            // such a reply offers nothing.
            if (info.downloadUrl.isEmpty() || _compareVersions(info.version, current) < 1
                || !isSafeVersion(info.version)) {
                outcome = UpdateCheckResult::upToDate;
            } else if (silent && !info.isMandatory && m_options.preferences
                       && m_options.preferences->getString(kSkippedVersionKey).value_or(QString())
                              == info.version) {
                outcome = UpdateCheckResult::upToDate;
            } else if (!m_ui || !m_ui->hasContext()) {
                outcome = UpdateCheckResult::noContext;
            } else {
                offered = info;
            }
        }
    } catch (...) {
        outcome = UpdateCheckResult::networkError;
    }
    if (!offered) {
        _checking = false;
        co_return outcome;
    }
    _dialogOpen = true;
    try {
        co_await _showUpdateDialog(*offered);
        outcome = UpdateCheckResult::dialogShown;
    } catch (...) {
        outcome = UpdateCheckResult::networkError;
    }
    if (self) {
        _dialogOpen = false;
        _checking = false;
    }
    co_return outcome;
}

QCoro::Task<void> UpdateService::_showUpdateDialog(UpdateInfo info)
{
    QPointer<UpdateService> self(this);
    const UpdateDialogChoice choice = co_await m_ui->showUpdateDialog(info);
    if (!self)
        co_return;
    if (choice == UpdateDialogChoice::later) {
        if (m_options.preferences
            && !m_options.preferences->setString(kSkippedVersionKey, info.version))
            qDebug() << "[UpdateService] could not store the skipped version";
    } else if (choice == UpdateDialogChoice::updateNow && m_ui->hasContext()) {
        // The dialog is closed: the download runs outside the check, as the progress dialog
        // keeps the user from starting a second one.
        runDetached(QStringLiteral("update_service#downloadAndInstall"),
                    _showProgressAndDownload(info));
    }
}

QCoro::Task<void> UpdateService::_showProgressAndDownload(UpdateInfo info)
{
    QPointer<UpdateService> self(this);
    m_ui->showProgress(this);
    QString failure;
    try {
        co_await downloadAndInstall(info);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    m_ui->closeProgress();
    if (!failure.isNull()) {
        m_options.logError(QStringLiteral("app"),
                           QStringLiteral("update_service#downloadAndInstall"), failure, QString());
        if (m_ui->hasContext())
            m_ui->showFailure(failure);
    }
}

QString UpdateService::installerPath(const UpdateInfo& info) const
{
    if (!isSafeVersion(info.version))
        return {};
    const QString folder = m_options.documentsFolder.isEmpty() ? AppFolders::documents()
                                                               : m_options.documentsFolder;
    return QDir(folder).filePath(QStringLiteral("varnek_v") + info.version + QLatin1Char('.')
                                 + _resolveExtension(info.downloadUrl));
}

QCoro::Task<void> UpdateService::downloadAndInstall(UpdateInfo info)
{
    // No screen wake lock on this desktop: a download does not stop when the screen locks.
    QPointer<UpdateService> self(this);
    try {
        // Refusals come before anything reaches the network or the disk.
        if (!isSafeVersion(info.version))
            fail(QStringLiteral("Refused update: the version \"%1\" is not digits and dots")
                     .arg(info.version.left(40)));
        const QUrl url(info.downloadUrl, QUrl::StrictMode);
        const bool httpsOnly = url.scheme() == QLatin1String("https");
        const bool testHttp = m_options.allowHttpDownloadsForTests
                              && url.scheme() == QLatin1String("http");
        if (!url.isValid() || url.host().isEmpty() || !(httpsOnly || testHttp))
            fail(QStringLiteral("Refused update: the installer is not offered over https"));
        if (!info.fileSize || *info.fileSize < 1 || info.sha256.isEmpty())
            fail(QStringLiteral("Refused update: the vendor announced no size and SHA-256 to check "
                                "the installer against"));

        runDetached(QStringLiteral("update_service#downloadStarted"),
                    m_api->notifyDownloadStarted(info.versionId));

        const QString extension = _resolveExtension(info.downloadUrl);
        const QString path = installerPath(info);
        co_await _download(info, path, extension);
        if (!self)
            co_return;
        co_await openAndQueuePing(info, path);
    } catch (...) {
        if (self)
            setProgress(std::nullopt);
        throw;
    }
}

QCoro::Task<void> UpdateService::_download(UpdateInfo info, QString path, QString extension)
{
    QPointer<UpdateService> self(this);
    const qint64 expected = *info.fileSize;
    qint64 resumeFrom = 0;
    if (QFileInfo::exists(path)) {
        const qint64 length = QFileInfo(path).size();
        if (length >= expected) {
            // A file left by an earlier run is opened only when it is exactly the announced one.
            if (length == expected && co_await sha256OfFile(path) == info.sha256.toLatin1()) {
                try {
                    verifyOrDelete(info, path, extension);
                    setProgress(1.0);
                    co_return;
                } catch (...) {
                    // Deleted by the check: fetched again below.
                }
            }
            QFile::remove(path);
        } else if (length <= 1024) {
            QFile::remove(path);
        } else {
            resumeFrom = length;
        }
        if (QFileInfo::exists(path) && resumeFrom == 0)
            fail(QStringLiteral("Could not remove the earlier file at %1").arg(path));
    }

    HttpClientOptions options;
    options.transferTimeout = m_options.downloadTransferTimeout;
    options.deadline = m_options.downloadDeadline;
    options.maxRedirects = 5;
    HttpClient http(options);
    const QString rangePath = path + QStringLiteral(".range");

    for (int attempt = 0; attempt < 2; ++attempt) {
        HttpRequest request = HttpRequest::get(info.downloadUrl);
        if (resumeFrom > 0)
            request.setHeader("Range", "bytes=" + QByteArray::number(resumeFrom) + "-");
        setProgress(resumeFrom > 0 ? std::optional<double>(double(resumeFrom) / double(expected))
                                   : 0.0);
        HttpDownloadOptions download;
        download.targetPath = resumeFrom > 0 ? rangePath : path;
        // Never more than the announced size: an oversized answer fails as too large. A
        // server that ignores the range sends the whole file, so the cap is the whole size.
        download.maxBytes = expected;
        const qint64 base = resumeFrom;
        download.onProgress = [this, self, base, expected](qint64 received, qint64) {
            if (self)
                setProgress(std::clamp(double(base + received) / double(expected), 0.0, 1.0));
        };
        const HttpResult result = co_await http.download(std::move(request), std::move(download));
        if (!self)
            co_return;
        if (!result.hasResponse()) {
            QFile::remove(rangePath);
            fail(QStringLiteral("Download failed: %1").arg(result.error().message));
        }
        const int status = result.response().statusCode;
        if (resumeFrom > 0 && status == 416) {
            QFile::remove(path);
            resumeFrom = 0;
            continue;
        }
        if (!result.isSuccess())
            fail(QStringLiteral("Download failed: HTTP status %1").arg(status));
        if (resumeFrom > 0) {
            if (status == 206) {
                const bool appended = appendFile(rangePath, path);
                QFile::remove(rangePath);
                if (!appended)
                    fail(QStringLiteral("Could not append the downloaded bytes to %1").arg(path));
            } else {
                // The server ignored the range and sent the whole file.
                QFile::remove(path);
                if (!QFile::rename(rangePath, path))
                    fail(QStringLiteral("Could not write %1").arg(path));
            }
        }
        break;
    }
    setProgress(1.0);
    const QByteArray digest = co_await sha256OfFile(path);
    if (!self)
        co_return;
    if (digest != info.sha256.toLatin1()) {
        const qint64 length = QFileInfo(path).size();
        QFile::remove(path);
        fail(QStringLiteral("Downloaded update is corrupt/incomplete (bytes=%1, expected=%2, "
                            "ext=%3) — deleted, please retry.")
                 .arg(length)
                 .arg(expected)
                 .arg(extension));
    }
    verifyOrDelete(info, path, extension);
}

void UpdateService::verifyOrDelete(const UpdateInfo& info, const QString& path,
                                   const QString& extension)
{
    const qint64 length = QFileInfo(path).size();
    const qint64 expected = info.fileSize.value_or(0);
    bool corrupt = length != expected;
    if (extension == QLatin1String("apk"))
        corrupt = corrupt || !_isValidApkZip(path);
    else if (extension == QLatin1String("exe"))
        corrupt = corrupt || !_isValidExe(path);
    if (corrupt) {
        QFile::remove(path);
        fail(QStringLiteral("Downloaded update is corrupt/incomplete (bytes=%1, expected=%2, "
                            "ext=%3) — deleted, please retry.")
                 .arg(length)
                 .arg(expected)
                 .arg(extension));
    }
}

QCoro::Task<void> UpdateService::openAndQueuePing(UpdateInfo info, QString path)
{
    // On this desktop there is no Windows installer to start: the file goes to the program
    // the desktop opens it with (a package installer for .deb, the file manager otherwise).
    if (!m_options.openFile(path))
        fail(
            QStringLiteral("No program on this computer opens %1").arg(QFileInfo(path).fileName()));
    QJsonObject ping;
    ping.insert(QStringLiteral("version_id"), info.versionId);
    ping.insert(QStringLiteral("new_version"), info.version);
    ping.insert(QStringLiteral("queued_at"), Clock::current().now().toLocalTime().toString(
                                                 QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    if (m_options.secureStore)
        co_await m_options.secureStore->write(
            kPostInstallPingKey,
            QString::fromUtf8(QJsonDocument(ping).toJson(QJsonDocument::Compact)));
}

QCoro::Task<void> UpdateService::flushPostInstallPing()
{
    try {
        if (!m_options.secureStore)
            co_return;
        const std::optional<QString> stored = co_await m_options.secureStore->read(
            kPostInstallPingKey);
        if (!stored || stored->isEmpty())
            co_return;
        // Gone once read: a ping that fails is never sent twice.
        co_await m_options.secureStore->remove(kPostInstallPingKey);
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
        if (!document.isObject())
            co_return;
        const QJsonObject ping = document.object();
        const int versionId = integerOf(ping.value(QStringLiteral("version_id"))).value_or(0);
        const QString newVersion = ping.value(QStringLiteral("new_version")).toString();
        if (m_options.api.appVersion != newVersion)
            co_return;
        co_await m_api->notifyInstalled(newVersion, versionId);
    } catch (...) {}
}

void UpdateService::setProgress(std::optional<double> value)
{
    if (value == m_progress)
        return;
    m_progress = value;
    Q_EMIT progressChanged();
}

int UpdateService::_compareVersions(const QString& a, const QString& b)
{
    const QList<qint64> left = versionPieces(a);
    const QList<qint64> right = versionPieces(b);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 x = left.value(i, 0);
        const qint64 y = right.value(i, 0);
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

QString UpdateService::_resolveExtension(const QString& url)
{
    QString rest = url.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    const qsizetype dot = rest.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
    if (dot <= 0 || dot < slash)
        return QStringLiteral("exe");
    const QString extension = rest.mid(dot + 1).toLower();
    static const QStringList known{
        QStringLiteral("apk"), QStringLiteral("ipa"),      QStringLiteral("exe"),
        QStringLiteral("msi"), QStringLiteral("msix"),     QStringLiteral("dmg"),
        QStringLiteral("pkg"), QStringLiteral("appimage"), QStringLiteral("deb"),
        QStringLiteral("rpm"), QStringLiteral("zip")};
    return known.contains(extension) ? extension : QStringLiteral("exe");
}

bool UpdateService::_isValidExe(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 1'048'576)
        return false;
    return file.read(2) == QByteArrayLiteral("MZ");
}

bool UpdateService::_isValidApkZip(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 22)
        return false;
    const qint64 blockSize = std::min<qint64>(file.size(), 65'557);
    if (!file.seek(file.size() - blockSize))
        return false;
    const QByteArray block = file.read(blockSize);
    if (block.size() != blockSize)
        return false;
    static const QByteArray signature("PK\x05\x06", 4);
    for (qsizetype i = block.size() - 22; i >= 0; --i) {
        if (block.mid(i, 4) == signature)
            return true;
    }
    return false;
}

bool UpdateService::isSafeVersion(const QString& version)
{
    static const QRegularExpression plain(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,5}$"));
    return plain.match(version).hasMatch();
}

} // namespace varnek
