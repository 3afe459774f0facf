#pragma once

// What the task history page works out from a period's completions: the period of a range
// preset, the kind of a completion, the summary figures, the kind breakdown and the days.
// Pure logic over rows; no widget here.

#include <QDate>
#include <QDateTime>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

#include "core/database/tables/employee_task_completions_table.h"

namespace varnek {

// The four in-store task kinds, in breakdown order, matched by the exact stored text.
enum class EmployeeTaskKind { checkShelf, prepareRestock, featureInDisplay, suggestAssociation };

inline constexpr std::array<EmployeeTaskKind, 4> kEmployeeTaskKinds = {
    EmployeeTaskKind::checkShelf, EmployeeTaskKind::prepareRestock,
    EmployeeTaskKind::featureInDisplay, EmployeeTaskKind::suggestAssociation};

// Its stored name ("checkShelf", ...).
QString employeeTaskKindName(EmployeeTaskKind kind);
// The kind whose name is exactly `text`; none for any other text.
std::optional<EmployeeTaskKind> employeeTaskKindOf(const QString& text);
// The kind's colour; grey for a completion of no known kind.
QRgb employeeTaskKindColor(std::optional<EmployeeTaskKind> kind);

// The page's own texts.
enum class THK {
    pageTitle,
    error,
    today,
    yesterday,
    last7,
    last30,
    customRange,
    emptyTitle,
    emptyBody,
    completed,
    employees,
    topPerformer,
    doneSuffix,
    allEmployees,
    filterBy,
    completionMix,
    shelfChecks,
    restockPrep,
    highlighted,
    basketCues,
    shelfCheckSingular,
    restockPrepSingular,
    highlightedSingular,
    basketCueSingular,
    taskGeneric,
};

// French for "fr", Arabic for "ar", English for any other code.
QString taskHistoryText(const QString& languageCode, THK key);
// The breakdown label and the row label of a kind (the generic "Task" for none).
THK employeeTaskKindBreakdownKey(EmployeeTaskKind kind);
THK employeeTaskKindRowKey(std::optional<EmployeeTaskKind> kind);

enum class RangePreset { today, yesterday, last7, last30, custom };

// A period: completions at or after `from` and before `to`.
struct TaskPeriod
{
    QDateTime from;
    QDateTime to;
    bool operator==(const TaskPeriod&) const = default;
};

// The period of a preset at `now` (local time). Days are calendar days, so a period keeps
// its local midnights on the days the clocks move.
TaskPeriod taskPeriodOf(RangePreset preset, const std::optional<QDate>& customStart,
                        const std::optional<QDate>& customEnd, const QDateTime& now);

// One local day of completions, newest first.
struct TaskDay
{
    QString key; // "yyyy-MM-dd"
    QDate date;
    std::vector<EmployeeTaskCompletion> completions;
};

struct TaskHistorySummary
{
    // Distinct employees of the whole period, in code-unit order.
    QStringList employees;
    // After the employee filter.
    int completed = 0;
    int employeeCount = 0;
    std::optional<QString> topPerformer;
    int topCount = 0;
    // Counts of the four kinds in kind order; other kinds are not counted.
    std::array<int, 4> kindCounts{};
    bool hasKnownKind() const;
    // Newest day first.
    std::vector<TaskDay> days;
};

// Works out the body from a period's completions (newest first) and the chosen employee.
TaskHistorySummary summarizeTaskHistory(const std::vector<EmployeeTaskCompletion>& newestFirst,
                                        const std::optional<QString>& employee);

// The local time of a stored completion time (Unix seconds).
QDateTime completionLocalTime(const EmployeeTaskCompletion& completion);

} // namespace varnek
