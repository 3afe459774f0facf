#include "features/tasks/providers/task_history_providers.h"

#include <memory>

#include "core/database/app_database.h"
#include "core/database/queries/task_queries.h"
#include "core/providers/app_providers.h"
#include "features/tasks/services/task_history_pdf.h"

namespace varnek {

namespace {

QCoro::Task<std::vector<EmployeeTaskCompletion>> readCompletions(std::shared_ptr<AppDatabase> db,
                                                                 TaskHistoryPeriodKey key)
{
    TaskQueries queries(*db);
    auto read = queries.getCompletionsInRange(QDateTime::fromMSecsSinceEpoch(key.first),
                                              QDateTime::fromMSecsSinceEpoch(key.second));
    std::vector<EmployeeTaskCompletion> rows = co_await std::move(read);
    co_return rows;
}

QCoro::Task<> exportWith(std::shared_ptr<AppDatabase> db, QDateTime from, QDateTime to)
{
    TaskHistoryPdf pdf(db);
    auto exported = pdf.exportTaskHistory(from, to);
    co_await std::move(exported);
}

} // namespace

const ProviderFamily<FutureProvider<std::vector<EmployeeTaskCompletion>>, TaskHistoryPeriodKey>
    _historyProvider(QStringLiteral("_historyProvider"),
                     [](Ref& ref, const TaskHistoryPeriodKey& key) {
                         return readCompletions(ref.watch(databaseProvider), key);
                     });

const Provider<TaskHistoryExport> taskHistoryExportProvider(
    QStringLiteral("taskHistoryExportProvider"), [](Ref& ref) {
        std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
        return TaskHistoryExport(
            [db](QDateTime from, QDateTime to) { return exportWith(db, from, to); });
    });

} // namespace varnek
