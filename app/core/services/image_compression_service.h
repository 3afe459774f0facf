#pragma once

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <stdexcept>

class QImageReader;

namespace varnek {

// A picture whose pixels would take more memory than decoding allows; it is not decoded.
class ImageTooLargeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Shrinks pictures before they are stored or uploaded. The decoding and encoding run on a
// worker thread; the UI thread only waits for the answer.
class ImageCompressionService
{
public:
    // Inputs below this many bytes are kept as they come.
    static constexpr qsizetype minBytesToCompress = 61'440;
    static constexpr int maxDimension = 1024;
    static constexpr int quality = 80;
    // Pictures are decoded whole before they are shrunk. Past this many mebibytes of
    // pixels (a 32-megapixel photo at four bytes a pixel) one is refused, not decoded:
    // synced rows and picked files alike may carry pictures no till can hold in memory.
    static constexpr int decodeLimitMiB = 128;

    static ImageCompressionService& instance();

    // Possibly smaller bytes. Throws ImageTooLargeError for a picture whose header claims
    // more pixels than the decoding limit, whatever the size of its file; any other problem
    // gives the input back.
    static QCoro::Task<QByteArray> compress(QByteArray bytes);

    // Why the picture would not be decoded (its header claims more pixels than the limit),
    // or empty; reads the header only.
    static QString refusalOf(const QByteArray& bytes);
    // Sets the decoding limit on a reader, for the formats whose header tells no size.
    static void limitDecoding(QImageReader& reader);

    // The worker's own step, synchronous: decode, shrink to `maxDimension` on the longer
    // side, re-encode (PNG when the input is a PNG with real transparency, else JPEG) and
    // keep the result only when it is shorter than the input.
    static QByteArray compressNow(const QByteArray& bytes, int maxDimension, int quality);
};

} // namespace varnek
