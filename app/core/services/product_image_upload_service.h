#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace varnek {

class HostedStorageClient;

// Puts product and category pictures into the shop's own hosted storage, in the public
// bucket "product-images", so the shop's other devices can load them by address. Every
// operation answers the public address, or none on any failure; none of them throws.
class ProductImageUploadService
{
public:
    static inline const QString bucket = QStringLiteral("product-images");
    static constexpr int uploadTimeoutMs = 15'000;

    static QCoro::Task<> ensureBucket(HostedStorageClient& client);
    static QCoro::Task<std::optional<QString>> uploadForHash(HostedStorageClient& client,
                                                             QString hash);
    static QCoro::Task<std::optional<QString>> uploadBytes(HostedStorageClient& client,
                                                           QByteArray bytes, QString name);
    static QCoro::Task<std::optional<QString>> uploadEnhancedPng(HostedStorageClient& client,
                                                                 QByteArray bytes, QString name);

    // The bucket is tried once per process; tests start over.
    static void resetBucketFlag();
};

} // namespace varnek
