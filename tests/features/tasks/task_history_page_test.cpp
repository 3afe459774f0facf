// The task history page over a real store: periods, filter, refresh, export and failures.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "core/database/app_database.h"
#include "core/database/table_ops.h"
#include "core/diagnostics/error_log.h"
#include "core/l10n/current_language.h"
#include "core/router/app_routes.h"
#include "core/ui/toast.h"
#include "features/tasks/task_pages.h"
#include "features/tasks/ui/task_history_page.h"
#include "shared/widgets/vk_gradient_kpi_card.h"
#include "support/shot_looks.h"
#include "support/task_result.h"
#include "support/test_shop.h"
#include "support/wait.h"

namespace varnek {
namespace {

QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

class TaskHistoryPageTest : public ::testing::Test
{
protected:
    void SetUp() override { setCurrentLanguageCode(QStringLiteral("en")); }
    void TearDown() override
    {
        Toast::dismiss();
        setCurrentLanguageCode(QStringLiteral("en"));
    }

    QCoro::Task<> exportPeriod(QDateTime from, QDateTime to)
    {
        exports.emplace_back(from, to);
        if (!exportError.isEmpty())
            throw std::runtime_error(exportError.toStdString());
        co_return;
    }

    void complete(const QString& by, const QDateTime& at,
                  const QString& kind = QStringLiteral("checkShelf"),
                  const QString& product = QStringLiteral("Lait Centrale 1L"))
    {
        EmployeeTaskCompletionsCompanion row;
        row.taskId = QStringLiteral("t%1").arg(++taskNumber);
        row.completedBy = by;
        row.completedAt = at.toSecsSinceEpoch();
        row.kind = kind;
        row.productName = product;
        QCoro::waitFor(db.write([row](SqlConnection& c) { return insertRow(c, row); }));
    }

    std::unique_ptr<TaskHistoryPage> openPage()
    {
        auto page = std::make_unique<TaskHistoryPage>(container);
        page->resize(900, 700);
        EXPECT_TRUE(settled(*page));
        return page;
    }

    static bool settled(TaskHistoryPage& page)
    {
        return testing::waitUntil([&] {
            return page.findChild<QWidget*>(QStringLiteral("taskHistoryBody"))
                   || page.findChild<QWidget*>(QStringLiteral("taskHistoryEmpty"))
                   || page.findChild<QWidget*>(QStringLiteral("taskHistoryError"));
        });
    }

    static QString card(TaskHistoryPage& page, const char* name, bool subtitle = false)
    {
        auto* widget = page.findChild<VkGradientKpiCard*>(QString::fromLatin1(name));
        if (!widget)
            return QStringLiteral("<none>");
        return subtitle ? widget->data().subtitle : widget->data().value;
    }

    static QStringList rows(TaskHistoryPage& page)
    {
        QStringList texts;
        for (auto* row : page.findChildren<TaskCompletionRow*>())
            texts << row->productText() + QLatin1Char('|') + row->detailText() + QLatin1Char('|')
                         + row->timeText();
        return texts;
    }

    static QPushButton* chip(TaskHistoryPage& page, RangePreset preset)
    {
        return page.findChild<QPushButton*>(
            QStringLiteral("taskHistoryChip%1").arg(static_cast<int>(preset)));
    }

    testing::TestShop shop{
        {.now = local(2024, 6, 12, 15, 40),
         .overrides = {taskHistoryExportProvider.overrideWithValue(
             [this](QDateTime from, QDateTime to) { return exportPeriod(from, to); })}}};
    AppDatabase& db = shop.db();
    ProviderContainer& container = shop.container();
    std::vector<std::pair<QDateTime, QDateTime>> exports;
    QString exportError;
    int taskNumber = 0;
};

TEST_F(TaskHistoryPageTest, AnEmptyPeriodShowsOnlyTheEmptyState)
{
    complete(QStringLiteral("salma"), local(2024, 6, 4, 23, 59)); // the day before the last 7 days
    auto page = openPage();
    EXPECT_EQ(page->preset(), RangePreset::last7);
    auto* empty = page->findChild<QWidget*>(QStringLiteral("taskHistoryEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(card(*page, "taskHistoryCompleted"), QStringLiteral("<none>"));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("taskHistoryEmployeeFilter")), nullptr);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("taskHistoryMix")), nullptr);
    bool titled = false;
    for (auto* label : empty->findChildren<QLabel*>())
        titled = titled || label->text() == QStringLiteral("No completions in this range");
    EXPECT_TRUE(titled);
}

TEST_F(TaskHistoryPageTest, OneEmployeeShowsFiguresWithoutAFilter)
{
    complete(QStringLiteral("salma"), local(2024, 6, 5, 0, 0), QStringLiteral("prepareRestock"),
             QStringLiteral("Sucre"));
    complete(QStringLiteral("salma"), local(2024, 6, 12, 9, 15), QStringLiteral("somethingNew"),
             QStringLiteral("Thé"));
    auto page = openPage();
    EXPECT_EQ(card(*page, "taskHistoryCompleted"), QStringLiteral("2"));
    EXPECT_EQ(card(*page, "taskHistoryEmployees"), QStringLiteral("1"));
    EXPECT_EQ(card(*page, "taskHistoryTop"), QStringLiteral("salma"));
    EXPECT_EQ(card(*page, "taskHistoryTop", true), QStringLiteral("2 done"));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("taskHistoryEmployeeFilter")), nullptr);
    EXPECT_EQ(rows(*page), (QStringList{QStringLiteral("Thé|Task · salma|09:15"),
                                        QStringLiteral("Sucre|Restock prep · salma|00:00")}));
    QStringList days;
    for (auto* label : page->findChildren<QLabel*>(QStringLiteral("taskHistoryDayTitle")))
        days << label->text();
    EXPECT_EQ(days, (QStringList{QStringLiteral("Wednesday, Jun 12"),
                                 QStringLiteral("Wednesday, Jun 5")}));
    QStringList mix;
    for (auto* label : page->findChildren<QLabel*>(QStringLiteral("taskHistoryMixLabel")))
        mix << label->text();
    EXPECT_EQ(mix, QStringList{QStringLiteral("Restock prep")})
        << "the unknown kind is not counted";
}

TEST_F(TaskHistoryPageTest, TheEmployeeFilterNarrowsEverythingAndSurvivesAPeriodChange)
{
    complete(QStringLiteral("salma"), local(2024, 6, 12, 10, 0));
    complete(QStringLiteral("Ali"), local(2024, 6, 12, 11, 0), QStringLiteral("featureInDisplay"));
    complete(QStringLiteral("salma"), local(2024, 6, 11, 10, 0));
    auto page = openPage();
    auto* combo = page->findChild<QComboBox*>(QStringLiteral("taskHistoryEmployeeCombo"));
    ASSERT_NE(combo, nullptr);
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    EXPECT_EQ(entries, (QStringList{QStringLiteral("All employees"), QStringLiteral("Ali"),
                                    QStringLiteral("salma")}));

    combo->setCurrentIndex(1);
    Q_EMIT combo->activated(1);
    ASSERT_TRUE(
        testing::waitUntil([&] { return page->selectedEmployee() == QStringLiteral("Ali"); }));
    EXPECT_EQ(card(*page, "taskHistoryCompleted"), QStringLiteral("1"));
    EXPECT_EQ(card(*page, "taskHistoryTop"), QStringLiteral("Ali"));
    EXPECT_EQ(rows(*page).size(), 1);

    // Yesterday Ali did nothing: zero, no top, no day, and one employee hides the filter.
    chip(*page, RangePreset::yesterday)->click();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return card(*page, "taskHistoryCompleted") == QStringLiteral("0"); }));
    EXPECT_EQ(page->selectedEmployee(), QStringLiteral("Ali"));
    EXPECT_EQ(card(*page, "taskHistoryTop"), QStringLiteral("—"));
    EXPECT_EQ(card(*page, "taskHistoryTop", true), QString());
    EXPECT_TRUE(rows(*page).isEmpty());
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("taskHistoryEmployeeFilter")), nullptr);

    // Back on the week, choosing "All employees" clears the choice.
    chip(*page, RangePreset::last7)->click();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return card(*page, "taskHistoryCompleted") == QStringLiteral("1"); }));
    combo = page->findChild<QComboBox*>(QStringLiteral("taskHistoryEmployeeCombo"));
    ASSERT_NE(combo, nullptr);
    Q_EMIT combo->activated(0);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return card(*page, "taskHistoryCompleted") == QStringLiteral("3"); }));
    EXPECT_EQ(page->selectedEmployee(), std::nullopt);
}

TEST_F(TaskHistoryPageTest, RefreshAndReselectingAPeriodReadItAgain)
{
    complete(QStringLiteral("salma"), local(2024, 6, 12, 10, 0));
    auto page = openPage();
    EXPECT_EQ(card(*page, "taskHistoryCompleted"), QStringLiteral("1"));
    complete(QStringLiteral("salma"), local(2024, 6, 12, 11, 0));
    // A rebuild with the same period reuses its result.
    page->rebuild();
    EXPECT_EQ(card(*page, "taskHistoryCompleted"), QStringLiteral("1"));
    page->findChild<QToolButton*>(QStringLiteral("taskHistoryRefresh"))->click();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return card(*page, "taskHistoryCompleted") == QStringLiteral("2"); }));

    chip(*page, RangePreset::today)->click();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return card(*page, "taskHistoryCompleted") == QStringLiteral("2"); }));
    complete(QStringLiteral("salma"), local(2024, 6, 12, 12, 0));
    chip(*page, RangePreset::last7)->click();
    ASSERT_TRUE(testing::waitUntil([&] {
        return card(*page, "taskHistoryCompleted") == QStringLiteral("3");
    })) << "a period no longer shown is dropped";
}

TEST_F(TaskHistoryPageTest, ACustomRangeComesFromThePickerAndCancelChangesNothing)
{
    complete(QStringLiteral("salma"), local(2024, 5, 2, 23, 59));
    auto page = openPage();
    std::optional<std::pair<QDate, QDate>> answer;
    QList<QDate> asked;
    page->setRangePicker([&](QWidget*, QDate first, QDate last, QDate start, QDate end) {
        asked = {first, last, start, end};
        return testing::answered(answer);
    });
    EXPECT_EQ(chip(*page, RangePreset::custom)->text(), QStringLiteral("Custom…"));
    chip(*page, RangePreset::custom)->click();
    EXPECT_EQ(asked, (QList<QDate>{QDate(2022, 1, 1), QDate(2024, 6, 12), QDate(2024, 6, 5),
                                   QDate(2024, 6, 12)}));
    EXPECT_EQ(page->preset(), RangePreset::last7);
    EXPECT_FALSE(chip(*page, RangePreset::custom)->isChecked());

    answer = std::make_pair(QDate(2024, 5, 2), QDate(2024, 5, 2));
    chip(*page, RangePreset::custom)->click();
    EXPECT_EQ(page->preset(), RangePreset::custom);
    EXPECT_EQ(page->period(), (TaskPeriod{local(2024, 5, 2), local(2024, 5, 3)}));
    EXPECT_EQ(chip(*page, RangePreset::custom)->text(), QStringLiteral("May 2 → May 2"));
    EXPECT_TRUE(chip(*page, RangePreset::custom)->isChecked());
    ASSERT_TRUE(testing::waitUntil(
        [&] { return card(*page, "taskHistoryCompleted") == QStringLiteral("1"); }));
    chip(*page, RangePreset::custom)->click();
    EXPECT_EQ(asked.mid(2), (QList<QDate>{QDate(2024, 5, 2), QDate(2024, 5, 2)}))
        << "the picker starts on the range";
}

TEST_F(TaskHistoryPageTest, ExportCoversThePeriodForEveryoneAndReportsAFailure)
{
    complete(QStringLiteral("salma"), local(2024, 6, 12, 10, 0));
    complete(QStringLiteral("Ali"), local(2024, 6, 12, 11, 0));
    auto page = openPage();
    page->selectEmployee(QStringLiteral("Ali"));
    page->selectPreset(RangePreset::today);
    testing::rethrowFailure(page->exportPdf());
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0], std::make_pair(local(2024, 6, 12), local(2024, 6, 13)));
    EXPECT_EQ(Toast::current(), nullptr);

    setCurrentLanguageCode(QStringLiteral("fr"));
    exportError = QStringLiteral("disk full");
    page->show();
    testing::rethrowFailure(page->exportPdf());
    ASSERT_NE(Toast::current(), nullptr);
    bool shown = false;
    for (auto* label : Toast::current()->findChildren<QLabel*>())
        shown = shown || label->text() == QStringLiteral("Échec de l'export PDF : disk full");
    EXPECT_TRUE(shown);
    // Entries of earlier tests kept in memory may come first; look for this page's own.
    std::optional<AppErrorEntry> logged;
    ASSERT_TRUE(testing::waitUntil([&] {
        for (const AppErrorEntry& entry :
             QCoro::waitFor(currentErrorLog()->recent(QStringLiteral("ui")))) {
            if (entry.source == QStringLiteral("task_history_page#_pickCustomRange"))
                logged = entry;
        }
        return logged.has_value();
    }));
    EXPECT_EQ(logged->message, QStringLiteral("disk full"));
}

TEST_F(TaskHistoryPageTest, AFailedReadShowsTheErrorAndKeepsTheChips)
{
    QCoro::waitFor(db.execute(QStringLiteral("DROP TABLE employee_task_completions")));
    auto page = openPage();
    auto* error = page->findChild<QLabel*>(QStringLiteral("taskHistoryError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Error: "))) << error->text().toStdString();
    EXPECT_TRUE(chip(*page, RangePreset::today)->isEnabled());
}

TEST_F(TaskHistoryPageTest, TheRegistryBuildsThePage)
{
    PageRegistry registry;
    registerTaskPages(registry, container);
    ASSERT_TRUE(registry.contains(QStringLiteral("TaskHistoryPage")));
    std::unique_ptr<QWidget> page(
        registry.factoryFor(QStringLiteral("TaskHistoryPage"))(RouteMatch{}));
    EXPECT_NE(qobject_cast<TaskHistoryPage*>(page.get()), nullptr);
}

// Pictures for a person to look at (VARNEK_SHOTS_DIR).
TEST_F(TaskHistoryPageTest, RendersLightDarkAndRightToLeft)
{
    if (qEnvironmentVariable("VARNEK_SHOTS_DIR").isEmpty())
        GTEST_SKIP() << "VARNEK_SHOTS_DIR not set";
    complete(QStringLiteral("Salma Idrissi"), local(2024, 6, 12, 14, 5),
             QStringLiteral("checkShelf"),
             QStringLiteral("Lait Centrale demi-écrémé 1L, rayon frais allée 3"));
    complete(QStringLiteral("Ali"), local(2024, 6, 12, 11, 40), QStringLiteral("featureInDisplay"),
             QStringLiteral("Thé vert"));
    complete(QStringLiteral("Salma Idrissi"), local(2024, 6, 11, 9, 0),
             QStringLiteral("suggestAssociation"), QStringLiteral("زيت الزيتون"));
    complete(QStringLiteral("Ali"), local(2024, 6, 10, 18, 20), QStringLiteral("prepareRestock"),
             QStringLiteral("Sucre 1kg"));
    complete(QStringLiteral("Ali"), local(2024, 6, 10, 17, 0), QStringLiteral("weekly"), QString());
    testing::forEachShotLook(
        {QStringLiteral("fr"), QStringLiteral("ar")},
        [&](const QString& folder, const QString& tone, const QString& language) {
            const Qt::LayoutDirection direction = language == QLatin1String("ar") ? Qt::RightToLeft
                                                                                  : Qt::LeftToRight;
            for (const QString& variant :
                 {QString(), QStringLiteral("_ali"), QStringLiteral("_empty")}) {
                shop.clock().set(variant == QLatin1String("_empty") ? local(2024, 6, 30, 10)
                                                                    : local(2024, 6, 12, 15, 40));
                auto page = std::make_unique<TaskHistoryPage>(container);
                page->setLayoutDirection(direction);
                page->resize(820, 900);
                if (variant == QLatin1String("_ali"))
                    page->selectEmployee(QStringLiteral("Ali"));
                ASSERT_TRUE(settled(*page));
                page->show();
                testing::pumpEvents(50);
                const QString name = QStringLiteral("%1/task_history_%2_%3%4.png")
                                         .arg(folder, tone, language, variant);
                EXPECT_TRUE(page->grab().save(name)) << name.toStdString();
            }
        });
}

} // namespace
} // namespace varnek
