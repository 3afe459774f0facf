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

    HostedStorageClient(QUrl projectUrl, QByteArray apiKey);
    ~HostedStorageClient();
    HostedStorageClient(const HostedStorageClient&) = delete;
    HostedStorageClient& operator=(const HostedStorageClient&) = delete;

    const QUrl& projectUrl() const { return m_projectUrl; }

    // Throws std::runtime_error with the server's answer when it refuses.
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
