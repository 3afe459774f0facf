#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>

#include <qcoro/qcorotask.h>

#include "core/services/image_compression_service.h"
#include "core/services/image_storage_service.h"
#include "platform/atomic_file.h"
#include "support/file_size_limit.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

// A picture that does not compress well (noise), encoded in the given format.
QByteArray noisyPicture(int width, int height, const char* format, bool withAlpha = false)
{
    QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgba(int(random->bounded(256)), int(random->bounded(256)),
                            int(random->bounded(256)), withAlpha && x < 4 ? 100 : 255);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, format == QByteArrayLiteral("JPEG") ? 100 : -1);
    return bytes;
}

QImage decode(const QByteArray& bytes) { return QImage::fromData(bytes); }

// CRC-32 of PNG chunks (ISO 3309), so a rewritten header still reads as a valid one.
quint32 pngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void putBigEndian(QByteArray& bytes, qsizetype at, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char((value >> (8 * (width - 1 - i))) & 0xFF);
}

// A real picture whose header claims other dimensions: what a decompression bomb, or a
// huge photo, looks like before its pixels are decoded.
QByteArray claimingSize(QByteArray bytes, quint32 width, quint32 height)
{
    if (bytes.startsWith("\x89PNG")) {
        putBigEndian(bytes, 16, width, 4);
        putBigEndian(bytes, 20, height, 4);
        putBigEndian(bytes, 29, pngCrc(bytes.mid(12, 17)), 4);
        return bytes;
    }
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    putBigEndian(bytes, frame + 5, height, 2);
    putBigEndian(bytes, frame + 7, width, 2);
    return bytes;
}

class ImageStorageServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { store().forgetRoot(); }
    void TearDown() override { store().forgetRoot(); }
    static ImageStorageService& store() { return ImageStorageService::instance(); }

    testing::TempFolders folders;
};

TEST_F(ImageStorageServiceTest, HashesThatAreNotExactly64LowerHexDigitsNeverBecomePaths)
{
    const QString good = ImageStorageService::computeHash("picture");
    struct Case
    {
        const char* what;
        QString hash;
        bool accepted;
    };
    const QList<Case> cases{
        {"a real hash", good, true},
        {"parent folder", QStringLiteral("../x"), false},
        {"parent folder padded to 64", QStringLiteral("../") + good.left(61), false},
        {"upper case", good.toUpper(), false},
        {"63 digits", good.left(63), false},
        {"65 digits", good + QLatin1Char('a'), false},
        {"a NUL inside", good.left(10) + QChar(u'\0') + good.mid(11), false},
        {"one character", QStringLiteral("a"), false},
        {"empty", QString(), false},
        {"a slash inside", good.left(30) + QLatin1Char('/') + good.mid(31), false},
    };
    QCoro::waitFor(
        store().pathForHash(good, ImageStorageService::kindProducts)); // resolves the root
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ImageStorageService::isValidHash(c.hash), c.accepted);
        EXPECT_EQ(QCoro::waitFor(store().pathForHash(c.hash, ImageStorageService::kindProducts))
                      .has_value(),
                  c.accepted);
        EXPECT_EQ(
            store().fastPathForHashSync(c.hash, ImageStorageService::kindProducts).has_value(),
            c.accepted);
        EXPECT_FALSE(QCoro::waitFor(store().readBytes(c.hash, ImageStorageService::kindProducts)));
    }
    // A kind that is not one of the three is refused the same way.
    EXPECT_FALSE(QCoro::waitFor(store().pathForHash(good, QStringLiteral("../products"))));
}

TEST_F(ImageStorageServiceTest, SyncPathIsUnknownUntilTheRootHasBeenResolved)
{
    const QString hash = ImageStorageService::computeHash("x");
    EXPECT_FALSE(store().fastPathForHashSync(hash, ImageStorageService::kindProducts));
    QCoro::waitFor(store().pathForHash(hash, ImageStorageService::kindProducts));
    EXPECT_TRUE(store().fastPathForHashSync(hash, ImageStorageService::kindProducts));
}

TEST_F(ImageStorageServiceTest, SavedBytesComeBackFromTheContentAddressedLayout)
{
    const QByteArray bytes = noisyPicture(40, 30, "PNG"); // small: stored as it comes
    ASSERT_LT(bytes.size(), ImageCompressionService::minBytesToCompress);

    const QString hash = QCoro::waitFor(
        store().saveBytes(bytes, ImageStorageService::kindCategories));
    EXPECT_EQ(hash, ImageStorageService::computeHash(bytes));
    EXPECT_TRUE(ImageStorageService::isValidHash(hash));

    const QString expected = QDir(folders.root()).absolutePath();
    const std::optional<QString> path = QCoro::waitFor(
        store().fileForHash(hash, ImageStorageService::kindCategories));
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->endsWith(QStringLiteral("/images/categories/") + hash.left(2)
                               + QLatin1Char('/') + hash + QStringLiteral(".jpg")))
        << path->toStdString();
    EXPECT_TRUE(path->startsWith(expected)) << path->toStdString();
    // Read twice: the remembered root must survive being handed out.
    EXPECT_EQ(QCoro::waitFor(store().readBytes(hash, ImageStorageService::kindCategories)), bytes);
    EXPECT_EQ(QCoro::waitFor(store().readBytes(hash, ImageStorageService::kindCategories)), bytes);

    // Another kind is another folder: the same hash is not found there.
    EXPECT_FALSE(QCoro::waitFor(store().fileForHash(hash, ImageStorageService::kindProducts)));
    EXPECT_FALSE(QCoro::waitFor(store().readBytes(hash, ImageStorageService::kindProducts)));
}

TEST_F(ImageStorageServiceTest, TheSamePictureSavedTwiceAtOnceGivesOneFile)
{
    const QByteArray bytes = noisyPicture(20, 20, "PNG");
    auto first = store().saveBytes(bytes, ImageStorageService::kindProducts);
    auto second = store().saveBytes(bytes, ImageStorageService::kindProducts);
    const QString a = QCoro::waitFor(std::move(first));
    const QString b = QCoro::waitFor(std::move(second));
    EXPECT_EQ(a, b);

    int files = 0;
    QDirIterator it(folders.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        if (name.contains(QStringLiteral("/images/")))
            ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(ImageStorageServiceTest, EmptyBytesAreRefusedWithTheirMessage)
{
    EXPECT_EQ(testing::errorOf(store().saveBytes({}, ImageStorageService::kindProducts)),
              QStringLiteral("Cannot save empty image bytes"));
}

TEST_F(ImageStorageServiceTest, AFailedWriteLeavesNoPartialFileAndReportsTheFailure)
{
    const QByteArray bytes = noisyPicture(60, 60, "PNG");
    ASSERT_GT(bytes.size(), 4096);
    ASSERT_LT(bytes.size(), ImageCompressionService::minBytesToCompress);
    const QString hash = ImageStorageService::computeHash(bytes);
    QCoro::waitFor(store().pathForHash(hash, ImageStorageService::kindProducts));
    QString error;
    {
        testing::FileSizeLimit limit(1024);
        error = testing::errorOf(store().saveBytes(bytes, ImageStorageService::kindProducts));
    }
    EXPECT_FALSE(error.isEmpty());
    const QString path = *store().fastPathForHashSync(hash, ImageStorageService::kindProducts);
    EXPECT_FALSE(QFileInfo::exists(path));
    // Nothing else (a temporary file) is left beside it either.
    EXPECT_TRUE(
        QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // Once the disk has room again the same picture is stored whole.
    EXPECT_EQ(QCoro::waitFor(store().saveBytes(bytes, ImageStorageService::kindProducts)), hash);
    EXPECT_EQ(readWholeFile(path).bytes, bytes);
}

TEST_F(ImageStorageServiceTest, ATransparentPngKeepsItsAlphaUnderTheJpgName)
{
    const QByteArray bytes = noisyPicture(300, 300, "PNG", true);
    ASSERT_GE(bytes.size(), ImageCompressionService::minBytesToCompress);
    const QString hash = QCoro::waitFor(
        store().saveBytes(bytes, ImageStorageService::kindProducts));
    const auto stored = QCoro::waitFor(store().readBytes(hash, ImageStorageService::kindProducts));
    ASSERT_TRUE(stored);
    const QImage image = decode(*stored);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 100);
}

TEST(ImageCompressionServiceTest, SizesAndThresholds)
{
    struct Case
    {
        const char* what;
        int width;
        int height;
        int expectedWidth;
        int expectedHeight;
    };
    const QList<Case> cases{
        {"wide", 3000, 1500, 1024, 512},
        {"tall", 1500, 3000, 512, 1024},
        {"small enough", 800, 600, 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray input = noisyPicture(c.width, c.height, "PNG");
        ASSERT_GE(input.size(), ImageCompressionService::minBytesToCompress);
        const QByteArray output = QCoro::waitFor(ImageCompressionService::compress(input));
        EXPECT_LT(output.size(), input.size());
        EXPECT_TRUE(output.startsWith("\xFF\xD8")) << "re-encoded as JPEG";
        const QImage image = decode(output);
        EXPECT_EQ(image.width(), c.expectedWidth);
        EXPECT_EQ(image.height(), c.expectedHeight);
    }
}

TEST(ImageCompressionServiceTest, InputsBelowTheThresholdOrUndecodableComeBackUnchanged)
{
    QByteArray justBelow = noisyPicture(200, 200, "PNG");
    ASSERT_GT(justBelow.size(), ImageCompressionService::minBytesToCompress);
    justBelow = justBelow.left(ImageCompressionService::minBytesToCompress - 1);
    EXPECT_EQ(QCoro::waitFor(ImageCompressionService::compress(justBelow)), justBelow);

    const QByteArray garbage(ImageCompressionService::minBytesToCompress, 'x');
    EXPECT_EQ(QCoro::waitFor(ImageCompressionService::compress(garbage)), garbage);
    EXPECT_TRUE(QCoro::waitFor(ImageCompressionService::compress({})).isEmpty());

    // At the threshold the picture is compressed, but a JPEG that would grow is kept.
    const QByteArray tightJpeg = noisyPicture(240, 240, "JPEG");
    ASSERT_GE(tightJpeg.size(), ImageCompressionService::minBytesToCompress);
    const QByteArray out = QCoro::waitFor(ImageCompressionService::compress(tightJpeg));
    EXPECT_LE(out.size(), tightJpeg.size());
}

// A picture is decoded whole before it is shrunk: one whose pixels would take more than
// the decoding limit is refused with an error that says so, however small its file, and
// nothing of it is stored.
TEST_F(ImageStorageServiceTest, PicturesPastTheDecodingLimitAreRefused)
{
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool refused;
    } cases[] = {
        {"JPEG claiming 60000 × 60000", claimingSize(noisyPicture(240, 240, "JPEG"), 60000, 60000),
         true},
        {"PNG claiming 20000 × 20000", claimingSize(noisyPicture(200, 200, "PNG"), 20000, 20000),
         true},
        {"small PNG claiming 30000 × 30000",
         claimingSize(noisyPicture(20, 20, "PNG"), 30000, 30000), true},
        {"PNG of 3000 × 1500", noisyPicture(3000, 1500, "PNG"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer header;
        header.setData(c.bytes);
        header.open(QIODevice::ReadOnly);
        ASSERT_TRUE(QImageReader(&header).size().isValid()) << "the header still reads";
        const QString compressError = testing::errorOf(ImageCompressionService::compress(c.bytes));
        const QString saveError = testing::errorOf(
            store().saveBytes(c.bytes, ImageStorageService::kindProducts));
        if (!c.refused) {
            EXPECT_TRUE(compressError.isEmpty()) << compressError.toStdString();
            EXPECT_TRUE(saveError.isEmpty()) << saveError.toStdString();
            continue;
        }
        EXPECT_TRUE(compressError.contains(QStringLiteral("too large")))
            << compressError.toStdString();
        EXPECT_EQ(saveError, compressError);
        EXPECT_FALSE(QFileInfo::exists(*QCoro::waitFor(store().pathForHash(
            ImageStorageService::computeHash(c.bytes), ImageStorageService::kindProducts))));
    }
}

} // namespace
} // namespace varnek
