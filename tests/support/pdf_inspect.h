#pragma once

// A PDF read back the way a reader's viewer sees it, through poppler's command-line tools
// (pdftotext, pdffonts, pdfinfo from the poppler-utils package). A tool that is missing or
// fails marks the running test failed with the reason, and the answer is empty: a document
// test never passes unseen because a tool was not there.

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace varnek::testing {

// Where the tools are; a bare name is looked up on PATH. Tests of this file point them
// elsewhere.
struct PopplerTools
{
    QString pdftotext = QStringLiteral("pdftotext");
    QString pdffonts = QStringLiteral("pdffonts");
    QString pdfinfo = QStringLiteral("pdfinfo");
};

struct PdfFont
{
    // As the file names it, with the subset prefix ("ABCDEF+NotoSans-Regular").
    QString name;
    QString type; // "CID TrueType", "Type 1", ...
    bool embedded = false;
    bool subset = false;
    bool unicode = false; // has a map back to characters, so its text can be copied
};

class PdfInspect
{
public:
    // The document's bytes, written to a temporary file for the tools.
    explicit PdfInspect(const QByteArray& bytes, PopplerTools tools = {});
    // A document already on disk.
    static PdfInspect ofFile(const QString& path, PopplerTools tools = {});

    // The text in reading order, pages separated by form feeds. Arabic comes as presentation
    // forms wrapped in direction marks: compare it through readable(). pdftotext runs without
    // -layout: both modes keep Arabic lines in reading order, but the layout mode pads
    // right-aligned lines with blanks and adds blank lines for the space between them.
    QString text() const;
    // The same text, one entry per page.
    QStringList pageTexts() const;
    // The fonts the pages use, in pdffonts's order.
    QList<PdfFont> fonts() const;
    int pageCount() const;
    // The size of a page in points (1/72 inch), pages counted from 1.
    QSizeF pageSize(int page = 1) const;

    // Text as a reader compares it: Arabic presentation forms back to letters, direction
    // marks and blanks dropped (pdftotext moves blanks across the edges of right-to-left
    // runs).
    static QString readable(QString text);

private:
    PdfInspect(QString path, PopplerTools tools);
    // The tool's standard output, or a null string after failing the test.
    QString run(const QString& tool, const QStringList& options,
                const QStringList& afterFile = {}) const;
    // The value of pdfinfo's "key: value" line, for the whole file or the pages chosen.
    QString info(const QString& key, const QStringList& options = {}) const;

    PopplerTools m_tools;
    std::shared_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

} // namespace varnek::testing
