#pragma once

// The employees' activity report of a period as a PDF (French, A4), written into the
// documents folder and handed to the desktop's opener: what the task history page exports
// until the documents feature offers its own export of it.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "core/database/tables/employee_task_completions_table.h"

namespace varnek {

class AppDatabase;

class TaskHistoryPdf
{
public:
    explicit TaskHistoryPdf(std::shared_ptr<AppDatabase> db);

    // Reads the shop's name and the period's completions, builds the document off the UI
    // thread, saves it as "tasks_<ms>.pdf" and opens it. Throws on any failure. Returns the
    // saved file's path.
    QCoro::Task<QString> exportTaskHistory(QDateTime from, QDateTime to);

    // The document's bytes: header, period (its last day is the day before `to`), summary,
    // counts per employee and the completions day by day. Throws when it cannot be drawn.
    static QByteArray build(const QString& shopName,
                            const std::vector<EmployeeTaskCompletion>& newestFirst,
                            const QDateTime& from, const QDateTime& to);

private:
    std::shared_ptr<AppDatabase> m_db;
};

} // namespace varnek
