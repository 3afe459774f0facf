#include "support/pdf_inspect.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace varnek::testing {
namespace {

constexpr int kToolTimeoutMs = 60000;

// The tool's program file, or a null string when there is none.
QString locate(const QString& tool)
{
    if (tool.contains(QLatin1Char('/'))) {
        const QFileInfo file(tool);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(tool);
}

} // namespace

PdfInspect::PdfInspect(const QByteArray& bytes, PopplerTools tools)
    : m_tools(std::move(tools)), m_dir(std::make_shared<QTemporaryDir>())
{
    m_path = m_dir->filePath(QStringLiteral("document.pdf"));
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "cannot write the document to " << m_path.toStdString();
        m_path.clear();
    }
}

PdfInspect::PdfInspect(QString path, PopplerTools tools)
    : m_tools(std::move(tools)), m_path(std::move(path))
{}

PdfInspect PdfInspect::ofFile(const QString& path, PopplerTools tools)
{
    return PdfInspect(path, std::move(tools));
}

QString PdfInspect::run(const QString& tool, const QStringList& options,
                        const QStringList& afterFile) const
{
    const QString program = locate(tool);
    if (program.isEmpty()) {
        ADD_FAILURE() << QFileInfo(tool).fileName().toStdString()
                      << " is not installed (Debian package poppler-utils; "
                         "scripts/bootstrap.sh installs it)";
        return {};
    }
    if (m_path.isEmpty())
        return {};
    QProcess process;
    process.start(program, options + QStringList{m_path} + afterFile);
    if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed on " << m_path.toStdString() << ": "
                      << process.errorString().toStdString() << " (exit code " << process.exitCode()
                      << ")\n"
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PdfInspect::text() const
{
    // "-" as the output file: the text comes on standard output.
    return run(m_tools.pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8")},
               {QStringLiteral("-")});
}

QStringList PdfInspect::pageTexts() const
{
    const QString all = text();
    if (all.isNull())
        return {};
    QStringList pages = all.split(QLatin1Char('\f'));
    // pdftotext ends every page with a form feed, the last one too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QList<PdfFont> PdfInspect::fonts() const
{
    const QString table = run(m_tools.pdffonts, {});
    QList<PdfFont> fonts;
    if (table.isNull())
        return fonts;
    const QStringList lines = table.split(QLatin1Char('\n'));
    // The second line underlines each column with dashes: the columns are cut where they are,
    // since a name or a type may itself hold blanks.
    if (lines.size() < 2 || !lines.at(1).startsWith(QLatin1Char('-'))) {
        ADD_FAILURE() << "pdffonts printed no table:\n" << table.toStdString();
        return fonts;
    }
    QList<std::pair<int, int>> columns;
    static const QRegularExpression dashes(QStringLiteral("-+"));
    for (auto it = dashes.globalMatch(lines.at(1)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        columns.append({int(m.capturedStart()), int(m.capturedLength())});
    }
    if (columns.size() < 6) {
        ADD_FAILURE() << "pdffonts printed an unknown table:\n" << table.toStdString();
        return fonts;
    }
    const auto cell = [&columns](const QString& line, int column) {
        return line.mid(columns.at(column).first, columns.at(column).second).trimmed();
    };
    for (const QString& line : lines.mid(2)) {
        if (line.trimmed().isEmpty())
            continue;
        PdfFont font;
        font.name = cell(line, 0);
        font.type = cell(line, 1);
        font.embedded = cell(line, 3) == QLatin1String("yes");
        font.subset = cell(line, 4) == QLatin1String("yes");
        font.unicode = cell(line, 5) == QLatin1String("yes");
        fonts.append(font);
    }
    return fonts;
}

QString PdfInspect::info(const QString& key, const QStringList& options) const
{
    const QString report = run(m_tools.pdfinfo, options);
    if (report.isNull())
        return {};
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    }
    ADD_FAILURE() << "pdfinfo says nothing of \"" << key.toStdString() << "\":\n"
                  << report.toStdString();
    return {};
}

int PdfInspect::pageCount() const
{
    const QString pages = info(QStringLiteral("Pages"));
    return pages.isNull() ? 0 : pages.toInt();
}

QSizeF PdfInspect::pageSize(int page) const
{
    // "Page    2 size: 595.276 x 841.89 pts (A4)"
    const QString n = QString::number(page);
    const QString key = QStringLiteral("Page %1 size").arg(n, 4);
    const QString size = info(key, {QStringLiteral("-f"), n, QStringLiteral("-l"), n});
    static const QRegularExpression points(QStringLiteral("^([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch m = points.match(size);
    if (!m.hasMatch()) {
        if (!size.isNull())
            ADD_FAILURE() << "pdfinfo gives page " << page
                          << " no size in points: " << size.toStdString();
        return {};
    }
    return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

QString PdfInspect::readable(QString text)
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

} // namespace varnek::testing
