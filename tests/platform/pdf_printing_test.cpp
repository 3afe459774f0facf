// The print dialog call, answered as a user would: cancel, print to a file, or a printer
// (here a printer that writes what it receives into a PDF file, so the pages it got can be
// read back).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include "core/pdf/pdf_layout.h"
#include "platform/pdf_printing.h"
#include "support/pdf_inspect.h"
#include "support/qt_printers.h"
#include "support/task_result.h"

namespace varnek {
namespace {

class ScriptedPrintDialog final : public PdfPrintDialog
{
public:
    QCoro::Task<PrintChoice> ask(QPrinter& printer, int pages) override
    {
        ++asked;
        jobName = printer.docName();
        pageCount = pages;
        switch (answer) {
        case PrintChoice::Kind::cancelled: co_return printChoiceOf(printer, false);
        case PrintChoice::Kind::toFile:
            printer.setOutputFileName(outputPath);
            co_return printChoiceOf(printer, true);
        case PrintChoice::Kind::toPrinter: break;
        }
        printer.setOutputFileName(outputPath);
        if (fromPage > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(fromPage, toPage);
        }
        co_return PrintChoice{PrintChoice::Kind::toPrinter, {}};
    }

    PrintChoice::Kind answer = PrintChoice::Kind::cancelled;
    QString outputPath;
    int fromPage = 0;
    int toPage = 0;

    int asked = 0;
    QString jobName;
    int pageCount = -1;
};

class PdfPrintingTest : public ::testing::Test
{
protected:
    void SetUp() override { PdfPrintDialog::setCurrent(&dialog); }
    void TearDown() override { PdfPrintDialog::setCurrent(nullptr); }

    // Three pages, each naming itself.
    static QByteArray threePages()
    {
        PdfPagedDocument document(PdfPageSetup{}, PdfFontCache::defaultTheme());
        for (const char* name : {"Alpha page", "Beta page", "Gamma page"}) {
            document.addBlock(
                [](const PdfCanvas&, qreal) { return 700.0; },
                [text = QString::fromLatin1(name)](PdfCanvas& canvas, const QRectF& area) {
                    canvas.drawText(area, text, PdfTextStyle{});
                });
        }
        return document.render();
    }

    QString output() const { return dir.filePath(QStringLiteral("out.pdf")); }

    QTemporaryDir dir;
    ScriptedPrintDialog dialog;
};

TEST_F(PdfPrintingTest, EachAnswerOfTheDialogEndsAsTheUserChose)
{
    const QByteArray pdf = threePages();
    ASSERT_EQ(testing::PdfInspect(pdf).pageCount(), 3);

    const struct
    {
        const char* label;
        PrintChoice::Kind answer;
        int fromPage;
        int toPage;
        int pagesOut; // -1: nothing written
    } cases[] = {
        {"cancel", PrintChoice::Kind::cancelled, 0, 0, -1},
        {"to file", PrintChoice::Kind::toFile, 0, 0, 3},
        {"printer, all pages", PrintChoice::Kind::toPrinter, 0, 0, 3},
        {"printer, pages 2 to 3", PrintChoice::Kind::toPrinter, 2, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(output());
        dialog = ScriptedPrintDialog();
        dialog.answer = c.answer;
        dialog.outputPath = output();
        dialog.fromPage = c.fromPage;
        dialog.toPage = c.toPage;

        EXPECT_FALSE(
            QCoro::waitFor(printPdfSmart(pdf, QStringLiteral("expiration_report_20260115"))));
        EXPECT_EQ(dialog.asked, 1);
        EXPECT_EQ(dialog.jobName, QStringLiteral("expiration_report_20260115"));
        EXPECT_EQ(dialog.pageCount, 3);
        if (c.pagesOut < 0) {
            EXPECT_FALSE(QFile::exists(output()));
            continue;
        }
        QFile file(output());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        const testing::PdfInspect read(written);
        EXPECT_EQ(read.pageCount(), c.pagesOut);
        if (c.answer == PrintChoice::Kind::toFile) {
            // Kept as made: the same bytes, its text still text.
            EXPECT_EQ(written, pdf);
        } else {
            // The printer got pictures of the pages, not the document's text.
            EXPECT_NE(written, pdf);
            EXPECT_TRUE(read.text().trimmed().isEmpty()) << read.text().toStdString();
            const QSizeF a4(595.28, 841.89);
            EXPECT_NEAR(read.pageSize(1).width(), a4.width(), 1.0);
            EXPECT_NEAR(read.pageSize(1).height(), a4.height(), 1.0);
        }
    }
}

TEST_F(PdfPrintingTest, AJobWithoutNameIsADocumentAndBytesThatAreNoPdfFailBeforeTheDialog)
{
    dialog.answer = PrintChoice::Kind::cancelled;
    EXPECT_FALSE(QCoro::waitFor(printPdfSmart(threePages())));
    EXPECT_EQ(dialog.jobName, QStringLiteral("document"));

    dialog = ScriptedPrintDialog();
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("%PDF-1.4 not really"), QByteArray("hello")}) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_FALSE(testing::errorOf(printPdfSmart(bytes)).isEmpty());
    }
    EXPECT_EQ(dialog.asked, 0);
}

TEST_F(PdfPrintingTest, AFileThatCannotBeWrittenIsReported)
{
    dialog.answer = PrintChoice::Kind::toFile;
    dialog.outputPath = dir.filePath(QStringLiteral("missing-folder/out.pdf"));
    EXPECT_FALSE(testing::errorOf(printPdfSmart(threePages())).isEmpty());
}

// The desktop's own dialog, offscreen: it opens over the event loop and its cancel ends the
// call with nothing printed.
TEST_F(PdfPrintingTest, TheDesktopDialogOpensAndItsCancelPrintsNothing)
{
    PdfPrintDialog::setCurrent(nullptr);
    QPointer<QPrintDialog> seen;
    bool opened = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&seen, &opened] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QPrintDialog*>(widget);
            if (dialog && dialog->isVisible()) {
                seen = dialog;
                opened = true;
                dialog->reject();
            }
        }
    });
    poll.start(20);
    EXPECT_FALSE(QCoro::waitFor(printPdfSmart(threePages(), QStringLiteral("cloture-7"))));
    poll.stop();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(seen.isNull()) << "the dialog is deleted once closed";
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QPrintDialog*>(widget), nullptr);
}

TEST(PrintChoiceTest, TheDesktopDialogsPrintToFileIsAPdfOutputWithAFileName)
{
    QPrinter printer;
    EXPECT_EQ(printChoiceOf(printer, false).kind, PrintChoice::Kind::cancelled);
    printer.setOutputFileName(QStringLiteral("/tmp/report.pdf"));
    EXPECT_EQ(printChoiceOf(printer, false).kind, PrintChoice::Kind::cancelled);
    const PrintChoice toFile = printChoiceOf(printer, true);
    EXPECT_EQ(toFile.kind, PrintChoice::Kind::toFile);
    EXPECT_EQ(toFile.filePath, QStringLiteral("/tmp/report.pdf"));
    printer.setOutputFileName(QString());
    EXPECT_EQ(printChoiceOf(printer, true).kind, PrintChoice::Kind::toPrinter);
}

} // namespace
} // namespace varnek
