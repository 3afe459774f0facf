#pragma once

// The local history of the versions installed on this device, the "installed or updated
// since the last run" mark, and the newest published version from the vendor's public
// downloads list. Feeds the settings page's notification mark and its update dialog.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

#include "platform/provider_container.h"

namespace varnek {

class HttpClient;
class Preferences;

struct UpdateHistoryEntry
{
    QString version;
    QString buildNumber;
    QDateTime installedAt;
    QString summary;

    QString fullVersion() const;
    QJsonObject toJson() const;
    // Empty when a present value is not text.
    static std::optional<UpdateHistoryEntry> fromJson(const QJsonObject& json);

    bool operator==(const UpdateHistoryEntry&) const = default;
};

struct UpdateNotificationsState
{
    QString currentVersion;
    QString currentBuild;
    std::optional<QDateTime> lastInstalledAt;
    std::optional<QString> latestRemoteVersion;
    std::optional<QDateTime> latestRemoteDate;
    std::optional<QString> latestRemoteSize;
    std::optional<QString> latestRemoteChangelog;
    std::optional<QString> latestRemoteUrl;
    bool hasNewUpdate = false;
    bool isChecking = false;
    std::optional<QDateTime> lastCheckedAt;
    bool hasUnread = false;
    QList<UpdateHistoryEntry> history;

    bool operator==(const UpdateNotificationsState&) const = default;
};

struct UpdateNotificationsOptions
{
    QUrl vendorBaseUrl; // "/api/v1/downloads" is added
    QString version;    // from the package information
    QString buildNumber;
    Preferences* preferences = nullptr; // required
    std::chrono::milliseconds receiveTimeout{10'000};
};

class UpdateNotificationsNotifier : public Notifier<UpdateNotificationsState>
{
    Q_OBJECT
public:
    static inline const QString kHistoryKey = QStringLiteral("vnk_update_history_v1");
    static inline const QString kLastSeenKey = QStringLiteral("vnk_last_seen_full_version_v1");
    static inline const QString kUnreadKey = QStringLiteral("vnk_update_notif_unread_v1");
    static constexpr int kMaxHistory = 20;

    // Starts _init at once, without waiting for it; `initialised` tells when it is over.
    explicit UpdateNotificationsNotifier(UpdateNotificationsOptions options);
    ~UpdateNotificationsNotifier() override;

    QCoro::Task<void> checkForUpdates();
    QCoro::Task<void> markAllRead();
    static int compareVersions(const QString& a, const QString& b);

Q_SIGNALS:
    void initialised();

private:
    QCoro::Task<void> _init();

    UpdateNotificationsOptions m_options;
    std::unique_ptr<HttpClient> m_http;
};

} // namespace varnek
