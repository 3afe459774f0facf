#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include "core/services/hosted_storage_client.h"
#include "core/services/image_compression_service.h"
#include "core/services/image_storage_service.h"
#include "core/services/product_image_upload_service.h"
#include "support/loopback_http_server.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

using testing::CannedReply;
using testing::ReceivedRequest;

QByteArray png(int width, int height, bool noise)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xFF884422);
    if (noise) {
        auto* random = QRandomGenerator::global();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, random->generate() | 0xFF000000u);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ProductImageUploadServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProductImageUploadService::resetBucketFlag();
        ImageStorageService::instance().forgetRoot();
        server.on("POST", "/storage/v1/bucket", [](const ReceivedRequest&) {
            return CannedReply::json(200, R"({"name":"product-images"})");
        });
        server.onAny([this](const ReceivedRequest& request) {
            if (request.method == "POST"
                && request.path().startsWith("/storage/v1/object/product-images/"))
                return uploadReply;
            return CannedReply::text(404, "not here");
        });
    }
    void TearDown() override { ImageStorageService::instance().forgetRoot(); }

    QList<ReceivedRequest> uploads() const
    {
        QList<ReceivedRequest> found;
        for (const ReceivedRequest& r : server.requests())
            if (r.path().startsWith("/storage/v1/object/"))
                found.append(r);
        return found;
    }

    testing::TempFolders folders;
    testing::LoopbackHttpServer server;
    HostedStorageClient client{server.url(), "anon-key"};
    CannedReply uploadReply = CannedReply::json(200, R"({"Key":"product-images/x"})");
};

TEST_F(ProductImageUploadServiceTest, RequestsHaveTheBucketTheNameTheTypeAndTheOptions)
{
    const QByteArray small = png(40, 40, false);
    const QString hash = QCoro::waitFor(
        ImageStorageService::instance().saveBytes(small, QStringLiteral("products")));

    struct Case
    {
        const char* what;
        std::function<QCoro::Task<std::optional<QString>>()> run;
        QString object;
        QByteArray type;
    };
    const QList<Case> cases{
        {"by hash", [&] { return ProductImageUploadService::uploadForHash(client, hash); },
         hash + ".jpg", "image/jpeg"},
        {"bytes",
         [&] {
             return ProductImageUploadService::uploadBytes(client, small, QStringLiteral("cat_7"));
         },
         QStringLiteral("cat_7.jpg"), "image/jpeg"},
        {"enhanced",
         [&] {
             return ProductImageUploadService::uploadEnhancedPng(client, small,
                                                                 QStringLiteral("ab12"));
         },
         QStringLiteral("ab12.png"), "image/png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> address = QCoro::waitFor(c.run());
        ASSERT_TRUE(address);
        EXPECT_EQ(*address,
                  server.origin() + "/storage/v1/object/public/product-images/" + c.object);
        const ReceivedRequest request = uploads().last();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path(), "/storage/v1/object/product-images/" + c.object.toUtf8());
        EXPECT_EQ(request.header("Content-Type"), c.type);
        EXPECT_EQ(request.header("x-upsert"), "true");
        EXPECT_EQ(request.header("cache-control"), "max-age=604800");
        EXPECT_EQ(request.header("apikey"), "anon-key");
        EXPECT_EQ(request.header("Authorization"), "Bearer anon-key");
        EXPECT_EQ(request.body, small); // under 60 KiB: sent as it is
    }

    // The bucket was asked for once, public, with the right id and name.
    int bucketRequests = 0;
    for (const ReceivedRequest& r : server.requests()) {
        if (r.path() == "/storage/v1/bucket") {
            ++bucketRequests;
            EXPECT_EQ(r.body, R"({"id":"product-images","name":"product-images","public":true})");
        }
    }
    EXPECT_EQ(bucketRequests, 1);
}

TEST_F(ProductImageUploadServiceTest, LargePicturesTravelCompressedAndFailuresAnswerNothing)
{
    const QByteArray big = png(1600, 1200, true);
    ASSERT_GE(big.size(), ImageCompressionService::minBytesToCompress);
    ASSERT_TRUE(QCoro::waitFor(
        ProductImageUploadService::uploadEnhancedPng(client, big, QStringLiteral("big"))));
    const QImage sent = QImage::fromData(uploads().last().body);
    EXPECT_EQ(sent.width(), 1024);
    EXPECT_EQ(sent.height(), 768);
    EXPECT_TRUE(uploads().last().body.startsWith("\xFF\xD8")); // JPEG bytes under the .png name

    // A hash whose file is missing: no upload request at all.
    const qsizetype before = uploads().size();
    EXPECT_FALSE(QCoro::waitFor(ProductImageUploadService::uploadForHash(
        client, ImageStorageService::computeHash("never stored"))));
    EXPECT_FALSE(QCoro::waitFor(
        ProductImageUploadService::uploadForHash(client, QStringLiteral("../../etc"))));
    EXPECT_FALSE(
        QCoro::waitFor(ProductImageUploadService::uploadBytes(client, {}, QStringLiteral("x"))));
    EXPECT_FALSE(QCoro::waitFor(ProductImageUploadService::uploadBytes(client, "abc", QString())));
    EXPECT_EQ(uploads().size(), before);

    // The storage refuses: none, and the caller keeps its old address.
    uploadReply = CannedReply::json(400, R"({"error":"Bucket not found"})");
    EXPECT_FALSE(
        QCoro::waitFor(ProductImageUploadService::uploadBytes(client, "abc", QStringLiteral("x"))));
}

} // namespace
} // namespace varnek
