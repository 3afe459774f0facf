#include "platform/pdf_printing.h"

#include <QApplication>
#include <QFuture>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <poppler-qt6.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/atomic_file.h"

namespace varnek {

namespace {

// Sharp enough for text on paper; a whole A4 page at this resolution is about 35 MB.
constexpr int kMaxRasterDpi = 300;

class DesktopPrintDialog final : public PdfPrintDialog
{
public:
    QCoro::Task<PrintChoice> ask(QPrinter& printer, int pageCount) override
    {
        // Owned by the window it sits over, which may close first: it is deleted here only
        // while it is still there.
        QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, QApplication::activeWindow());
        dialog->setMinMax(1, std::max(pageCount, 1));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->open();
        // The event loop goes on while the dialog is up; nothing here blocks it.
        const int result = co_await qCoro(dialog.data(), &QDialog::finished);
        delete dialog.data();
        co_return printChoiceOf(printer, result == QDialog::Accepted);
    }
};

PdfPrintDialog* g_dialog = nullptr;

std::unique_ptr<Poppler::Document> openPdf(const QByteArray& pdf)
{
    std::unique_ptr<Poppler::Document> document = pdf.startsWith("%PDF")
                                                      ? Poppler::Document::loadFromData(pdf)
                                                      : nullptr;
    if (!document || document->isLocked() || document->numPages() < 1)
        throw std::runtime_error("The document to print is not a readable PDF");
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    return document;
}

// The pages the user asked for, counted from 0, within the document.
std::pair<int, int> pageRange(const QPrinter& printer, int pageCount)
{
    if (printer.printRange() != QPrinter::PageRange || printer.fromPage() < 1)
        return {0, pageCount - 1};
    const int first = std::clamp(printer.fromPage(), 1, pageCount) - 1;
    const int last = std::clamp(std::max(printer.toPage(), printer.fromPage()), 1, pageCount) - 1;
    return {first, last};
}

// Each page drawn as a picture, as large as fits the paper's printable area.
QString drawPages(Poppler::Document& document, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer did not take the job");
    const int dpi = std::min(printer.resolution(), kMaxRasterDpi);
    const auto [first, last] = pageRange(printer, document.numPages());
    for (int index = first; index <= last; ++index) {
        if (index > first && !printer.newPage()) {
            painter.end();
            return QStringLiteral("The printer did not take page %1").arg(index + 1);
        }
        const std::unique_ptr<Poppler::Page> page = document.page(index);
        const QImage image = page ? page->renderToImage(dpi, dpi) : QImage();
        if (image.isNull()) {
            painter.end();
            return QStringLiteral("Page %1 of the document could not be drawn").arg(index + 1);
        }
        // The document keeps its own margins: on paper of its size it prints one to one, on
        // smaller paper it shrinks to fit.
        const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
        QSizeF size = QSizeF(image.size()) * (qreal(printer.resolution()) / dpi);
        if (size.width() > paper.width() || size.height() > paper.height())
            size.scale(paper.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF(0, 0), size), image);
    }
    if (!painter.end())
        return QStringLiteral("The printer did not finish the job");
    return {};
}

} // namespace

PdfPrintDialog& PdfPrintDialog::current()
{
    static DesktopPrintDialog desktop;
    return g_dialog ? *g_dialog : desktop;
}

void PdfPrintDialog::setCurrent(PdfPrintDialog* dialog) { g_dialog = dialog; }

PrintChoice printChoiceOf(const QPrinter& printer, bool accepted)
{
    if (!accepted)
        return {PrintChoice::Kind::cancelled, {}};
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return {PrintChoice::Kind::toFile, printer.outputFileName()};
    return {PrintChoice::Kind::toPrinter, {}};
}

QCoro::Task<bool> printPdfSmart(QByteArray pdf, QString name)
{
    std::shared_ptr<Poppler::Document> document = openPdf(pdf);
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(name.isEmpty() ? QStringLiteral("document") : name);
    printer->setFullPage(true);

    auto asking = PdfPrintDialog::current().ask(*printer, document->numPages());
    const PrintChoice choice = co_await std::move(asking);
    switch (choice.kind) {
    case PrintChoice::Kind::cancelled: co_return false;
    case PrintChoice::Kind::toFile: {
        // The document as it was made, not a picture of it: its text stays text.
        QString error;
        if (!writeFileAtomically(choice.filePath, pdf, FileAccess::Shared, &error))
            throw std::runtime_error(error.toStdString());
        co_return false;
    }
    case PrintChoice::Kind::toPrinter: break;
    }

    // Drawing the pages takes a while; the window stays alive meanwhile.
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> drawn = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, document, printer]() mutable {
        const QString failure = drawPages(*document, *printer);
        // The printer and the document are let go here before the UI thread wakes: it
        // holds the last references and frees them on its own thread.
        document.reset();
        printer.reset();
        promise->addResult(failure);
        promise->finish();
    });
    const QString error = co_await drawn;
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    co_return false;
}

} // namespace varnek
