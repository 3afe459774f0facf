#pragma once

// Employee task completions of a period (the task history and its PDF) and the pending
// operation that the e-mail settings leave in the sync queue after a save.

#include <QDateTime>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/employee_task_completions_table.h"
#include "core/database/tables/sync_queue_table.h"

namespace varnek {

class TaskQueries
{
public:
    explicit TaskQueries(AppDatabase& db);

    // Completed at or after `start` and before `end`, newest first. A day's range is
    // [day.startOfDay(), day.addDays(1).startOfDay()) in local time, which is 23 or 25
    // hours long on the days the clocks move.
    QCoro::Task<std::vector<EmployeeTaskCompletion>> getCompletionsInRange(QDateTime start,
                                                                           QDateTime end);
    // One "app_settings"/"email" update in the sync queue, the map as its JSON payload.
    // Values must be JSON: null, booleans, finite numbers, texts, lists and maps of them.
    QCoro::Task<> queueOperation(QVariantMap payload);

    static std::vector<EmployeeTaskCompletion> getCompletionsInRange(SqlConnection& connection,
                                                                     const QDateTime& start,
                                                                     const QDateTime& end);
    // Returns the id of the queued row.
    static qint64 queueOperation(SqlConnection& connection, const QVariantMap& payload);

private:
    static QString _jsonEncode(const QVariantMap& payload);

    AppDatabase* m_db;
};

} // namespace varnek
