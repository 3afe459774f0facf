#pragma once

// The shop's logo on a document. The path comes from the business settings, which a synced
// device or an imported backup may have filled with anything: it is read only when it names
// a regular file of modest size holding an image of modest dimensions, and any doubt means
// no logo (the document then shows the shop's name), never a failed document.

#include <QImage>
#include <QString>

namespace varnek {

struct PdfLogoLimits
{
    qint64 maxFileBytes = 4 * 1024 * 1024;
    int maxSide = 4096; // pixels, each way
};

// The logo, or a null image when there is none to show.
QImage loadPdfLogo(const QString& logoPath, const PdfLogoLimits& limits = {});

} // namespace varnek
