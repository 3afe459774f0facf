#include "core/services/image_compression_service.h"

#include "core/services/background_work.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <qcoro/qcorofuture.h>

namespace varnek {

namespace {

bool looksLikePng(const QByteArray& bytes)
{
    return bytes.size() > 8 && static_cast<unsigned char>(bytes[0]) == 0x89 && bytes[1] == 'P'
           && bytes[2] == 'N' && bytes[3] == 'G';
}

// True when at least one pixel is not fully opaque: only then is PNG worth its size.
bool hasRealTransparency(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) < 255)
                return true;
        }
    }
    return false;
}

} // namespace

QString ImageCompressionService::refusalOf(const QByteArray& bytes)
{
    QBuffer input;
    input.setData(bytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    const QSize size = reader.size();
    if (!size.isValid())
        return {};
    // As Qt counts an allocation: the pixels at the depth the picture decodes to.
    const QImage::Format format = reader.imageFormat();
    const qint64 depth = format == QImage::Format_Invalid
                             ? 32
                             : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 needed = qint64(size.width()) * size.height() * depth / 8;
    const qint64 allowed = qint64(decodeLimitMiB) * 1024 * 1024;
    if (needed <= allowed)
        return {};
    return QStringLiteral("The picture is too large to open: %1 × %2 pixels need %3 MiB, more "
                          "than the %4 MiB allowed")
        .arg(size.width())
        .arg(size.height())
        .arg((needed + 1024 * 1024 - 1) / (1024 * 1024))
        .arg(decodeLimitMiB);
}

void ImageCompressionService::limitDecoding(QImageReader& reader)
{
    reader.setAllocationLimit(decodeLimitMiB);
}

ImageCompressionService& ImageCompressionService::instance()
{
    static ImageCompressionService service;
    return service;
}

QByteArray ImageCompressionService::compressNow(const QByteArray& bytes, int maxDimension,
                                                int quality)
{
    try {
        QBuffer input;
        input.setData(bytes);
        input.open(QIODevice::ReadOnly);
        QImageReader reader(&input); // the format is recognised from the content
        limitDecoding(reader);
        QImage image = reader.read();
        if (image.isNull())
            return bytes;

        if (std::max(image.width(), image.height()) > maxDimension) {
            image = image.width() < image.height()
                        ? image.scaledToHeight(maxDimension, Qt::SmoothTransformation)
                        : image.scaledToWidth(maxDimension, Qt::SmoothTransformation);
        }

        QByteArray encoded;
        QBuffer output(&encoded);
        output.open(QIODevice::WriteOnly);
        const bool keepAlpha = looksLikePng(bytes) && hasRealTransparency(image);
        const bool written =
            keepAlpha ? image.save(&output, "PNG")
                      : image.convertToFormat(QImage::Format_RGB32).save(&output, "JPEG", quality);
        if (!written || encoded.isEmpty())
            return bytes;
        return encoded.size() < bytes.size() ? encoded : bytes;
    } catch (...) {
        return bytes;
    }
}

QCoro::Task<QByteArray> ImageCompressionService::compress(QByteArray bytes)
{
    if (bytes.isEmpty())
        co_return bytes;
    struct Outcome
    {
        QByteArray bytes;
        QString refusal;
    };
    // Small files are kept as they come, but their header is read too: a few bytes of PNG
    // may claim a picture no decoder should be asked to open later.
    // Kept in a named local: GCC 12 destroys a temporary lambda inside co_await twice.
    const auto done = runInBackground<Outcome>([bytes] {
        Outcome outcome;
        outcome.refusal = refusalOf(bytes);
        if (outcome.refusal.isEmpty())
            outcome.bytes = bytes.size() < minBytesToCompress
                                ? bytes
                                : compressNow(bytes, maxDimension, quality);
        return outcome;
    });
    const Outcome outcome = co_await done;
    if (!outcome.refusal.isEmpty())
        throw ImageTooLargeError(outcome.refusal.toStdString());
    co_return outcome.bytes.isEmpty() ? bytes : outcome.bytes;
}

} // namespace varnek
