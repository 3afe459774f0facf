#pragma once

// Keeps the installed program current: asks the vendor's update endpoint at start and every
// six hours whether a newer version exists, offers it through the update dialog, downloads
// the installer, checks it against the size and SHA-256 the vendor announced and hands it to
// the desktop's file opener. Tells the vendor when a download starts and, at the first start
// of the new version, that the update was installed.
//
// No widget header here: the dialogs sit behind UpdateUi, built in features/updates/ui.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace varnek {

class HttpClient;
class Preferences;
class SecureStore;

// The device identifier of this installation, from the device identity service.
using DeviceIdSource = std::function<QCoro::Task<QString>()>;

struct UpdateInfo
{
    int versionId = 0;
    QString version;
    QString downloadUrl;
    QString changelogAr;
    QString changelogFr;
    QString changelogEn;
    bool isMandatory = false;
    bool isCritical = false;
    std::optional<qint64> fileSize;
    // Lower-case hex SHA-256 of the installer; empty when the reply has none, and then the
    // download is never opened.
    QString sha256;

    static UpdateInfo fromJson(const QJsonObject& reply);
    QString changelogFor(const QString& languageCode) const;
};

enum class UpdateCheckResult {
    dialogShown,
    upToDate,
    networkError,
    alreadyRunning,
    unsupported,
    noContext
};

struct OtaResponse
{
    bool ok = false;
    std::optional<QJsonObject> data;

    static OtaResponse success(QJsonObject data) { return {true, std::move(data)}; }
    static OtaResponse error() { return {}; }
};

struct UpdateApiOptions
{
    // The vendor API's base URL; "/api/v1" is added here.
    QUrl vendorBaseUrl;
    QString appVersion;
    DeviceIdSource deviceId;
};

// The three update endpoints of the vendor API. Every failure is a not-ok answer.
class UpdateApiClient
{
public:
    explicit UpdateApiClient(UpdateApiOptions options);
    ~UpdateApiClient();

    QCoro::Task<OtaResponse> checkUpdate(QString currentVersion);
    QCoro::Task<OtaResponse> notifyDownloadStarted(int versionId);
    QCoro::Task<OtaResponse> notifyInstalled(QString newVersion, int versionId);

private:
    QCoro::Task<OtaResponse> postPing(QString path, QJsonObject body);
    QCoro::Task<QString> deviceUuid();

    UpdateApiOptions m_options;
    std::unique_ptr<HttpClient> m_http;
};

// What the user did with the update dialog.
enum class UpdateDialogChoice { later, updateNow, dismissed };

// The service's windows. `hasContext` stands for "the root navigator has a mounted context".
class UpdateUi
{
public:
    virtual ~UpdateUi() = default;
    virtual bool hasContext() = 0;
    virtual QCoro::Task<UpdateDialogChoice> showUpdateDialog(UpdateInfo info) = 0;
    virtual void showProgress(class UpdateService* service) = 0;
    virtual void closeProgress() = 0;
    virtual void showFailure(QString message) = 0;
};

struct UpdateServiceOptions
{
    UpdateApiOptions api;
    QString buildNumber;
    Preferences* preferences = nullptr; // required
    SecureStore* secureStore = nullptr; // required
    // Defaults to AppFolders::documents().
    QString documentsFolder;
    // Opens the verified installer; defaults to the desktop's opener through UrlOpener.
    std::function<bool(const QString& path)> openFile;
    // Where failures go (kind, source, error, stack); defaults to a warning line.
    std::function<void(QString, QString, QString, QString)> logError;
    // Tests only: lets the loopback server's http:// address through. Real runs take
    // installers over https alone.
    bool allowHttpDownloadsForTests = false;
    std::chrono::milliseconds downloadTransferTimeout{900'000};
    // The whole installer must arrive within this; a failed download starts over, so it is
    // set for a slow line rather than for the usual one.
    std::chrono::milliseconds downloadDeadline{4 * 3600'000};
};

class UpdateService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kCheckInterval{21'600};
    static inline const QString kSkippedVersionKey = QStringLiteral("ota_skipped_version");
    static inline const QString kPostInstallPingKey = QStringLiteral(
        "varnek_ota_post_install_ping");

    UpdateService(UpdateServiceOptions options, UpdateUi* ui, QObject* parent = nullptr);
    ~UpdateService() override;

    UpdateApiClient& api() { return *m_api; }

    void start();
    void stop();
    bool isRunning() const;

    QCoro::Task<UpdateCheckResult> checkForUpdate(bool silent = true);
    // Throws std::runtime_error with the reason when nothing was opened.
    QCoro::Task<void> downloadAndInstall(UpdateInfo info);
    QCoro::Task<void> flushPostInstallPing();

    // Empty while no fraction can be given.
    std::optional<double> progress() const { return m_progress; }

    static int _compareVersions(const QString& a, const QString& b);
    static QString _resolveExtension(const QString& url);
    static bool _isValidExe(const QString& path);
    static bool _isValidApkZip(const QString& path);
    // Digits joined by single dots ("3.5.0"): the only versions that may name a file.
    static bool isSafeVersion(const QString& version);
    // The installer's path for this update, or empty when its version may not name a file.
    QString installerPath(const UpdateInfo& info) const;

Q_SIGNALS:
    void progressChanged();

private:
    QCoro::Task<void> _showUpdateDialog(UpdateInfo info);
    QCoro::Task<void> _showProgressAndDownload(UpdateInfo info);
    QCoro::Task<void> _download(UpdateInfo info, QString path, QString extension);
    void verifyOrDelete(const UpdateInfo& info, const QString& path, const QString& extension);
    QCoro::Task<void> openAndQueuePing(UpdateInfo info, QString path);
    void setProgress(std::optional<double> value);

    UpdateServiceOptions m_options;
    UpdateUi* m_ui;
    std::unique_ptr<UpdateApiClient> m_api;
    QTimer* m_timer = nullptr;
    bool _checking = false;
    bool _dialogOpen = false;
    std::optional<double> m_progress;
};

} // namespace varnek
