#include "core/services/product_image_upload_service.h"

#include "core/services/hosted_storage_client.h"
#include "core/services/image_compression_service.h"
#include "core/services/image_storage_service.h"

#include <QDebug>

#include <chrono>
#include <exception>

namespace varnek {

namespace {

bool& bucketEnsured()
{
    static bool ensured = false;
    return ensured;
}

enum class UploadKind { ForHash, Bytes, EnhancedPng };

QString operationName(UploadKind kind)
{
    switch (kind) {
    case UploadKind::ForHash: return QStringLiteral("uploadForHash");
    case UploadKind::Bytes: return QStringLiteral("uploadBytes");
    case UploadKind::EnhancedPng: return QStringLiteral("uploadEnhancedPng");
    }
    return {};
}

QString successPrefix(UploadKind kind)
{
    switch (kind) {
    case UploadKind::ForHash: return QStringLiteral("🟢 [ProductImageUpload] Uploaded hash");
    case UploadKind::Bytes: return QStringLiteral("🟢 [ProductImageUpload] Uploaded bytes");
    case UploadKind::EnhancedPng:
        return QStringLiteral("🟢 [ProductImageUpload] Uploaded enhanced PNG");
    }
    return {};
}

void logFailure(UploadKind kind, const QString& key, const QString& error)
{
    qDebug().noquote() << QStringLiteral("🔴 [ProductImageUpload] ") + operationName(kind)
                              + QStringLiteral("(\"") + key + QStringLiteral("\") failed: ") + error
                              + QStringLiteral(
                                  " — تأكد من إنشاء bucket \"product-images\" (setup_storage.sql)");
}

// The steps the three uploads share, from the bucket check to the public address.
QCoro::Task<std::optional<QString>> upload(HostedStorageClient& client, UploadKind kind,
                                           QString key, QByteArray bytes)
{
    if (key.isEmpty() || (kind != UploadKind::ForHash && bytes.isEmpty()))
        co_return std::nullopt;
    try {
        auto ensuring = ProductImageUploadService::ensureBucket(client);
        co_await std::move(ensuring);
        if (kind == UploadKind::ForHash) {
            auto reading = ImageStorageService::instance().readBytes(
                key, ImageStorageService::kindProducts);
            const std::optional<QByteArray> stored = co_await std::move(reading);
            if (!stored || stored->isEmpty())
                co_return std::nullopt;
            bytes = *stored;
        }
        auto compressing = ImageCompressionService::compress(bytes);
        const QByteArray payload = co_await std::move(compressing);

        const bool png = kind == UploadKind::EnhancedPng;
        const QString objectName = key + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
        HostedStorageClient::UploadOptions options;
        options.contentType = png ? QByteArrayLiteral("image/png")
                                  : QByteArrayLiteral("image/jpeg");
        options.cacheControlSeconds = QByteArrayLiteral("604800");
        options.upsert = true;
        options.timeout = std::chrono::milliseconds(ProductImageUploadService::uploadTimeoutMs);
        auto sending = client.upload(ProductImageUploadService::bucket, objectName, payload,
                                     options);
        co_await std::move(sending);

        const QString address = client.publicUrl(ProductImageUploadService::bucket, objectName);
        qDebug().noquote() << successPrefix(kind) + QStringLiteral(" \"") + key
                                  + QStringLiteral("\" → ") + address;
        co_return address;
    } catch (const std::exception& e) {
        logFailure(kind, key, QString::fromUtf8(e.what()));
    } catch (...) {
        logFailure(kind, key, QStringLiteral("unknown error"));
    }
    co_return std::nullopt;
}

} // namespace

void ProductImageUploadService::resetBucketFlag() { bucketEnsured() = false; }

QCoro::Task<> ProductImageUploadService::ensureBucket(HostedStorageClient& client)
{
    if (bucketEnsured())
        co_return;
    // A failure (usually: the bucket is already there) is not retried in this process; a
    // missing bucket then shows as failed uploads with the hint in their log line.
    try {
        auto creating = client.createBucket(bucket, bucket, true);
        co_await std::move(creating);
    } catch (...) {}
    bucketEnsured() = true;
}

QCoro::Task<std::optional<QString>> ProductImageUploadService::uploadForHash(
    HostedStorageClient& client, QString hash)
{
    return upload(client, UploadKind::ForHash, std::move(hash), {});
}

QCoro::Task<std::optional<QString>> ProductImageUploadService::uploadBytes(
    HostedStorageClient& client, QByteArray bytes, QString name)
{
    return upload(client, UploadKind::Bytes, std::move(name), std::move(bytes));
}

QCoro::Task<std::optional<QString>> ProductImageUploadService::uploadEnhancedPng(
    HostedStorageClient& client, QByteArray bytes, QString name)
{
    return upload(client, UploadKind::EnhancedPng, std::move(name), std::move(bytes));
}

} // namespace varnek
