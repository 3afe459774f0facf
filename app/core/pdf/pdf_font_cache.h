#pragma once

// The fonts and the ready font theme of the app's PDF documents. Everything completes at
// once: the fonts come from the program's own resources, loaded on first use.

#include <QFont>
#include <QStringList>

#include "core/fonts/embedded_fonts.h"

namespace varnek {

// What a document draws with: Noto Sans for Latin text, with Noto Sans Arabic taking
// over, glyph by glyph, for whatever Noto Sans has no glyph for, and Inter after it.
struct PdfTheme
{
    QFont base;
    QFont bold;
    QStringList fallbackFamilies; // after the base family, in order

    // The base or bold font at a size, with the fallback chain in place.
    QFont font(qreal pointSize, bool boldWeight = false) const;
};

class PdfFontCache
{
public:
    static const EmbeddedFont& latinRegular() { return EmbeddedFonts::notoRegular(); }
    static const EmbeddedFont& latinBold() { return EmbeddedFonts::notoBold(); }
    static const EmbeddedFont& arabicRegular() { return EmbeddedFonts::notoArabicRegular(); }
    static const EmbeddedFont& arabicBold() { return EmbeddedFonts::notoArabicBold(); }
    // Built on the first call; every later call returns the same theme.
    static const PdfTheme& defaultTheme();
};

} // namespace varnek
