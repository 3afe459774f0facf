#pragma once

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace varnek {

// Shrinks pictures before they are stored or uploaded. The decoding and encoding run on a
// worker thread; the UI thread only waits for the answer.
class ImageCompressionService
{
public:
    // Inputs below this many bytes are kept as they come.
    static constexpr qsizetype minBytesToCompress = 61'440;
    static constexpr int maxDimension = 1024;
    static constexpr int quality = 80;

    static ImageCompressionService& instance();

    // Possibly smaller bytes; never fails: any problem gives the input back.
    static QCoro::Task<QByteArray> compress(QByteArray bytes);

    // The worker's own step, synchronous: decode, shrink to `maxDimension` on the longer
    // side, re-encode (PNG when the input is a PNG with real transparency, else JPEG) and
    // keep the result only when it is shorter than the input.
    static QByteArray compressNow(const QByteArray& bytes, int maxDimension, int quality);
};

} // namespace varnek
