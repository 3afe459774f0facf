#include "features/tasks/services/task_history_pdf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/queries/settings_queries.h"
#include "core/database/queries/task_queries.h"
#include "core/pdf/pdf_font_cache.h"
#include "core/services/background_work.h"
#include "core/utils/pdf_text_utils.h"
#include "features/tasks/domain/task_history.h"
#include "platform/app_folders.h"
#include "platform/clock.h"
#include "platform/url_opener.h"

namespace varnek {

namespace {

const QString kFrench = QStringLiteral("fr");

// Draws lines of text down the page and starts a new page when one is full.
class PageCursor
{
public:
    PageCursor(QPdfWriter& writer, QPainter& painter) : m_writer(writer), m_painter(painter)
    {
        m_width = painter.viewport().width();
        m_height = painter.viewport().height();
    }

    void line(const QString& text, qreal pointSize, bool bold = false, qreal indent = 0)
    {
        const QFont font = PdfFontCache::defaultTheme().font(pointSize, bold);
        m_painter.setFont(font);
        const QFontMetricsF metrics(font, &m_writer);
        const qreal height = metrics.height() * 1.25;
        if (m_y + height > m_height) {
            if (!m_writer.newPage())
                throw std::runtime_error("Cannot start a new PDF page");
            m_y = 0;
        }
        // The report is French: every line runs left to right, an Arabic name inside it too.
        m_painter.drawText(
            QRectF(indent, m_y, m_width - indent, height),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight,
            metrics.elidedText(PdfTextUtils::prepare(text), Qt::ElideRight, m_width - indent));
        m_y += height;
    }
    void gap(qreal points) { m_y += points * m_writer.resolution() / 72.0; }

private:
    QPdfWriter& m_writer;
    QPainter& m_painter;
    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_y = 0;
};

QString frenchDate(const QDate& date) { return date.toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

TaskHistoryPdf::TaskHistoryPdf(std::shared_ptr<AppDatabase> db) : m_db(std::move(db)) {}

QByteArray TaskHistoryPdf::build(const QString& shopName,
                                 const std::vector<EmployeeTaskCompletion>& newestFirst,
                                 const QDateTime& from, const QDateTime& to)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(32, 32, 32, 32), QPageLayout::Point));
        writer.setTitle(QStringLiteral("Rapport d'activité employés"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("Cannot draw the PDF document");
        PageCursor page(writer, painter);

        page.line(QStringLiteral("Rapport d'activité employés"), 18, true);
        if (!shopName.trimmed().isEmpty())
            page.line(shopName.trimmed(), 11);
        const QDate lastDay = to.toLocalTime().date().addDays(-1);
        page.line(QStringLiteral("Période : ") + frenchDate(from.toLocalTime().date())
                      + QStringLiteral(" au ") + frenchDate(lastDay),
                  11);
        page.gap(12);

        const TaskHistorySummary summary = summarizeTaskHistory(newestFirst, std::nullopt);
        if (summary.completed == 0) {
            page.line(QStringLiteral("Aucune tâche complétée pendant cette période."), 11);
        } else {
            page.line(QStringLiteral("Résumé"), 14, true);
            page.line(taskHistoryText(kFrench, THK::completed) + QStringLiteral(" : ")
                          + QString::number(summary.completed),
                      11);
            page.line(taskHistoryText(kFrench, THK::employees) + QStringLiteral(" : ")
                          + QString::number(summary.employeeCount),
                      11);
            for (const EmployeeTaskKind kind : kEmployeeTaskKinds) {
                const int count = summary.kindCounts[static_cast<std::size_t>(kind)];
                if (count > 0)
                    page.line(taskHistoryText(kFrench, employeeTaskKindBreakdownKey(kind))
                                  + QStringLiteral(" : ") + QString::number(count),
                              11, false, 12);
            }
            page.gap(12);

            page.line(QStringLiteral("Détail par employé"), 14, true);
            for (const QString& employee : summary.employees) {
                const TaskHistorySummary own = summarizeTaskHistory(newestFirst, employee);
                page.line(employee + QStringLiteral(" : ") + QString::number(own.completed), 11,
                          false, 12);
            }
            page.gap(12);

            page.line(QStringLiteral("Journal chronologique"), 14, true);
            for (const TaskDay& day : summary.days) {
                page.gap(4);
                page.line(frenchDate(day.date), 12, true);
                for (const EmployeeTaskCompletion& completion : day.completions) {
                    const QString kind = taskHistoryText(
                        kFrench, employeeTaskKindRowKey(employeeTaskKindOf(completion.kind)));
                    QString text = completionLocalTime(completion).toString(QStringLiteral("HH:mm"))
                                   + QStringLiteral("  ") + completion.completedBy
                                   + QStringLiteral(" · ") + kind;
                    if (!completion.productName.isEmpty())
                        text += QStringLiteral(" · ") + completion.productName;
                    page.line(text, 10, false, 12);
                }
            }
        }
        if (!painter.end())
            throw std::runtime_error("Cannot finish the PDF document");
    }
    return bytes;
}

namespace {

struct SavedFile
{
    QString path;
    QString error;
};

} // namespace

QCoro::Task<QString> TaskHistoryPdf::exportTaskHistory(QDateTime from, QDateTime to)
{
    std::shared_ptr<AppDatabase> db = m_db;
    SettingsQueries settings(*db);
    auto readSettings = settings.getBusinessSettings();
    const BusinessSetting business = co_await std::move(readSettings);
    TaskQueries tasks(*db);
    auto readCompletions = tasks.getCompletionsInRange(from, to);
    const std::vector<EmployeeTaskCompletion> completions = co_await std::move(readCompletions);

    const QString name =
        QStringLiteral("tasks_%1.pdf").arg(Clock::current().now().toMSecsSinceEpoch());
    const QString shopName = business.name;
    auto work = [shopName, completions, from, to, name]() -> SavedFile {
        try {
            const QByteArray bytes = build(shopName, completions, from, to);
            const QString path = QDir(AppFolders::documents()).filePath(name);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
                || !file.flush())
                return {{}, QStringLiteral("Cannot write %1: %2").arg(path, file.errorString())};
            return {path, {}};
        } catch (const std::exception& e) {
            return {{}, QString::fromUtf8(e.what())};
        }
    };
    // The fonts load from the resources on this thread before the worker draws with them.
    PdfFontCache::defaultTheme();
    QFuture<SavedFile> drawing = runInBackground<SavedFile>(std::move(work));
    const SavedFile saved = co_await drawing;
    if (!saved.error.isEmpty())
        throw std::runtime_error(saved.error.toStdString());
    if (!UrlOpener::current().open(QUrl::fromLocalFile(saved.path)))
        throw std::runtime_error(
            QStringLiteral("No program opens %1").arg(saved.path).toStdString());
    co_return saved.path;
}

} // namespace varnek
