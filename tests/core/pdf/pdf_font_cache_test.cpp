// Documents embed the program's own fonts and keep Arabic readable: a real PDF is written
// with QPdfWriter and read back with poppler's tools.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/constants/currency_formatter.h"
#include "core/fonts/embedded_fonts.h"
#include "core/pdf/pdf_font_cache.h"
#include "core/utils/pdf_text_utils.h"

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

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What a reader sees: presentation forms back to letters, direction marks dropped. Blanks
// go too: pdftotext moves them across the edges of right-to-left runs.
QString readable(QString text)
{
    text.removeIf([](QChar c) { return c.isSpace(); });
    text = text.normalized(QString::NormalizationForm_KC);
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
               || (u >= 0x2066 && u <= 0x2069);
    });
    return text;
}

TEST(PdfFontCacheTest, APdfKeepsArabicInReadingOrderWithEmbeddedFonts)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdffonts = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
    if (pdftotext.isEmpty() || pdffonts.isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdffonts) are not installed";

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

    const QString text = readable(run(pdftotext, {path, QStringLiteral("-")}));
    ASSERT_FALSE(text.isEmpty()) << "pdftotext could not read the document";
    for (const char* expected :
         {"فاتورة رقم 15 للعميل أحمد", "Arrêtée la présente facture à la somme de : 1 234,50 DH",
          "\u2212 1 234,50 د.م", "المجموع 987 654,00 د.م"}) {
        EXPECT_TRUE(text.contains(readable(QString::fromUtf8(expected))))
            << expected << "\n--- got ---\n"
            << text.toStdString();
    }

    const QString fonts = run(pdffonts, {path});
    ASSERT_FALSE(fonts.isEmpty());
    const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    bool latin = false;
    bool arabic = false;
    bool cairo = false;
    for (const QString& row : rows) {
        const QStringList columns = row.simplified().split(QLatin1Char(' '));
        SCOPED_TRACE(row.toStdString());
        // Name, type words, encoding, then emb/sub/uni: "yes" in the embedded column.
        ASSERT_GE(columns.size(), 6);
        EXPECT_EQ(columns.at(columns.size() - 5), QStringLiteral("yes"));
        latin = latin || columns.first().contains(QLatin1String("NotoSans-"));
        arabic = arabic || columns.first().contains(QLatin1String("NotoSansArabic"));
        cairo = cairo || columns.first().contains(QLatin1String("Cairo"));
        EXPECT_TRUE(columns.first().contains(QLatin1String("NotoSans"))
                    || columns.first().contains(QLatin1String("Inter"))
                    || columns.first().contains(QLatin1String("Cairo")))
            << "a font the program does not carry";
    }
    EXPECT_TRUE(latin) << fonts.toStdString();
    EXPECT_TRUE(arabic) << fonts.toStdString();
    EXPECT_TRUE(cairo) << fonts.toStdString();
}

} // namespace
} // namespace varnek
