#include "features/tasks/services/task_history_pdf.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/queries/settings_queries.h"
#include "core/database/queries/task_queries.h"
#include "core/pdf/pdf_font_cache.h"
#include "core/pdf/pdf_layout.h"
#include "core/services/background_work.h"
#include "features/tasks/domain/task_history.h"
#include "platform/app_folders.h"
#include "platform/clock.h"
#include "platform/url_opener.h"

namespace varnek {

namespace {

const QString kFrench = QStringLiteral("fr");

// One line of the report, cut short with "…" when it is wider than the page. Every line of
// a size is as tall as the next, an Arabic name in it or not.
void addLine(PdfPagedDocument& document, const QString& text, qreal pointSize, bool bold,
             qreal indent)
{
    PdfTextStyle style;
    style.size = pointSize;
    style.bold = bold;
    style.vertical = PdfVAlign::center;
    style.wrap = PdfWrap::elide;
    document.addBlock(
        [style](const PdfCanvas& canvas, qreal) { return canvas.lineHeight(style) * 1.25; },
        [text, style, indent](PdfCanvas& canvas, const QRectF& area) {
            canvas.drawText(area.adjusted(indent, 0, 0, 0), text, style);
        });
}

QString frenchDate(const QDate& date) { return date.toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

TaskHistoryPdf::TaskHistoryPdf(std::shared_ptr<AppDatabase> db) : m_db(std::move(db)) {}

QByteArray TaskHistoryPdf::build(const QString& shopName,
                                 const std::vector<EmployeeTaskCompletion>& newestFirst,
                                 const QDateTime& from, const QDateTime& to)
{
    // The report is French: every line runs left to right, an Arabic name inside it too.
    PdfPageSetup setup;
    setup.margins = QMarginsF(32, 32, 32, 32);
    PdfPagedDocument document(setup, PdfFontCache::defaultTheme());
    document.setTitle(QStringLiteral("Rapport d'activité employés"));
    const auto line = [&document](const QString& text, qreal pointSize, bool bold = false,
                                  qreal indent = 0) {
        addLine(document, text, pointSize, bold, indent);
    };
    const auto gap = [&document](qreal points) { document.addSpacing(points); };

    line(QStringLiteral("Rapport d'activité employés"), 18, true);
    if (!shopName.trimmed().isEmpty())
        line(shopName.trimmed(), 11);
    const QDate lastDay = to.toLocalTime().date().addDays(-1);
    line(QStringLiteral("Période : ") + frenchDate(from.toLocalTime().date())
             + QStringLiteral(" au ") + frenchDate(lastDay),
         11);
    gap(12);

    const TaskHistorySummary summary = summarizeTaskHistory(newestFirst, std::nullopt);
    if (summary.completed == 0) {
        line(QStringLiteral("Aucune tâche complétée pendant cette période."), 11);
    } else {
        line(QStringLiteral("Résumé"), 14, true);
        line(taskHistoryText(kFrench, THK::completed) + QStringLiteral(" : ")
                 + QString::number(summary.completed),
             11);
        line(taskHistoryText(kFrench, THK::employees) + QStringLiteral(" : ")
                 + QString::number(summary.employeeCount),
             11);
        for (const EmployeeTaskKind kind : kEmployeeTaskKinds) {
            const int count = summary.kindCounts[static_cast<std::size_t>(kind)];
            if (count > 0)
                line(taskHistoryText(kFrench, employeeTaskKindBreakdownKey(kind))
                         + QStringLiteral(" : ") + QString::number(count),
                     11, false, 12);
        }
        gap(12);

        line(QStringLiteral("Détail par employé"), 14, true);
        for (const QString& employee : summary.employees) {
            const TaskHistorySummary own = summarizeTaskHistory(newestFirst, employee);
            line(employee + QStringLiteral(" : ") + QString::number(own.completed), 11, false, 12);
        }
        gap(12);

        line(QStringLiteral("Journal chronologique"), 14, true);
        for (const TaskDay& day : summary.days) {
            gap(4);
            line(frenchDate(day.date), 12, true);
            for (const EmployeeTaskCompletion& completion : day.completions) {
                const QString kind = taskHistoryText(
                    kFrench, employeeTaskKindRowKey(employeeTaskKindOf(completion.kind)));
                QString text = completionLocalTime(completion).toString(QStringLiteral("HH:mm"))
                               + QStringLiteral("  ") + completion.completedBy
                               + QStringLiteral(" · ") + kind;
                if (!completion.productName.isEmpty())
                    text += QStringLiteral(" · ") + completion.productName;
                line(text, 10, false, 12);
            }
        }
    }
    return document.render();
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
