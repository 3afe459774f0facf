// The task history's periods, kinds, texts and summary, from rows alone.
#include <gtest/gtest.h>

#include "features/tasks/domain/task_history.h"

namespace varnek {
namespace {

QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

EmployeeTaskCompletion done(const QString& by, const QDateTime& at,
                            const QString& kind = QStringLiteral("checkShelf"),
                            const QString& product = QStringLiteral("Lait"))
{
    EmployeeTaskCompletion row;
    row.taskId = by + QString::number(at.toSecsSinceEpoch());
    row.completedBy = by;
    row.completedAt = at.toSecsSinceEpoch();
    row.kind = kind;
    row.productName = product;
    return row;
}

TEST(TaskHistoryPeriodTest, PresetsCoverWholeLocalDays)
{
    const QDateTime now = local(2024, 6, 12, 15, 40);
    const struct
    {
        RangePreset preset;
        std::optional<QDate> start, end;
        QDateTime from, to;
    } cases[] = {
        {RangePreset::today, {}, {}, local(2024, 6, 12), local(2024, 6, 13)},
        {RangePreset::yesterday, {}, {}, local(2024, 6, 11), local(2024, 6, 12)},
        // Eight calendar days, today included.
        {RangePreset::last7, {}, {}, local(2024, 6, 5), local(2024, 6, 13)},
        {RangePreset::last30, {}, {}, local(2024, 5, 13), local(2024, 6, 13)},
        {RangePreset::custom, {}, {}, local(2024, 6, 5), local(2024, 6, 13)},
        {RangePreset::custom, QDate(2024, 6, 1), QDate(2024, 6, 1), local(2024, 6, 1),
         local(2024, 6, 2)},
        {RangePreset::custom, QDate(2024, 5, 20), QDate(2024, 6, 3), local(2024, 5, 20),
         local(2024, 6, 4)},
    };
    for (const auto& c : cases) {
        const TaskPeriod period = taskPeriodOf(c.preset, c.start, c.end, now);
        EXPECT_EQ(period.from, c.from) << int(c.preset);
        EXPECT_EQ(period.to, c.to) << int(c.preset);
    }
}

TEST(TaskHistoryPeriodTest, DaysKeepTheirMidnightsWhenTheClocksMove)
{
    // Morocco puts its clocks back an hour on 10 March 2024 for Ramadan: that day lasts 25 hours.
    const TaskPeriod today = taskPeriodOf(RangePreset::today, {}, {}, local(2024, 3, 10, 12));
    EXPECT_EQ(today.from, local(2024, 3, 10));
    EXPECT_EQ(today.to, local(2024, 3, 11));
    const TaskPeriod week = taskPeriodOf(RangePreset::last7, {}, {}, local(2024, 3, 14, 9));
    EXPECT_EQ(week.from.time(), QTime(0, 0));
    EXPECT_EQ(week.from.date(), QDate(2024, 3, 7));
}

TEST(TaskHistoryKindTest, KindsMatchTheirExactNames)
{
    EXPECT_EQ(employeeTaskKindOf(QStringLiteral("prepareRestock")),
              EmployeeTaskKind::prepareRestock);
    EXPECT_EQ(employeeTaskKindOf(QStringLiteral("checkshelf")), std::nullopt);
    EXPECT_EQ(employeeTaskKindOf(QString()), std::nullopt);
    EXPECT_EQ(employeeTaskKindColor(EmployeeTaskKind::featureInDisplay), 0xFF00838Fu);
    EXPECT_EQ(employeeTaskKindColor(std::nullopt), 0xFF757575u);
    EXPECT_EQ(taskHistoryText(QStringLiteral("fr"), employeeTaskKindRowKey(std::nullopt)),
              QStringLiteral("Tâche"));
    EXPECT_EQ(taskHistoryText(QStringLiteral("en"),
                              employeeTaskKindBreakdownKey(EmployeeTaskKind::suggestAssociation)),
              QStringLiteral("Basket cues"));
}

TEST(TaskHistoryKindTest, TextsFollowTheLanguageWithEnglishForOthers)
{
    const struct
    {
        const char* code;
        const char* title;
    } cases[] = {{"fr", "Historique des tâches"},
                 {"ar", "سجل المهام المكتملة"},
                 {"en", "Task completion history"},
                 {"de", "Task completion history"}};
    for (const auto& c : cases)
        EXPECT_EQ(taskHistoryText(QString::fromLatin1(c.code), THK::pageTitle),
                  QString::fromUtf8(c.title))
            << c.code;
}

TEST(TaskHistorySummaryTest, CountsEmployeesKindsAndDays)
{
    const std::vector<EmployeeTaskCompletion> rows = {
        done(QStringLiteral("salma"), local(2024, 6, 12, 17, 5),
             QStringLiteral("suggestAssociation")),
        done(QStringLiteral("Zineb"), local(2024, 6, 12, 9, 0), QStringLiteral("checkShelf")),
        done(QStringLiteral("salma"), local(2024, 6, 11, 18, 0), QStringLiteral("inventoryCount")),
        done(QStringLiteral("Ali"), local(2024, 6, 10, 8, 30), QStringLiteral("checkShelf")),
    };
    const TaskHistorySummary all = summarizeTaskHistory(rows, std::nullopt);
    // Code-unit order: capitals first.
    EXPECT_EQ(all.employees, (QStringList{QStringLiteral("Ali"), QStringLiteral("Zineb"),
                                          QStringLiteral("salma")}));
    EXPECT_EQ(all.completed, 4);
    EXPECT_EQ(all.employeeCount, 3);
    EXPECT_EQ(all.topPerformer, QStringLiteral("salma"));
    EXPECT_EQ(all.topCount, 2);
    EXPECT_EQ(all.kindCounts, (std::array<int, 4>{2, 0, 0, 1}));
    ASSERT_EQ(all.days.size(), 3u);
    EXPECT_EQ(all.days[0].key, QStringLiteral("2024-06-12"));
    EXPECT_EQ(all.days[0].completions.size(), 2u);
    EXPECT_EQ(all.days[0].completions[0].completedBy, QStringLiteral("salma"))
        << "newest first within a day";
    EXPECT_EQ(all.days[2].key, QStringLiteral("2024-06-10"));

    const TaskHistorySummary salma = summarizeTaskHistory(rows, QStringLiteral("salma"));
    EXPECT_EQ(salma.employees.size(), 3) << "the list is the whole period's";
    EXPECT_EQ(salma.completed, 2);
    EXPECT_EQ(salma.employeeCount, 1);
    EXPECT_EQ(salma.kindCounts, (std::array<int, 4>{0, 0, 0, 1}));
    EXPECT_EQ(salma.days.size(), 2u);

    const TaskHistorySummary nobody = summarizeTaskHistory(rows, QStringLiteral("Omar"));
    EXPECT_EQ(nobody.completed, 0);
    EXPECT_EQ(nobody.employeeCount, 0);
    EXPECT_EQ(nobody.topPerformer, std::nullopt);
    EXPECT_TRUE(nobody.days.empty());
    EXPECT_FALSE(nobody.hasKnownKind());
}

TEST(TaskHistorySummaryTest, ATieGoesToTheMostRecentCompletion)
{
    // B leads on the way down, but the final counts tie and A completed last.
    const std::vector<EmployeeTaskCompletion> rows = {
        done(QStringLiteral("A"), local(2024, 6, 12, 18)),
        done(QStringLiteral("B"), local(2024, 6, 12, 17)),
        done(QStringLiteral("B"), local(2024, 6, 12, 16)),
        done(QStringLiteral("A"), local(2024, 6, 12, 15)),
    };
    const TaskHistorySummary summary = summarizeTaskHistory(rows, std::nullopt);
    EXPECT_EQ(summary.topPerformer, QStringLiteral("A"));
    EXPECT_EQ(summary.topCount, 2);
}

TEST(TaskHistorySummaryTest, DaysAreLocalAndUnknownKindsAreNotCounted)
{
    // 23:30 UTC is already the next day in Casablanca (UTC+1 outside Ramadan).
    const QDateTime lateUtc(QDate(2024, 6, 3), QTime(23, 30), Qt::UTC);
    const std::vector<EmployeeTaskCompletion> rows = {
        done(QStringLiteral("A"), lateUtc, QStringLiteral("other"))};
    const TaskHistorySummary summary = summarizeTaskHistory(rows, std::nullopt);
    ASSERT_EQ(summary.days.size(), 1u);
    EXPECT_EQ(summary.days[0].key, QStringLiteral("2024-06-04"));
    EXPECT_FALSE(summary.hasKnownKind());
    EXPECT_EQ(summary.completed, 1);
}

} // namespace
} // namespace varnek
