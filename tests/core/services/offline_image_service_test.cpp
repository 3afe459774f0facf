#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include "core/database/app_database.h"
#include "core/database/schema_creation.h"
#include "core/database/table_ops.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/products_table.h"
#include "core/services/image_storage_service.h"
#include "core/services/offline_image_service.h"
#include "core/services/product_thumbnail_cache.h"
#include "support/loopback_http_server.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

using testing::CannedReply;
using testing::LoopbackHttpServer;
using testing::ReceivedRequest;

QByteArray smallPng(QRgb colour = 0xFF3366CC)
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

CannedReply image(QByteArray bytes, QByteArray type = QByteArrayLiteral("image/png"))
{
    CannedReply reply;
    reply.status = 200;
    reply.headers = {{"Content-Type", type}};
    reply.body = std::move(bytes);
    return reply;
}

// Timers that only fire when the test says so.
class FakeTimers final : public ServiceTimers
{
public:
    struct Entry
    {
        std::chrono::milliseconds interval;
        bool repeat;
        std::function<void()> callback;
    };
    void start(const QString& name, std::chrono::milliseconds interval, bool repeat,
               std::function<void()> callback) override
    {
        (*entries)[name] = Entry{interval, repeat, std::move(callback)};
    }
    void stop(const QString& name) override { entries->erase(name); }

    std::shared_ptr<std::map<QString, Entry>> entries =
        std::make_shared<std::map<QString, Entry>>();
};

class OfflineImageServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ImageStorageService::instance().forgetRoot();
        ProductThumbnailCache::instance().clearAll();
        auto fake = std::make_unique<FakeTimers>();
        timers = fake->entries;
        service.setTimers(std::move(fake));
        service.init(&db);
    }
    void TearDown() override
    {
        service.init(nullptr);
        QCoro::waitFor(db.close());
        QCoro::waitFor(other.close());
        ImageStorageService::instance().forgetRoot();
        ProductThumbnailCache::instance().clearAll();
    }

    static qint64 addProduct(AppDatabase& database, const QString& name, const QString& url)
    {
        ProductsCompanion p = ProductsCompanion::insert(name, 10.0);
        p.imageUrl = std::optional<QString>(url);
        return QCoro::waitFor(database.write([p](SqlConnection& c) { return insertRow(c, p); },
                                             {QStringLiteral("products")}));
    }
    qint64 addCategory(const QString& name, const QString& url)
    {
        CategoriesCompanion c = CategoriesCompanion::insert(name);
        c.imageUrl = std::optional<QString>(url);
        return QCoro::waitFor(db.write([c](SqlConnection& s) { return insertRow(s, c); },
                                       {QStringLiteral("categories")}));
    }
    static QString hashOf(AppDatabase& database, const QString& table, qint64 id)
    {
        const SqlRows rows = QCoro::waitFor(database.select(
            QStringLiteral("SELECT image_hash FROM %1 WHERE id = ?").arg(table), {id}));
        return rows.isEmpty() ? QString() : rows.rows.at(0).at(0).toString();
    }

    testing::TempFolders folders;
    AppDatabase db{QStringLiteral("shop.db"), storeSchemaHooks()};
    AppDatabase other{QStringLiteral("other.db"), storeSchemaHooks()};
    LoopbackHttpServer server;
    OfflineImageService service;
    std::shared_ptr<std::map<QString, FakeTimers::Entry>> timers;
};

TEST_F(OfflineImageServiceTest, BulkRunStoresGoodPicturesAndLeavesRefusedRowsAlone)
{
    const QByteArray png = smallPng();
    service.setMaxImageBytes(4096);
    server.on("GET", "/ok.png", [&](const ReceivedRequest&) { return image(png); });
    server.on("GET", "/missing.png",
              [](const ReceivedRequest&) { return CannedReply::text(404, "nope"); });
    server.on("GET", "/login.png", [](const ReceivedRequest&) {
        return CannedReply::text(200, QByteArray(200, 'h'), "text/html; charset=utf-8");
    });
    server.on("GET", "/tiny.png",
              [](const ReceivedRequest&) { return image(QByteArray(31, 'x')); });
    server.on("GET", "/huge.png",
              [](const ReceivedRequest&) { return image(QByteArray(5000, 'x')); });
    server.on("GET", "/moved.png", [&](const ReceivedRequest&) {
        return CannedReply::redirect(302,
                                     server.url(QStringLiteral("/ok.png")).toString().toUtf8());
    });

    QByteArray lined = png.toBase64();
    lined.insert(20, "\r\n ");
    struct Case
    {
        const char* what;
        QString url;
        bool stored;
    };
    const QList<Case> cases{
        {"a picture", server.url(QStringLiteral("/ok.png")).toString(), true},
        {"a redirect to it", server.url(QStringLiteral("/moved.png")).toString(), true},
        {"not found", server.url(QStringLiteral("/missing.png")).toString(), false},
        {"a login page with 200", server.url(QStringLiteral("/login.png")).toString(), false},
        {"31 bytes", server.url(QStringLiteral("/tiny.png")).toString(), false},
        {"over the size cap", server.url(QStringLiteral("/huge.png")).toString(), false},
        {"a local file", QStringLiteral("file:///etc/passwd"), false},
        {"another scheme", QStringLiteral("ftp://127.0.0.1/a.png"), false},
        {"inline with line breaks",
         QStringLiteral("data:image/png;base64,") + QString::fromLatin1(lined), true},
        {"inline of 31 bytes",
         QStringLiteral("data:image/png;base64,")
             + QString::fromLatin1(QByteArray(31, 'x').toBase64()),
         false},
    };
    QList<qint64> ids;
    for (const Case& c : cases)
        ids.append(addProduct(db, QString::fromLatin1(c.what), c.url));
    const qint64 spaces = addProduct(db, QStringLiteral("spaces"), QStringLiteral("   "));
    const qint64 category = addCategory(QStringLiteral("Drinks"),
                                        server.url(QStringLiteral("/ok.png")).toString());

    const int done = QCoro::waitFor(service.downloadAllMissingImages());
    EXPECT_EQ(done, 4);
    const QString expected = ImageStorageService::computeHash(png);
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(hashOf(db, QStringLiteral("products"), ids[i]),
                  cases[i].stored ? expected : QString());
    }
    EXPECT_TRUE(hashOf(db, QStringLiteral("products"), spaces).isEmpty());
    EXPECT_EQ(hashOf(db, QStringLiteral("categories"), category), expected);
    EXPECT_TRUE(QCoro::waitFor(
        ImageStorageService::instance().fileForHash(expected, QStringLiteral("categories"))));
    EXPECT_TRUE(QCoro::waitFor(
        ImageStorageService::instance().fileForHash(expected, QStringLiteral("products"))));

    for (const ReceivedRequest& request : server.requests()) {
        EXPECT_FALSE(request.target.contains("passwd"));
        if (request.path() == "/ok.png") {
            EXPECT_TRUE(request.header("User-Agent").endsWith("VarnekPOS/1.0"));
            EXPECT_EQ(request.header("Accept-Language"), "ar,fr,en;q=0.9");
        }
    }

    const OfflineImageSyncProgress& progress = service.progress();
    EXPECT_FALSE(progress.isRunning);
    EXPECT_TRUE(progress.isComplete);
    EXPECT_EQ(progress.total, int(cases.size()) + 1);
    EXPECT_EQ(progress.done, 4);
    ASSERT_TRUE(service.stats());
    EXPECT_EQ(service.stats()->totalProducts, int(cases.size()));
    EXPECT_EQ(service.stats()->cachedProducts, 3);
    EXPECT_EQ(service.stats()->cachedCategories, 1);
    EXPECT_EQ(service.cachedCount(), 4);

    // Stored rows are skipped next time; only the refused ones are tried again.
    const qsizetype before = server.requests().size();
    EXPECT_EQ(QCoro::waitFor(service.downloadAllMissingImages()), 0);
    for (qsizetype i = before; i < server.requests().size(); ++i)
        EXPECT_NE(server.requests().at(i).path(), "/ok.png");

    // A deleted file counts as missing and is fetched again.
    const QString path = *ImageStorageService::instance().fastPathForHashSync(
        expected, QStringLiteral("categories"));
    ASSERT_TRUE(QFile::remove(path));
    ProductThumbnailCache::instance().invalidatePath(path);
    EXPECT_EQ(QCoro::waitFor(service.getStats(true)).missingCategories, 1);
    EXPECT_GE(QCoro::waitFor(service.downloadAllMissingImages()), 1);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(OfflineImageServiceTest, ThreeConnectionFailuresInARowPauseTheRun)
{
    const QString dead =
        QStringLiteral("http://127.0.0.1:%1/a.png").arg(testing::closedLoopbackPort());
    for (int i = 0; i < 6; ++i)
        addProduct(db, QStringLiteral("p%1").arg(i), dead);
    EXPECT_EQ(QCoro::waitFor(service.downloadAllMissingImages()), 0);
    EXPECT_TRUE(service.progress().isComplete);
    EXPECT_EQ(service.progress().done, 0);
    ASSERT_TRUE(service.stats());
    EXPECT_EQ(service.stats()->missingProducts, 6);
}

TEST_F(OfflineImageServiceTest, AStoreSwitchCancelsTheDownloadAndWritesNowhere)
{
    server.on("GET", "/slow.png", [](const ReceivedRequest&) {
        CannedReply reply = image(smallPng());
        reply.neverAnswer = true;
        return reply;
    });
    const qint64 id = addProduct(db, QStringLiteral("Slow"),
                                 server.url(QStringLiteral("/slow.png")).toString());
    const qint64 sameIdElsewhere = addProduct(other, QStringLiteral("Other"), QString());
    ASSERT_EQ(id, sameIdElsewhere);

    bool finished = false;
    bool stored = true;
    QObject::connect(&service, &OfflineImageService::onDemandFinished, [&](const QString&, bool s) {
        finished = true;
        stored = s;
    });
    service.cacheProductOnDemand(id, QStringLiteral("Slow"),
                                 server.url(QStringLiteral("/slow.png")).toString());
    // A second ask for the same product while the first is in flight starts nothing.
    service.cacheProductOnDemand(id, QStringLiteral("Slow"),
                                 server.url(QStringLiteral("/slow.png")).toString());
    ASSERT_TRUE(server.waitForRequests(1));

    service.init(&other);
    ASSERT_TRUE(testing::waitUntil([&] { return finished; }, 5000));
    EXPECT_FALSE(stored);
    EXPECT_EQ(service.onDemandInFlight(), 0);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(hashOf(db, QStringLiteral("products"), id).isEmpty());
    EXPECT_TRUE(hashOf(other, QStringLiteral("products"), id).isEmpty());
}

TEST_F(OfflineImageServiceTest, TimersStartTheFirstRunAfterFiveAndThreeSecondsThenEveryTenMinutes)
{
    ASSERT_TRUE(timers->count(QStringLiteral("firstRun")));
    ASSERT_TRUE(timers->count(QStringLiteral("periodic")));
    EXPECT_EQ(timers->at(QStringLiteral("firstRun")).interval, std::chrono::milliseconds(5000));
    EXPECT_FALSE(timers->at(QStringLiteral("firstRun")).repeat);
    EXPECT_EQ(timers->at(QStringLiteral("periodic")).interval, std::chrono::milliseconds(600000));
    EXPECT_TRUE(timers->at(QStringLiteral("periodic")).repeat);
    EXPECT_FALSE(timers->count(QStringLiteral("debounce")));

    const QByteArray png = smallPng();
    server.on("GET", "/ok.png", [&](const ReceivedRequest&) { return image(png); });
    const qint64 id = addProduct(db, QStringLiteral("Tea"),
                                 server.url(QStringLiteral("/ok.png")).toString());

    timers->at(QStringLiteral("firstRun")).callback();
    ASSERT_TRUE(timers->count(QStringLiteral("debounce")));
    EXPECT_EQ(timers->at(QStringLiteral("debounce")).interval, std::chrono::milliseconds(3000));
    EXPECT_TRUE(hashOf(db, QStringLiteral("products"), id).isEmpty());

    timers->at(QStringLiteral("debounce")).callback();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return !hashOf(db, QStringLiteral("products"), id).isEmpty(); }, 10000));
}

TEST(OfflineImageServiceUrlTest, CleaningAddresses)
{
    OfflineImageService::setVendorApiOrigin(QStringLiteral("https://api.example.test/"));
    struct Case
    {
        QString in;
        std::optional<QString> out;
    };
    const QList<Case> cases{
        {QStringLiteral("  "), std::nullopt},
        {QStringLiteral("cdn.example.test/a.png"),
         QStringLiteral("https://cdn.example.test/a.png")},
        {QStringLiteral("/uploads/a.png"),
         QStringLiteral("https://api.example.test/uploads/a.png")},
        {QStringLiteral("http://h.test/my picture.png"),
         QStringLiteral("http://h.test/my%20picture.png")},
        {QStringLiteral("https://h.test/a.png?x=1"), QStringLiteral("https://h.test/a.png?x=1")},
        {QStringLiteral("localhost:8080/a.png"), QStringLiteral("https://localhost:8080/a.png")},
        {QStringLiteral("file:///etc/passwd"), std::nullopt},
        {QStringLiteral("FTP://h.test/a.png"), std::nullopt},
        {QStringLiteral("javascript:alert(1)"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        const std::optional<QUrl> url = OfflineImageService::cleanAndParseUrl(c.in);
        ASSERT_EQ(url.has_value(), c.out.has_value());
        if (url) {
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), *c.out);
        }
    }
    OfflineImageService::setVendorApiOrigin({});
    EXPECT_FALSE(OfflineImageService::cleanAndParseUrl(QStringLiteral("/uploads/a.png")));
}

TEST(OfflineImageServiceUrlTest, ProgressFractionAndPercentage)
{
    EXPECT_EQ(OfflineImageSyncProgress{}.fraction(), 0.0);
    OfflineImageSyncProgress p;
    p.total = 3;
    p.done = 2;
    EXPECT_EQ(p.percentage(), 67);
    p.done = 5;
    EXPECT_EQ(p.fraction(), 1.0);
}

} // namespace
} // namespace varnek
