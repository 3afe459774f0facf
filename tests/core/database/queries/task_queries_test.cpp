// Task completions of a period in local time, and the e-mail settings' queued operation.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

#include "core/database/queries/task_queries.h"
#include "core/database/schema_creation.h"
#include "core/database/table_ops.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

class TaskQueriesTest : public ::testing::Test
{
protected:
    void complete(const QString& task, const QDateTime& at)
    {
        EmployeeTaskCompletionsCompanion row;
        row.taskId = task;
        row.completedBy = QStringLiteral("salma");
        row.completedAt = at.toSecsSinceEpoch();
        row.kind = QStringLiteral("checklist");
        row.productName = QString();
        QCoro::waitFor(db.write([row](SqlConnection& c) { return insertRow(c, row); }));
    }
    QStringList tasksIn(const QDateTime& start, const QDateTime& end)
    {
        QStringList ids;
        for (const EmployeeTaskCompletion& c :
             QCoro::waitFor(queries.getCompletionsInRange(start, end)))
            ids << c.taskId;
        return ids;
    }
    std::vector<SyncQueueData> queued()
    {
        return QCoro::waitFor(db.read([](SqlConnection& c) {
            return selectRows<SyncQueueData>(
                c, QStringLiteral("SELECT * FROM sync_queue ORDER BY id"));
        }));
    }
    void TearDown() override { QCoro::waitFor(db.close()); }

    testing::TempFolders folders;
    AppDatabase db{QStringLiteral("tasks.db"), storeSchemaHooks()};
    TaskQueries queries{db};
};

QDateTime local(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

TEST_F(TaskQueriesTest, RangeIncludesItsStartExcludesItsEndNewestFirst)
{
    const QDateTime start = local(2024, 6, 3, 8, 0);
    const QDateTime end = local(2024, 6, 3, 18, 0);
    complete(QStringLiteral("before"), start.addSecs(-1));
    complete(QStringLiteral("at-start"), start);
    complete(QStringLiteral("noon"), local(2024, 6, 3, 12, 0));
    complete(QStringLiteral("last"), end.addSecs(-1));
    complete(QStringLiteral("at-end"), end);

    EXPECT_EQ(tasksIn(start, end), (QStringList{QStringLiteral("last"), QStringLiteral("noon"),
                                                QStringLiteral("at-start")}));
    EXPECT_TRUE(tasksIn(end, start).isEmpty());
    EXPECT_TRUE(tasksIn(start, start).isEmpty());
    // A fraction of a second in a bound is dropped as the stored times drop it.
    EXPECT_EQ(tasksIn(start.addMSecs(400), start.addSecs(1).addMSecs(400)),
              QStringList{QStringLiteral("at-start")});
}

TEST_F(TaskQueriesTest, LocalDaysOfClockChangesHoldTheirWholeLength)
{
    // Morocco puts its clocks back for Ramadan and forward after it; those days are 25 and
    // 23 hours long in local time.
    // The test run sets TZ to Africa/Casablanca; the lengths below check it took effect.
    struct Case
    {
        QDate day;
        qint64 hours;
    };
    for (const Case& c : {Case{QDate(2024, 3, 10), 25}, Case{QDate(2024, 4, 14), 23},
                          Case{QDate(2024, 6, 3), 24}}) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        const QDateTime start = c.day.startOfDay();
        const QDateTime end = c.day.addDays(1).startOfDay();
        ASSERT_EQ(start.secsTo(end), c.hours * 3600);
        const QString tag = c.day.toString(Qt::ISODate);
        complete(tag + QStringLiteral("-late"), end.addSecs(-60));
        complete(tag + QStringLiteral("-early"), start);
        complete(tag + QStringLiteral("-next"), end);
        EXPECT_EQ(tasksIn(start, end),
                  (QStringList{tag + QStringLiteral("-late"), tag + QStringLiteral("-early")}));
    }
}

TEST_F(TaskQueriesTest, QueuedOperationsAreEmailSettingsUpdatesWithTheirPayload)
{
    const QVariantMap payload{
        {QStringLiteral("app_id"), QStringLiteral("email")},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("config"),
         QVariantMap{{QStringLiteral("host"), QStringLiteral("smtp.local")},
                     {QStringLiteral("port"), 587},
                     {QStringLiteral("to"), QStringList{QStringLiteral("a@b.ma")}},
                     {QStringLiteral("cc"), QVariant()}}},
        {QStringLiteral("updated_at"), QStringLiteral("2024-06-03T10:00:00.000")}};
    QCoro::waitFor(queries.queueOperation(payload));
    QCoro::waitFor(queries.queueOperation(payload));

    const std::vector<SyncQueueData> rows = queued();
    ASSERT_EQ(rows.size(), 2u); // nothing merges them
    for (const SyncQueueData& row : rows) {
        EXPECT_EQ(row.entityType, QStringLiteral("app_settings"));
        EXPECT_EQ(row.entityUuid, QStringLiteral("email"));
        EXPECT_EQ(row.operation, QStringLiteral("update"));
        EXPECT_EQ(row.tenantId, QString());
        EXPECT_FALSE(row.syncedAt.has_value());
        EXPECT_EQ(row.retryCount, 0);
        EXPECT_FALSE(row.lastError.has_value());
        EXPECT_LE(std::abs(row.createdAt - QDateTime::currentSecsSinceEpoch()), 5);
        EXPECT_FALSE(row.payloadJson.contains(QLatin1Char('\n')));
        const QJsonObject json = QJsonDocument::fromJson(row.payloadJson.toUtf8()).object();
        EXPECT_EQ(json.value(QStringLiteral("app_id")).toString(), QStringLiteral("email"));
        EXPECT_TRUE(json.value(QStringLiteral("enabled")).toBool());
        const QJsonObject config = json.value(QStringLiteral("config")).toObject();
        EXPECT_EQ(config.value(QStringLiteral("port")).toInt(), 587);
        EXPECT_EQ(config.value(QStringLiteral("to")).toArray().at(0).toString(),
                  QStringLiteral("a@b.ma"));
        EXPECT_TRUE(config.value(QStringLiteral("cc")).isNull());
        EXPECT_EQ(json.value(QStringLiteral("updated_at")).toString(),
                  QStringLiteral("2024-06-03T10:00:00.000"));
    }
    EXPECT_LT(rows[0].id, rows[1].id);
}

TEST_F(TaskQueriesTest, PayloadsJsonCannotHoldFailAndWriteNothing)
{
    const std::vector<std::pair<const char*, QVariant>> cases = {
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"a date", QDateTime(QDate(2024, 6, 3), QTime(10, 0))},
        {"deep inside a list",
         QVariantList{1, QVariantMap{{QStringLiteral("x"), QByteArray("raw")}}}},
    };
    for (const auto& [what, value] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(
            testing::errorOf(queries.queueOperation(QVariantMap{{QStringLiteral("config"), value}}))
                .isEmpty());
    }
    EXPECT_TRUE(queued().empty());
}

} // namespace
} // namespace varnek
