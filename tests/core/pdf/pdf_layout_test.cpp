// The paged layout of documents, read back with poppler's tools: pages as counted, header
// and footer on each, tables that repeat their header and never cut a row, right-to-left
// pages drawn as the mirror of left-to-right ones.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include "core/pdf/pdf_layout.h"
#include "core/utils/pdf_text_utils.h"
#include "support/pdf_inspect.h"
#include "support/qt_printers.h"

namespace varnek {
namespace {

using testing::PdfInspect;

const PdfTextStyle kSmall{.size = 8};

// A document with a one-line header and a footer holding the page number out of the count.
class PagedDocumentTest : public ::testing::Test
{
protected:
    static std::unique_ptr<PdfPagedDocument> document(
        Qt::LayoutDirection direction = Qt::LeftToRight)
    {
        PdfPageSetup setup;
        setup.direction = direction;
        auto doc = std::make_unique<PdfPagedDocument>(setup, PdfFontCache::defaultTheme());
        doc->setHeader([](const PdfCanvas&, qreal) { return 30.0; },
                       [](PdfCanvas& canvas, const QRectF& area, const PdfPageInfo&) {
                           canvas.drawText(area, QStringLiteral("Atlas Shop header"), kSmall);
                       });
        doc->setFooter([](const PdfCanvas&, qreal) { return 20.0; },
                       [](PdfCanvas& canvas, const QRectF& area, const PdfPageInfo& page) {
                           PdfTextStyle style = kSmall;
                           style.align = PdfAlign::trailing;
                           canvas.drawText(area, QStringLiteral("Folio ") + page.label(), style);
                       });
        return doc;
    }

    // Each page's text with blanks and direction marks dropped.
    static QStringList readablePages(const QByteArray& pdf)
    {
        QStringList pages = PdfInspect(pdf).pageTexts();
        for (QString& page : pages)
            page = PdfInspect::readable(page);
        return pages;
    }
};

TEST_F(PagedDocumentTest, BlocksMoveWholeToTheNextPageAndEveryPageCountsThePages)
{
    // A4 (842 pt high as Qt writes it) less margins of 28 pt, header 30 + 10 and footer
    // 20 + 8: 718 pt of body.
    const struct
    {
        const char* label;
        std::vector<qreal> heights;
        std::vector<int> pageOfBlock; // from 1
    } cases[] = {
        {"fits one page", {300, 300}, {1, 1}},
        {"third block moves on", {300, 300, 300, 300, 300}, {1, 1, 2, 2, 3}},
        {"full to a fraction", {717.9, 0.5}, {1, 2}},
        {"a block taller than a page stands alone", {100, 900, 100}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto doc = document();
        for (std::size_t i = 0; i < c.heights.size(); ++i) {
            const QString name = QStringLiteral("Block%1end").arg(i + 1);
            doc->addBlock([h = c.heights[i]](const PdfCanvas&, qreal) { return h; },
                          [name](PdfCanvas& canvas, const QRectF& area) {
                              canvas.drawText(area, name, PdfTextStyle{});
                          });
        }
        const int pages = c.pageOfBlock.back();
        EXPECT_EQ(doc->pageCount(), pages);
        const QByteArray pdf = doc->render();
        EXPECT_EQ(PdfInspect(pdf).pageCount(), pages);
        const QStringList texts = readablePages(pdf);
        ASSERT_EQ(texts.size(), pages);
        for (int p = 0; p < pages; ++p) {
            EXPECT_EQ(texts[p].count(QStringLiteral("AtlasShopheader")), 1) << "page " << p + 1;
            EXPECT_TRUE(texts[p].contains(QStringLiteral("Folio%1/%2").arg(p + 1).arg(pages)))
                << texts[p].toStdString();
        }
        for (std::size_t i = 0; i < c.pageOfBlock.size(); ++i)
            EXPECT_TRUE(
                texts[c.pageOfBlock[i] - 1].contains(QStringLiteral("Block%1end").arg(i + 1)))
                << "block " << i + 1;
    }
}

TEST_F(PagedDocumentTest, ALongTableRepeatsItsHeaderAndNeverCutsARow)
{
    auto doc = document();
    doc->addText(QStringLiteral("Batches report"), PdfTextStyle{.size = 16, .bold = true});
    doc->addSpacing(12);
    PdfTable table;
    table.columns = {{QStringLiteral("Product"), 2},
                     {QStringLiteral("Batch"), 2},
                     {QStringLiteral("Qty"), 1, PdfAlign::trailing}};
    // Every fifth row wraps its name over three lines in the narrow column: a cut row would
    // leave its first word on one page and its last on the next.
    constexpr int kRows = 150;
    for (int i = 1; i <= kRows; ++i) {
        const QString id = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString name = i % 5 ? QStringLiteral("First%1 Last%1").arg(id)
                                   : QStringLiteral("First%1 wild thyme honey from the high "
                                                    "Atlas mountains, in glass jars of half a "
                                                    "kilogram, packed by the cooperative of "
                                                    "Imlil for the spring market Last%1")
                                         .arg(id);
        table.rows.push_back({name, QStringLiteral("L-%1").arg(id), QString::number(i)});
    }
    doc->addTable(table);
    doc->addText(QStringLiteral("After the table"));

    const QByteArray pdf = doc->render();
    if (const QString folder = qEnvironmentVariable("VARNEK_SHOTS_DIR"); !folder.isEmpty()) {
        QFile out(folder + QStringLiteral("/paged_table.pdf"));
        if (out.open(QIODevice::WriteOnly))
            out.write(pdf);
    }
    const QStringList pages = readablePages(pdf);
    ASSERT_GT(pages.size(), 2);
    EXPECT_EQ(doc->pageCount(), pages.size());
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_EQ(pages[p].count(QStringLiteral("ProductBatchQty")), 1) << pages[p].toStdString();
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Folio%1/%2").arg(p + 1).arg(pages.size())));
    }
    int lastPage = 0;
    for (int i = 1; i <= kRows; ++i) {
        const QString id = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        int first = -1;
        int last = -1;
        for (int p = 0; p < pages.size(); ++p) {
            if (pages[p].contains(QStringLiteral("First") + id))
                first = p;
            if (pages[p].contains(QStringLiteral("Last") + id))
                last = p;
        }
        ASSERT_GE(first, 0) << "row " << i << " is missing";
        EXPECT_EQ(first, last) << "row " << i << " was cut between pages";
        EXPECT_GE(first, lastPage) << "row " << i << " out of order";
        lastPage = first;
    }
    EXPECT_TRUE(pages.back().contains(QStringLiteral("Afterthetable")));
}

TEST_F(PagedDocumentTest, ATableWithoutRowsStillShowsItsHeader)
{
    auto doc = document();
    PdfTable table;
    table.columns = {{QStringLiteral("Product"), 2}, {QStringLiteral("Value"), 1}};
    doc->addTable(table);
    const QStringList pages = readablePages(doc->render());
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("ProductValue")));
    EXPECT_THROW(doc->addTable(PdfTable{}), std::invalid_argument);
}

TEST_F(PagedDocumentTest, ArabicPagesKeepTheirTextInReadingOrder)
{
    auto doc = document(Qt::RightToLeft);
    const QString title = QStringLiteral("تقرير الصلاحيات");
    const QString line = QStringLiteral("• 3 دفعة تنتهي خلال 30 يوم — تحتاج عرضاً ترويجياً.");
    doc->addText(title, PdfTextStyle{.size = 16, .bold = true});
    doc->addText(line);
    PdfTable table;
    table.columns = {{QStringLiteral("المنتج"), 3}, {QStringLiteral("الكمية"), 1}};
    table.rows = {{QStringLiteral("زيت الزيتون البكر"), QStringLiteral("12")}};
    doc->addTable(table);

    const QByteArray pdf = doc->render();
    if (const QString folder = qEnvironmentVariable("VARNEK_SHOTS_DIR"); !folder.isEmpty()) {
        QFile out(folder + QStringLiteral("/paged_arabic.pdf"));
        if (out.open(QIODevice::WriteOnly))
            out.write(pdf);
    }
    const QString text = PdfInspect::readable(PdfInspect(pdf).text());
    for (const QString& expected :
         {title, line, QStringLiteral("زيت الزيتون البكر"), QStringLiteral("المنتج")}) {
        // Drawn text is cleaned first: the vowel marks go.
        EXPECT_TRUE(text.contains(PdfInspect::readable(PdfTextUtils::prepare(expected))))
            << expected.toStdString() << "\n--- got ---\n"
            << text.toStdString();
    }
    EXPECT_EQ(PdfInspect(pdf).pageCount(), 1);
}

// The canvas on a picture at one pixel per point: where things land, by direction.
TEST(PdfCanvasTest, RightToLeftMirrorsPlacesAndAlignmentsOnce)
{
    const struct
    {
        Qt::LayoutDirection direction;
        bool boxOnLeft;
        bool leadingTextOnLeft;
        bool trailingTextOnLeft;
    } cases[] = {
        {Qt::LeftToRight, true, true, false},
        {Qt::RightToLeft, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction == Qt::RightToLeft ? "rtl" : "ltr");
        QImage image(400, 90, QImage::Format_RGB32);
        image.setDotsPerMeterX(2835); // 72 per inch
        image.setDotsPerMeterY(2835);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PdfCanvas canvas(image, PdfFontCache::defaultTheme(), c.direction, 400);
            canvas.setPainter(&painter);
            // A box at the leading edge, then a leading and a trailing line of text.
            canvas.fillRect(QRectF(0, 0, 40, 20), Qt::black);
            canvas.drawText(QRectF(0, 30, 400, 20), QStringLiteral("Lead"), PdfTextStyle{});
            PdfTextStyle trailing;
            trailing.align = PdfAlign::trailing;
            canvas.drawText(QRectF(0, 60, 400, 20), QStringLiteral("Trail"), trailing);
        }
        // Whether a band of rows has ink in the left half rather than the right.
        const auto inkOnLeft = [&image](int top, int bottom) {
            int left = 0;
            int right = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 128)
                        (x < image.width() / 2 ? left : right)++;
            EXPECT_GT(left + right, 0) << "nothing drawn in rows " << top << "-" << bottom;
            return left > right;
        };
        EXPECT_EQ(inkOnLeft(0, 20), c.boxOnLeft);
        EXPECT_EQ(inkOnLeft(30, 50), c.leadingTextOnLeft);
        EXPECT_EQ(inkOnLeft(60, 80), c.trailingTextOnLeft);
    }
}

} // namespace
} // namespace varnek
