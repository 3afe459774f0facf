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
    if (bytes.isEmpty() || bytes.size() < minBytesToCompress)
        co_return bytes;
    // Kept in a named local: GCC 12 destroys a temporary lambda inside co_await twice.
    const auto done = runInBackground<QByteArray>(
        [bytes] { return compressNow(bytes, maxDimension, quality); });
    const QByteArray result = co_await done;
    co_return result.isEmpty() ? bytes : result;
}

} // namespace varnek
