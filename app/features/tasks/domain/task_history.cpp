#include "features/tasks/domain/task_history.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"

namespace varnek {

namespace {

using Text = QString (CatalogueTexts::*)() const;

Text textOf(THK key)
{
    switch (key) {
    case THK::pageTitle: return &CatalogueTexts::tasksHistoryPageTitle;
    case THK::error: return &CatalogueTexts::tasksHistoryError;
    case THK::today: return &CatalogueTexts::tasksHistoryToday;
    case THK::yesterday: return &CatalogueTexts::tasksHistoryYesterday;
    case THK::last7: return &CatalogueTexts::tasksHistoryLast7;
    case THK::last30: return &CatalogueTexts::tasksHistoryLast30;
    case THK::customRange: return &CatalogueTexts::tasksHistoryCustomRange;
    case THK::emptyTitle: return &CatalogueTexts::tasksHistoryEmptyTitle;
    case THK::emptyBody: return &CatalogueTexts::tasksHistoryEmptyBody;
    case THK::completed: return &CatalogueTexts::tasksHistoryCompleted;
    case THK::employees: return &CatalogueTexts::tasksHistoryEmployees;
    case THK::topPerformer: return &CatalogueTexts::tasksHistoryTopPerformer;
    case THK::doneSuffix: return &CatalogueTexts::tasksHistoryDoneSuffix;
    case THK::allEmployees: return &CatalogueTexts::tasksHistoryAllEmployees;
    case THK::filterBy: return &CatalogueTexts::tasksHistoryFilterBy;
    case THK::completionMix: return &CatalogueTexts::tasksHistoryCompletionMix;
    case THK::shelfChecks: return &CatalogueTexts::tasksHistoryShelfChecks;
    case THK::restockPrep: return &CatalogueTexts::tasksHistoryRestockPrep;
    case THK::highlighted: return &CatalogueTexts::tasksHistoryHighlighted;
    case THK::basketCues: return &CatalogueTexts::tasksHistoryBasketCues;
    case THK::shelfCheckSingular: return &CatalogueTexts::tasksHistoryShelfCheckSingular;
    case THK::restockPrepSingular: return &CatalogueTexts::tasksHistoryRestockPrepSingular;
    case THK::highlightedSingular: return &CatalogueTexts::tasksHistoryHighlightedSingular;
    case THK::basketCueSingular: return &CatalogueTexts::tasksHistoryBasketCueSingular;
    case THK::taskGeneric: return &CatalogueTexts::tasksHistoryTaskGeneric;
    }
    return &CatalogueTexts::tasksHistoryTaskGeneric;
}

} // namespace

QString employeeTaskKindName(EmployeeTaskKind kind)
{
    switch (kind) {
    case EmployeeTaskKind::checkShelf: return QStringLiteral("checkShelf");
    case EmployeeTaskKind::prepareRestock: return QStringLiteral("prepareRestock");
    case EmployeeTaskKind::featureInDisplay: return QStringLiteral("featureInDisplay");
    case EmployeeTaskKind::suggestAssociation: return QStringLiteral("suggestAssociation");
    }
    return {};
}

std::optional<EmployeeTaskKind> employeeTaskKindOf(const QString& text)
{
    for (const EmployeeTaskKind kind : kEmployeeTaskKinds) {
        if (employeeTaskKindName(kind) == text)
            return kind;
    }
    return std::nullopt;
}

QRgb employeeTaskKindColor(std::optional<EmployeeTaskKind> kind)
{
    if (!kind)
        return 0xFF757575;
    switch (*kind) {
    case EmployeeTaskKind::checkShelf: return 0xFFC62828;
    case EmployeeTaskKind::prepareRestock: return 0xFFE65100;
    case EmployeeTaskKind::featureInDisplay: return 0xFF00838F;
    case EmployeeTaskKind::suggestAssociation: return 0xFF6A1B9A;
    }
    return 0xFF757575;
}

QString taskHistoryText(const QString& languageCode, THK key)
{
    return (localizationsForCode(languageCode).*textOf(key))();
}

THK employeeTaskKindBreakdownKey(EmployeeTaskKind kind)
{
    switch (kind) {
    case EmployeeTaskKind::checkShelf: return THK::shelfChecks;
    case EmployeeTaskKind::prepareRestock: return THK::restockPrep;
    case EmployeeTaskKind::featureInDisplay: return THK::highlighted;
    case EmployeeTaskKind::suggestAssociation: return THK::basketCues;
    }
    return THK::taskGeneric;
}

THK employeeTaskKindRowKey(std::optional<EmployeeTaskKind> kind)
{
    if (!kind)
        return THK::taskGeneric;
    switch (*kind) {
    case EmployeeTaskKind::checkShelf: return THK::shelfCheckSingular;
    case EmployeeTaskKind::prepareRestock: return THK::restockPrepSingular;
    case EmployeeTaskKind::featureInDisplay: return THK::highlightedSingular;
    case EmployeeTaskKind::suggestAssociation: return THK::basketCueSingular;
    }
    return THK::taskGeneric;
}

TaskPeriod taskPeriodOf(RangePreset preset, const std::optional<QDate>& customStart,
                        const std::optional<QDate>& customEnd, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    const auto midnight = [](const QDate& day) { return day.startOfDay(Qt::LocalTime); };
    switch (preset) {
    case RangePreset::today: return {midnight(today), midnight(today.addDays(1))};
    case RangePreset::yesterday: return {midnight(today.addDays(-1)), midnight(today)};
    case RangePreset::last7: return {midnight(today.addDays(-7)), midnight(today.addDays(1))};
    case RangePreset::last30: return {midnight(today.addDays(-30)), midnight(today.addDays(1))};
    case RangePreset::custom:
        return {midnight(customStart.value_or(today.addDays(-7))),
                midnight(customEnd.value_or(today).addDays(1))};
    }
    return {midnight(today), midnight(today.addDays(1))};
}

QDateTime completionLocalTime(const EmployeeTaskCompletion& completion)
{
    return QDateTime::fromSecsSinceEpoch(completion.completedAt, Qt::LocalTime);
}

bool TaskHistorySummary::hasKnownKind() const
{
    return std::any_of(kindCounts.begin(), kindCounts.end(), [](int count) { return count > 0; });
}

TaskHistorySummary summarizeTaskHistory(const std::vector<EmployeeTaskCompletion>& newestFirst,
                                        const std::optional<QString>& employee)
{
    TaskHistorySummary summary;
    QSet<QString> seen;
    for (const EmployeeTaskCompletion& completion : newestFirst) {
        if (!seen.contains(completion.completedBy)) {
            seen.insert(completion.completedBy);
            summary.employees.append(completion.completedBy);
        }
    }
    // Plain code-unit order, as names are typed (no locale collation).
    std::sort(summary.employees.begin(), summary.employees.end(),
              [](const QString& a, const QString& b) {
                  return QString::compare(a, b, Qt::CaseSensitive) < 0;
              });

    QHash<QString, int> perEmployee;
    QStringList firstMet; // employees in the order met from newest to oldest
    // Days newest first: a descending map of "yyyy-MM-dd" keys.
    std::map<QString, TaskDay, std::greater<>> days;
    for (const EmployeeTaskCompletion& completion : newestFirst) {
        if (employee && completion.completedBy != *employee)
            continue;
        ++summary.completed;
        if (++perEmployee[completion.completedBy] == 1)
            firstMet.append(completion.completedBy);
        if (const auto kind = employeeTaskKindOf(completion.kind))
            ++summary.kindCounts[static_cast<std::size_t>(*kind)];
        const QDate day = completionLocalTime(completion).date();
        const QString key = day.toString(QStringLiteral("yyyy-MM-dd"));
        TaskDay& group = days[key];
        group.key = key;
        group.date = day;
        group.completions.push_back(completion);
    }
    summary.employeeCount = int(perEmployee.size());
    // On a tie the employee with the most recent completion keeps the place.
    for (const QString& name : firstMet) {
        if (perEmployee.value(name) > summary.topCount) {
            summary.topCount = perEmployee.value(name);
            summary.topPerformer = name;
        }
    }
    for (auto& entry : days)
        summary.days.push_back(std::move(entry.second));
    return summary;
}

} // namespace varnek
