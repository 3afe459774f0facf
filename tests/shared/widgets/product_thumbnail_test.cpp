#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>

#include "core/database/app_database.h"
#include "core/database/schema_creation.h"
#include "core/database/table_ops.h"
#include "core/services/image_storage_service.h"
#include "core/services/offline_image_service.h"
#include "core/services/product_thumbnail_cache.h"
#include "core/theme/app_theme.h"
#include "core/theme/vk_theme_tokens.h"
#include "shared/widgets/product_thumbnail.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

QByteArray pictureBytes(QColor colour, int width = 60, int height = 60, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, width, height), 8, 8);
    painter.setBrush(colour.lighter(150));
    painter.drawEllipse(QRectF(width * 0.25, height * 0.25, width * 0.5, height * 0.5));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

Product product(qint64 id, QString name)
{
    Product p;
    p.id = id;
    p.name = std::move(name);
    return p;
}

// A placeholder in the app's own colours: a soft tile with the product's initial.
QWidget* placeholderFor(const QString& name)
{
    auto* label = new QLabel(name.left(1));
    label->setAlignment(Qt::AlignCenter);
    const VkThemeTokens t = vk(label);
    label->setStyleSheet(
        QStringLiteral("background:%1;color:%2;border:1px solid %3;border-radius:10px;"
                       "font-size:28px;font-weight:600;")
            .arg(t.surface2.name(), t.ink3.name(), t.border.name()));
    return label;
}

class ProductThumbnailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ImageStorageService::instance().forgetRoot();
        ProductThumbnailCache::instance().clearAll();
        AppTheme::setMotionEnabled(true);
        AppTheme::setEffectsEnabled(true);
    }
    void TearDown() override
    {
        ProductThumbnail::setDatabase(nullptr);
        ImageStorageService::instance().forgetRoot();
        ProductThumbnailCache::instance().clearAll();
        AppTheme::setMotionEnabled(true);
        AppTheme::setEffectsEnabled(true);
    }

    static bool showsPicture(ProductThumbnail& t)
    {
        return testing::waitUntil([&] { return t.shown() == ProductThumbnail::Shown::Picture; },
                                  5000);
    }

    testing::TempFolders folders;
};

TEST_F(ProductThumbnailTest, SourcesFromRowBytesStoredHashLegacyPathAndInlineAddress)
{
    const QString hash = QCoro::waitFor(ImageStorageService::instance().saveBytes(
        pictureBytes(Qt::red), ImageStorageService::kindProducts));
    const QString legacy = folders.root() + QStringLiteral("/legacy.png");
    {
        QFile file(legacy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pictureBytes(Qt::green));
    }
    struct Case
    {
        const char* what;
        std::function<void(Product&)> fill;
        QColor expected;
    };
    const QList<Case> cases{
        {"row bytes", [](Product& p) { p.imageBytes = pictureBytes(Qt::blue); }, Qt::blue},
        {"stored hash", [&](Product& p) { p.imageHash = hash; }, Qt::red},
        {"legacy path", [&](Product& p) { p.imagePath = legacy; }, Qt::green},
        {"inline address",
         [](Product& p) {
             p.imageUrl = QStringLiteral("data:image/png;base64,\n")
                          + QString::fromLatin1(pictureBytes(Qt::magenta).toBase64());
         },
         Qt::magenta},
    };
    qint64 id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Product p = product(id++, QStringLiteral("Tea"));
        c.fill(p);
        ProductThumbnail thumbnail(p, 96);
        thumbnail.resize(96, 96);
        ASSERT_TRUE(showsPicture(thumbnail));
        const QImage shot = thumbnail.grab().toImage();
        EXPECT_EQ(QColor(shot.pixel(5, 48)).name(), QColor(c.expected).name());
    }
}

TEST_F(ProductThumbnailTest, NothingUsableShowsThePlaceholderOrNothing)
{
    Product bare = product(10, QStringLiteral("Bare"));
    ProductThumbnail empty(bare, 80);
    EXPECT_EQ(empty.shown(), ProductThumbnail::Shown::Nothing);

    // A legacy path whose file is gone and a stored hash whose file is gone: the placeholder.
    Product gone = product(11, QStringLiteral("Gone"));
    gone.imagePath = folders.root() + QStringLiteral("/deleted.png");
    gone.imageHash = ImageStorageService::computeHash("deleted");
    ProductThumbnail withPlaceholder(gone, 80, ProductThumbnail::Fit::Cover,
                                     new QLabel(QStringLiteral("?")));
    testing::pumpEvents(100);
    EXPECT_EQ(withPlaceholder.shown(), ProductThumbnail::Shown::Placeholder);

    // Undecodable row bytes fall back too.
    Product broken = product(12, QStringLiteral("Broken"));
    broken.imageBytes = QByteArray("not a picture at all");
    ProductThumbnail fallback(broken, 80, ProductThumbnail::Fit::Cover,
                              new QLabel(QStringLiteral("?")));
    EXPECT_TRUE(testing::waitUntil(
        [&] { return fallback.shown() == ProductThumbnail::Shown::Placeholder; }, 5000));
}

TEST_F(ProductThumbnailTest, DecodeSizeShrinksInFastModeWithinBounds)
{
    struct Case
    {
        int size;
        bool fast;
        int expected;
    };
    const QList<Case> cases{{240, false, 240}, {96, false, 96}, {240, true, 144},
                            {96, true, 96},    {160, true, 96}, {400, true, 150}};
    for (const Case& c : cases) {
        AppTheme::setMotionEnabled(!c.fast);
        EXPECT_EQ(ProductThumbnail::decodeSize(c.size), c.expected) << c.size << " fast " << c.fast;
    }
}

TEST_F(ProductThumbnailTest, InlineCacheKeepsTheNewestAndTrimsForFastMode)
{
    ProductThumbnailCache& cache = ProductThumbnailCache::instance();
    for (qint64 id = 1; id <= 305; ++id)
        cache.putInline(id, QByteArray("x"), false);
    EXPECT_EQ(cache.inlineCount(), 300);
    EXPECT_FALSE(cache.inlineBytes(5));
    EXPECT_TRUE(cache.inlineBytes(6));
    cache.putInline(6, QByteArray("y"), false); // stored again: now the newest
    cache.trimCacheForFastMode(false);
    EXPECT_EQ(cache.inlineCount(), 100);
    EXPECT_EQ(cache.inlineBytes(6), QByteArray("y"));
    EXPECT_FALSE(cache.inlineBytes(7));
    cache.putInline(500, std::nullopt, true); // a negative entry
    EXPECT_EQ(cache.inlineBytes(500), QByteArray());
    cache.trimCacheForFastMode(true);
    EXPECT_EQ(cache.inlineCount(), 0);

    cache.setCachedPath(QStringLiteral("abc"), QStringLiteral("products"), QStringLiteral("/p"));
    cache.setCachedPath(QStringLiteral("abc"), QStringLiteral("categories"), QStringLiteral("/c"));
    cache.setCachedPath(QStringLiteral("abd"), QStringLiteral("products"), QStringLiteral("/d"));
    cache.invalidateHash(QStringLiteral("abc"));
    EXPECT_FALSE(cache.cachedPath(QStringLiteral("abc"), QStringLiteral("products")));
    EXPECT_FALSE(cache.cachedPath(QStringLiteral("abc"), QStringLiteral("categories")));
    EXPECT_TRUE(cache.cachedPath(QStringLiteral("abd"), QStringLiteral("products")));
}

TEST_F(ProductThumbnailTest, TwoThumbnailsOfOneProductReadItsInlineBytesOnceAndBothShowThem)
{
    AppDatabase db{QStringLiteral("thumbs.db"), storeSchemaHooks()};
    ProductsCompanion values = ProductsCompanion::insert(QStringLiteral("Inline"), 1.0);
    values.imageBytes = std::optional<QByteArray>(pictureBytes(Qt::darkCyan));
    const qint64 id = QCoro::waitFor(db.write(
        [values](SqlConnection& c) { return insertRow(c, values); }, {QStringLiteral("products")}));
    ProductThumbnail::setDatabase(&db);
    // Lists carry rows without their blobs: the thumbnail reads them itself.
    ProductThumbnail a(product(id, QStringLiteral("Inline")), 88);
    ProductThumbnail b(product(id, QStringLiteral("Inline")), 88);
    EXPECT_TRUE(showsPicture(a));
    EXPECT_TRUE(showsPicture(b));
    EXPECT_EQ(ProductThumbnailCache::instance().inlineCount(), 1);
    ProductThumbnail::setDatabase(nullptr);
    QCoro::waitFor(db.close());
}

TEST_F(ProductThumbnailTest, RendersLightDarkAndRightToLeft)
{
    const QString folder = qEnvironmentVariable("VARNEK_SHOTS_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VARNEK_SHOTS_DIR not set";
    QDir().mkpath(folder);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString hash = QCoro::waitFor(ImageStorageService::instance().saveBytes(
        pictureBytes(QColor(0xFFE0A030), 300, 200, "JPEG"), ImageStorageService::kindProducts));
    for (const bool dark : {false, true}) {
        for (const bool arabic : {false, true}) {
            const QString language = arabic ? QStringLiteral("ar") : QStringLiteral("en");
            const QColor brand = QColor::fromRgba(0xFF1E45E0);
            AppTheme::applyTheme(*app, dark ? AppTheme::darkTheme(language, brand)
                                            : AppTheme::lightTheme(language, brand));
            auto page = std::make_unique<QWidget>();
            page->setAutoFillBackground(true);
            page->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            auto* grid = new QGridLayout(page.get());
            QList<ProductThumbnail*> thumbs;
            const QStringList names =
                arabic ? QStringList{QStringLiteral("شاي"), QStringLiteral("قهوة"),
                                     QStringLiteral("خبز"), QStringLiteral("حليب")}
                       : QStringList{QStringLiteral("Tea"), QStringLiteral("Coffee"),
                                     QStringLiteral("Bread"), QStringLiteral("Milk")};
            Product bytes = product(1, names[0]);
            bytes.imageBytes = pictureBytes(brand, 120, 80);
            Product stored = product(2, names[1]);
            stored.imageHash = hash;
            Product contained = product(3, names[2]);
            contained.imageHash = hash;
            Product none = product(4, names[3]);
            thumbs << new ProductThumbnail(bytes, 120) << new ProductThumbnail(stored, 120)
                   << new ProductThumbnail(contained, 120, ProductThumbnail::Fit::Contain)
                   << new ProductThumbnail(none, 120, ProductThumbnail::Fit::Cover,
                                           placeholderFor(names[3]));
            for (int i = 0; i < thumbs.size(); ++i) {
                thumbs[i]->setFixedSize(120, 120);
                grid->addWidget(thumbs[i], 0, i);
                auto* caption = new QLabel(names[i]);
                caption->setAlignment(Qt::AlignCenter);
                grid->addWidget(caption, 1, i);
            }
            page->resize(600, 200);
            page->show();
            ASSERT_TRUE(testing::waitUntil(
                [&] {
                    return thumbs[0]->shown() == ProductThumbnail::Shown::Picture
                           && thumbs[1]->shown() == ProductThumbnail::Shown::Picture
                           && thumbs[2]->shown() == ProductThumbnail::Shown::Picture;
                },
                5000));
            QApplication::processEvents();
            const QString name = QStringLiteral("%1/thumbnail_%2_%3.png")
                                     .arg(folder,
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                          arabic ? QStringLiteral("rtl") : QStringLiteral("ltr"));
            EXPECT_TRUE(page->grab().save(name)) << name.toStdString();
        }
    }
    app->setStyleSheet(QString());
}

} // namespace
} // namespace varnek
