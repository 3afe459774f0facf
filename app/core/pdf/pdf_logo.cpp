#include "core/pdf/pdf_logo.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace varnek {

QImage loadPdfLogo(const QString& logoPath, const PdfLogoLimits& limits)
{
    if (logoPath.trimmed().isEmpty())
        return {};
    // A folder, a device (/dev/zero), a pipe or a socket is no image, and reading one could
    // hang or never end.
    const QFileInfo info(logoPath);
    if (!info.isFile() || info.size() > limits.maxFileBytes)
        return {};
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file may have grown since it was looked at: never read past the cap.
    QByteArray bytes = file.read(limits.maxFileBytes + 1);
    if (bytes.isEmpty() || bytes.size() > limits.maxFileBytes)
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A small file can still claim an enormous picture; its size is read before its pixels.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > limits.maxSide || size.height() > limits.maxSide)
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.width() > limits.maxSide || image.height() > limits.maxSide)
        return {};
    return image;
}

} // namespace varnek
