#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace varnek {

class HttpClient;
class HttpResult;

// Bounds on every exchange with the storage; an upload's own timeout replaces both times
// for that upload.
struct HostedStorageLimits
{
    std::chrono::milliseconds transferTimeout{30'000};
    std::chrono::milliseconds deadline{120'000};
    // Its answers are short JSON texts.
    qint64 maxResponseBytes = 1024 * 1024;
};

// The least of the hosted backend's file storage that picture uploads need: create a bucket,
// put an object, and form an object's public address. The project's address and key come
// from whoever owns the project connection (the cloud sync engine); tests point it at a
// loopback server.
class HostedStorageClient
{
public:
    struct UploadOptions
    {
        QByteArray contentType;
        QByteArray cacheControlSeconds;
        bool upsert = false;
        std::optional<std::chrono::milliseconds> timeout;
    };

    using Limits = HostedStorageLimits;

    HostedStorageClient(QUrl projectUrl, QByteArray apiKey, Limits limits = {});
    ~HostedStorageClient();
    HostedStorageClient(const HostedStorageClient&) = delete;
    HostedStorageClient& operator=(const HostedStorageClient&) = delete;

    const QUrl& projectUrl() const { return m_projectUrl; }

    // Throws std::runtime_error when it fails or the server refuses: the status and a
    // short reason, never the answer's body (it may echo what we sent).
    QCoro::Task<> createBucket(QString id, QString name, bool isPublic);
    QCoro::Task<> upload(QString bucket, QString objectName, QByteArray bytes,
                         UploadOptions options);
    // "<project>/storage/v1/object/public/<bucket>/<object name>".
    QString publicUrl(const QString& bucket, const QString& objectName) const;

private:
    QUrl m_projectUrl;
    QByteArray m_apiKey;
    std::unique_ptr<HttpClient> m_http;
};

} // namespace varnek
