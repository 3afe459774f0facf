#include "features/tasks/domain/task_history.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

#include "core/l10n/current_language.h"

namespace varnek {

namespace {

struct Texts
{
    const char* en;
    const char* fr;
    const char* ar;
};

Texts textsOf(THK key)
{
    switch (key) {
    case THK::pageTitle:
        return {"Task completion history", "Historique des tâches", "سجل المهام المكتملة"};
    case THK::error: return {"Error", "Erreur", "خطأ"};
    case THK::today: return {"Today", "Aujourd'hui", "اليوم"};
    case THK::yesterday: return {"Yesterday", "Hier", "أمس"};
    case THK::last7: return {"Last 7 days", "7 derniers jours", "آخر 7 أيام"};
    case THK::last30: return {"Last 30 days", "30 derniers jours", "آخر 30 يوم"};
    case THK::customRange: return {"Custom…", "Période…", "فترة…"};
    case THK::emptyTitle:
        return {"No completions in this range", "Aucune complétion sur cette période",
                "لا توجد مهام مكتملة في هذه الفترة"};
    case THK::emptyBody:
        return {"Employees haven't completed any tasks during the selected period.",
                "Les employés n'ont pas complété de tâche pendant la période sélectionnée.",
                "لم يكمل الموظفون أي مهمة خلال الفترة المحددة."};
    case THK::completed: return {"Completed", "Complétées", "مكتملة"};
    case THK::employees: return {"Employees", "Employés", "موظفون"};
    case THK::topPerformer: return {"Top", "Top", "الأفضل"};
    case THK::doneSuffix: return {"done", "faites", "منجزة"};
    case THK::allEmployees: return {"All employees", "Tous les employés", "جميع الموظفين"};
    case THK::filterBy: return {"Filter by", "Filtrer par", "تصفية حسب"};
    case THK::completionMix: return {"Completion mix", "Répartition", "التوزيع"};
    case THK::shelfChecks: return {"Shelf checks", "Vérifications rayons", "فحوصات الرفوف"};
    case THK::restockPrep: return {"Restock prep", "Prép. réappro", "تجهيز التعبئة"};
    case THK::highlighted: return {"Highlighted", "Mis en avant", "مميّزة"};
    case THK::basketCues: return {"Basket cues", "Suggestions panier", "اقتراحات السلة"};
    case THK::shelfCheckSingular: return {"Shelf check", "Vérif. rayon", "فحص رف"};
    case THK::restockPrepSingular: return {"Restock prep", "Prép. réappro", "تجهيز تعبئة"};
    case THK::highlightedSingular: return {"Highlighted", "Mis en avant", "مميّز"};
    case THK::basketCueSingular: return {"Basket cue", "Suggestion panier", "اقتراح سلة"};
    case THK::taskGeneric: return {"Task", "Tâche", "مهمة"};
    }
    return {"", "", ""};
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
    const Texts texts = textsOf(key);
    return pickLanguageText(languageCode, QString::fromUtf8(texts.ar), QString::fromUtf8(texts.fr),
                            QString::fromUtf8(texts.en));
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
