// Documents embed the program's own fonts and keep Arabic readable: a real PDF is written
// with QPdfWriter and read back with poppler's tools.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "core/constants/currency_formatter.h"
#include "core/fonts/embedded_fonts.h"
#include "core/pdf/pdf_font_cache.h"
#include "core/utils/pdf_text_utils.h"
#include "support/pdf_inspect.h"

namespace varnek {
namespace {

TEST(PdfFontCacheTest, EveryEmbeddedFontLoadsOnceWithItsFamily)
{
    const struct
    {
        const EmbeddedFont& (*get)();
        const char* key;
        const char* family;
        int weight;
    } fonts[] = {
        {&EmbeddedFonts::notoRegular, "notoR", "Noto Sans", 400},
        {&EmbeddedFonts::notoBold, "notoB", "Noto Sans", 700},
        {&EmbeddedFonts::notoArabicRegular, "notoArR", "Noto Sans Arabic", 400},
        {&EmbeddedFonts::notoArabicBold, "notoArB", "Noto Sans Arabic", 700},
        {&EmbeddedFonts::cairoRegular, "cairoR", "Cairo", 400},
        {&EmbeddedFonts::cairoBold, "cairoB", "Cairo", 700},
        {&EmbeddedFonts::interRegular, "interR", "Inter", 400},
        {&EmbeddedFonts::interBold, "interB", "Inter", 700},
    };
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.key);
        const EmbeddedFont& font = f.get();
        EXPECT_TRUE(font.isLoaded());
        EXPECT_EQ(font.key, QLatin1String(f.key));
        EXPECT_EQ(font.family, QLatin1String(f.family));
        EXPECT_EQ(font.weight, f.weight);
        EXPECT_EQ(&f.get(), &font); // cached, not loaded again
        EXPECT_FALSE(EmbeddedFonts::_bd(font.key, font.resource).isEmpty());
    }
    EXPECT_EQ(&PdfFontCache::latinRegular(), &EmbeddedFonts::notoRegular());
    EXPECT_EQ(&PdfFontCache::arabicBold(), &EmbeddedFonts::notoArabicBold());
}

TEST(PdfFontCacheTest, AMissingResourceIsReportedNotLoaded)
{
    const EmbeddedFont& missing = EmbeddedFonts::_font(QStringLiteral("missing"),
                                                       QStringLiteral(":/fonts/none.ttf"), 400);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_TRUE(
        EmbeddedFonts::_bd(QStringLiteral("missing"), QStringLiteral(":/fonts/none.ttf")).isEmpty());
}

TEST(PdfFontCacheTest, DefaultThemeFallsBackFromLatinToArabic)
{
    const PdfTheme& theme = PdfFontCache::defaultTheme();
    EXPECT_EQ(&PdfFontCache::defaultTheme(), &theme);
    EXPECT_EQ(theme.base.families(),
              (QStringList{QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic"),
                           QStringLiteral("Inter")}));
    EXPECT_EQ(theme.bold.families(), theme.base.families());
    EXPECT_EQ(theme.bold.weight(), QFont::Bold);
    EXPECT_EQ(theme.base.weight(), QFont::Normal);
    EXPECT_EQ(theme.font(14, true).pointSizeF(), 14);
}

TEST(PdfFontCacheTest, APdfKeepsArabicInReadingOrderWithEmbeddedFonts)
{
    ActiveCurrency::reset();
    CurrencyCacheData mad;
    mad.currency = CurrencyInfo::builtInMad();
    ActiveCurrency::replace(mad);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("invoice.pdf"));
    struct Line
    {
        QString text;
        bool rightToLeft;
    };
    // pdftotext guesses each page's reading direction from the letters on it, so the
    // Arabic lines have their own page, as an Arabic document would.
    const QList<Line> lines{
        {PdfTextUtils::prepare(
             QStringLiteral("Arrêtée la présente facture à la somme de : 1 234,50 DH")),
         false},
        {PdfTextUtils::prepare(QStringLiteral("فاتورة رقم 15 للعميل أحمد")), true},
        {PdfTextUtils::formatMoney(QStringLiteral("ar"), -1234.5), true},
        {PdfTextUtils::prepare(QStringLiteral("المجموع "))
             + PdfTextUtils::formatMoney(QStringLiteral("ar"), 987654),
         true},
    };
    {
        QPdfWriter writer(path);
        writer.setResolution(300);
        QPainter painter(&writer);
        const PdfTheme& theme = PdfFontCache::defaultTheme();
        qreal y = 200;
        for (int i = 0; i < lines.size(); ++i) {
            if (i == 1) {
                writer.newPage();
                y = 200;
            }
            painter.setFont(theme.font(12, i == 1));
            QTextOption option(Qt::AlignAbsolute
                               | (lines.at(i).rightToLeft ? Qt::AlignRight : Qt::AlignLeft));
            option.setTextDirection(lines.at(i).rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            painter.drawText(QRectF(100, y, writer.width() - 200, 120), lines.at(i).text, option);
            y += 150;
        }
        // Cairo is carried as WOFF; the writer embeds it like any TrueType file.
        painter.setFont(EmbeddedFonts::cairoRegular().font(12));
        painter.drawText(QPointF(100, y), QStringLiteral("مرحبا بكم"));
        ASSERT_TRUE(painter.end());
    }
    ActiveCurrency::reset();

    const testing::PdfInspect pdf = testing::PdfInspect::ofFile(path);
    const QString text = testing::PdfInspect::readable(pdf.text());
    ASSERT_FALSE(text.isEmpty()) << "pdftotext could not read the document";
    for (const char* expected :
         {"فاتورة رقم 15 للعميل أحمد", "Arrêtée la présente facture à la somme de : 1 234,50 DH",
          "\u2212 1 234,50 د.م", "المجموع 987 654,00 د.م"}) {
        EXPECT_TRUE(text.contains(testing::PdfInspect::readable(QString::fromUtf8(expected))))
            << expected << "\n--- got ---\n"
            << text.toStdString();
    }

    // Each direction on its own page, as it was drawn.
    const QStringList pages = pdf.pageTexts();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pdf.pageCount(), 2);
    EXPECT_TRUE(testing::PdfInspect::readable(pages.at(0))
                    .contains(testing::PdfInspect::readable(
                        QStringLiteral("Arrêtée la présente facture"))));
    EXPECT_TRUE(testing::PdfInspect::readable(pages.at(1))
                    .contains(testing::PdfInspect::readable(QStringLiteral("فاتورة رقم 15"))));

    const QList<testing::PdfFont> fonts = pdf.fonts();
    ASSERT_FALSE(fonts.isEmpty());
    bool latin = false;
    bool arabic = false;
    bool cairo = false;
    for (const testing::PdfFont& font : fonts) {
        SCOPED_TRACE(font.name.toStdString());
        EXPECT_TRUE(font.embedded);
        latin = latin || font.name.contains(QLatin1String("NotoSans-"));
        arabic = arabic || font.name.contains(QLatin1String("NotoSansArabic"));
        cairo = cairo || font.name.contains(QLatin1String("Cairo"));
        EXPECT_TRUE(font.name.contains(QLatin1String("NotoSans"))
                    || font.name.contains(QLatin1String("Inter"))
                    || font.name.contains(QLatin1String("Cairo")))
            << "a font the program does not carry";
    }
    EXPECT_TRUE(latin);
    EXPECT_TRUE(arabic);
    EXPECT_TRUE(cairo);
}

} // namespace
} // namespace varnek
