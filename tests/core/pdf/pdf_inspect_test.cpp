// The PDF reading helpers the document tests rely on, on a document the program writes: they
// must give back its text, pages and fonts, and a missing or failing tool must fail the test
// that asked, never let it pass on an empty answer.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStandardPaths>

#include "features/tasks/services/task_history_pdf.h"
#include "support/file_bytes.h"
#include "support/pdf_inspect.h"

namespace varnek {
namespace {

using testing::PdfInspect;
using testing::PopplerTools;

// A small report: one page with a Latin and an Arabic name.
QByteArray smallReport()
{
    std::vector<EmployeeTaskCompletion> rows(2);
    rows[0].completedBy = QStringLiteral("علي");
    rows[0].completedAt = QDateTime(QDate(2024, 6, 12), QTime(10, 0)).toSecsSinceEpoch();
    rows[0].kind = QStringLiteral("checkShelf");
    rows[0].productName = QStringLiteral("Sucre");
    rows[1].completedBy = QStringLiteral("Salma");
    rows[1].completedAt = QDateTime(QDate(2024, 6, 12), QTime(9, 0)).toSecsSinceEpoch();
    rows[1].kind = QStringLiteral("other");
    rows[1].productName = QStringLiteral("Farine");
    return TaskHistoryPdf::build(QStringLiteral("Épicerie Atlas"), rows,
                                 QDateTime(QDate(2024, 6, 12), QTime(0, 0)),
                                 QDateTime(QDate(2024, 6, 13), QTime(0, 0)));
}

TEST(PdfInspectTest, ReadsTheTextPagesAndFontsOfADocument)
{
    const PdfInspect pdf(smallReport());

    const QString text = pdf.text();
    for (const char* expected : {"Épicerie Atlas", "Salma", "Sucre", "Farine"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n--- got ---\n"
                                                                << text.toStdString();
    EXPECT_TRUE(PdfInspect::readable(text).contains(QStringLiteral("علي"))) << text.toStdString();

    EXPECT_EQ(pdf.pageCount(), 1);
    const QStringList pages = pdf.pageTexts();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages.first().contains(QStringLiteral("Sucre")));
    const QSizeF a4 = pdf.pageSize();
    EXPECT_NEAR(a4.width(), 595.3, 0.5);
    EXPECT_NEAR(a4.height(), 841.9, 0.5);

    const QList<testing::PdfFont> fonts = pdf.fonts();
    ASSERT_FALSE(fonts.isEmpty());
    bool arabic = false;
    for (const testing::PdfFont& font : fonts) {
        SCOPED_TRACE(font.name.toStdString());
        EXPECT_TRUE(font.embedded);
        EXPECT_TRUE(font.unicode) << "its text could not be copied";
        EXPECT_FALSE(font.type.isEmpty());
        arabic = arabic || font.name.contains(QLatin1String("Arabic"));
    }
    EXPECT_TRUE(arabic) << "no Arabic font for the Arabic name";
}

TEST(PdfInspectTest, SplitsTheTextByPageAndReadsEachPagesSize)
{
    std::vector<EmployeeTaskCompletion> rows;
    for (int i = 0; i < 160; ++i) {
        EmployeeTaskCompletion row;
        row.completedBy = QStringLiteral("Salma");
        row.completedAt =
            QDateTime(QDate(2024, 6, 12), QTime(20, 0)).addSecs(-i * 3600).toSecsSinceEpoch();
        row.kind = QStringLiteral("checkShelf");
        row.productName = QStringLiteral("Produit %1").arg(i);
        rows.push_back(row);
    }
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    testing::writeBytes(path, TaskHistoryPdf::build(QStringLiteral("Atlas"), rows,
                                                    QDateTime(QDate(2024, 6, 5), QTime(0, 0)),
                                                    QDateTime(QDate(2024, 6, 13), QTime(0, 0))));
    const PdfInspect pdf = PdfInspect::ofFile(path);

    const int count = pdf.pageCount();
    ASSERT_GT(count, 1);
    const QStringList pages = pdf.pageTexts();
    ASSERT_EQ(pages.size(), count);
    // Newest first: the first product on the first page, the last one on the last page.
    EXPECT_TRUE(pages.first().contains(QStringLiteral("Produit 0\n")));
    EXPECT_FALSE(pages.first().contains(QStringLiteral("Produit 159")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Produit 159")));
    for (int page = 1; page <= count; ++page)
        EXPECT_NEAR(pdf.pageSize(page).height(), 841.9, 0.5) << "page " << page;
}

TEST(PdfInspectTest, AMissingOrFailingToolFailsTheTest)
{
    const QByteArray document = smallReport();
    const QString missing = QStringLiteral("/nonexistent/poppler/");
    const QString failing = QStandardPaths::findExecutable(QStringLiteral("false"));
    ASSERT_FALSE(failing.isEmpty());

    const struct
    {
        const char* what;
        PopplerTools tools;
        QByteArray bytes;
        void (*read)(const PdfInspect&);
        const char* message;
    } cases[] = {
        {"no pdftotext",
         {missing + QStringLiteral("pdftotext")},
         document,
         [](const PdfInspect& pdf) { EXPECT_TRUE(pdf.text().isNull()); },
         "pdftotext is not installed (Debian package poppler-utils"},
        {"no pdftotext for the pages",
         {missing + QStringLiteral("pdftotext")},
         document,
         [](const PdfInspect& pdf) { EXPECT_TRUE(pdf.pageTexts().isEmpty()); },
         "poppler-utils"},
        {"no pdffonts",
         {QStringLiteral("pdftotext"), missing + QStringLiteral("pdffonts")},
         document,
         [](const PdfInspect& pdf) { EXPECT_TRUE(pdf.fonts().isEmpty()); },
         "pdffonts is not installed (Debian package poppler-utils"},
        {"no pdfinfo for the pages",
         {QStringLiteral("pdftotext"), QStringLiteral("pdffonts"),
          missing + QStringLiteral("pdfinfo")},
         document,
         [](const PdfInspect& pdf) { EXPECT_EQ(pdf.pageCount(), 0); },
         "pdfinfo is not installed (Debian package poppler-utils"},
        {"no pdfinfo for the size",
         {QStringLiteral("pdftotext"), QStringLiteral("pdffonts"),
          missing + QStringLiteral("pdfinfo")},
         document,
         [](const PdfInspect& pdf) { EXPECT_TRUE(pdf.pageSize().isEmpty()); },
         "poppler-utils"},
        {"a tool that fails",
         {failing},
         document,
         [](const PdfInspect& pdf) { EXPECT_TRUE(pdf.text().isNull()); },
         "failed on"},
        {"bytes that are not a PDF",
         {},
         QByteArray("plain text"),
         [](const PdfInspect& pdf) { EXPECT_EQ(pdf.pageCount(), 0); },
         "pdfinfo failed on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PdfInspect pdf(c.bytes, c.tools);
        EXPECT_NONFATAL_FAILURE(c.read(pdf), c.message);
    }
}

} // namespace
} // namespace varnek
