#pragma once

// The state holders of the task history page: the completions of each period it shows,
// and the export of a period, which the documents feature provides.

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>
#include <vector>

#include "core/database/tables/employee_task_completions_table.h"
#include "platform/async_providers.h"
#include "platform/provider_container.h"

namespace varnek {

// A period as its bounds in milliseconds since the epoch: from (inclusive), to (exclusive).
using TaskHistoryPeriodKey = std::pair<qint64, qint64>;

// The completions of one period, newest first, read once from the active store. The page
// invalidates a period when it stops showing it, so choosing it again reads it again.
extern const ProviderFamily<FutureProvider<std::vector<EmployeeTaskCompletion>>,
                            TaskHistoryPeriodKey>
    _historyProvider;

// Builds the report of a period (every employee) and hands it to the desktop; fails by
// throwing. Default: the task history PDF of this feature over the active store.
using TaskHistoryExport = std::function<QCoro::Task<>(QDateTime from, QDateTime to)>;
extern const Provider<TaskHistoryExport> taskHistoryExportProvider;

} // namespace varnek
