#pragma once

// Printing a finished PDF through the desktop's print dialog: the user picks a printer, or
// "print to file", or cancels. Every document of the app that is printed on paper (cash
// closures, invoices, reports) goes through printPdfSmart.
//
// The dialog is reached through PdfPrintDialog::current(), so tests can answer it as a user
// would without a window.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

class QPrinter;

namespace varnek {

struct PrintChoice
{
    enum class Kind { cancelled, toFile, toPrinter };
    Kind kind = Kind::cancelled;
    QString filePath; // for toFile
};

class PdfPrintDialog
{
public:
    virtual ~PdfPrintDialog() = default;
    // Shows the dialog for a document of `pageCount` pages on `printer` (its job name
    // already set) and completes when the user is done with it. The dialog leaves the
    // printer set up as the user chose.
    virtual QCoro::Task<PrintChoice> ask(QPrinter& printer, int pageCount) = 0;

    static PdfPrintDialog& current();
    // Installs `dialog` (not owned); nullptr restores the desktop's.
    static void setCurrent(PdfPrintDialog* dialog);
};

// What the desktop's dialog left on the printer once accepted: Qt's own "print to file"
// is a PDF output with a file name.
PrintChoice printChoiceOf(const QPrinter& printer, bool accepted);

// Opens the print dialog for `pdf` under the job name `name` ("document" when empty) and
// completes when the dialog is closed and the document handed on. A cancel prints nothing;
// "to file" writes the bytes as they are; a printer gets the pages the user chose, drawn
// from the document at the printer's resolution. Always answers false: whether the paper
// came out is not known here. Throws when the bytes are not a PDF, the file cannot be
// written or the printer refuses the job.
QCoro::Task<bool> printPdfSmart(QByteArray pdf, QString name = {});

} // namespace varnek
