#include "core/pdf/pdf_font_cache.h"

namespace varnek {

QFont PdfTheme::font(qreal pointSize, bool boldWeight) const
{
    QFont f = boldWeight ? bold : base;
    f.setPointSizeF(pointSize);
    return f;
}

const PdfTheme& PdfFontCache::defaultTheme()
{
    static const PdfTheme theme = [] {
        PdfTheme t;
        // The Arabic regular and bold files share one family; the weight picks the file.
        t.fallbackFamilies = {arabicRegular().family};
        if (arabicBold().family != arabicRegular().family)
            t.fallbackFamilies << arabicBold().family;
        // Last, for the few signs neither Noto file draws (the minus sign of amounts), so
        // no glyph is taken from whatever fonts the machine happens to have.
        EmbeddedFonts::interBold();
        t.fallbackFamilies << EmbeddedFonts::interRegular().family;
        const QStringList regularFamilies = QStringList{latinRegular().family} + t.fallbackFamilies;
        t.base = latinRegular().font(10);
        t.base.setFamilies(regularFamilies);
        t.bold = latinBold().font(10);
        t.bold.setFamilies(QStringList{latinBold().family} + t.fallbackFamilies);
        return t;
    }();
    return theme;
}

} // namespace varnek
