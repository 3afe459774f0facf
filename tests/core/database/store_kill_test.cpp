// What a store transaction leaves in the file when the process dies around its commit: the
// work runs in a child process killed at a named point, then this process opens the file
// again as the program would after the crash and reads what is there.
#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "core/database/kill_points.h"
#include "core/database/table_ops.h"
#include "core/database/tables/employee_task_completions_table.h"
#include "support/killed_child.h"
#include "support/task_result.h"
#include "support/test_shop.h"

namespace varnek {
namespace {

using testing::ChildEnd;

EmployeeTaskCompletionsCompanion completion(const QString& taskId)
{
    EmployeeTaskCompletionsCompanion row;
    row.taskId = taskId;
    row.completedBy = QStringLiteral("Salma");
    row.completedAt = qint64(1718200000);
    row.kind = QStringLiteral("checkShelf");
    row.productName = QStringLiteral("Lait Centrale 1L");
    return row;
}

// Two rows in one transaction: a crash must leave both or neither.
void completeTwoTasks(const std::shared_ptr<AppDatabase>& db)
{
    testing::rethrowFailure(db->transaction([](Transaction& tx) {
        insertRow(tx.connection(), completion(QStringLiteral("t1")));
        insertRow(tx.connection(), completion(QStringLiteral("t2")));
        tx.markChanged({QStringLiteral("employee_task_completions")});
    }));
}

// A plain write commits on its own and passes no point of the transaction path.
void completeOneTaskOutsideATransaction(const std::shared_ptr<AppDatabase>& db)
{
    testing::rethrowFailure(
        db->write([](SqlConnection& c) { return insertRow(c, completion(QStringLiteral("t1"))); }));
}

const testing::ChildOperations kOperations = {
    {QStringLiteral("two tasks in a transaction"), &completeTwoTasks},
    {QStringLiteral("one task without a transaction"), &completeOneTaskOutsideATransaction},
};

TEST(StoreKillChildMode, Run)
{
    if (!testing::inKilledChild())
        GTEST_SKIP() << "only runs inside a child started by runKilledChild";
    testing::runChildOperation(kOperations);
}

const QString kChildCase = QStringLiteral("StoreKillChildMode.Run");

qint64 completionsIn(AppDatabase& db)
{
    qint64 count = -1;
    testing::rethrowFailure(db.read([&count](SqlConnection& c) {
        count =
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM employee_task_completions")).toLongLong();
    }));
    return count;
}

TEST(StoreKillTest, ACrashAroundTheCommitLeavesAllOrNothing)
{
    struct Case
    {
        const char* operation;
        const char* killAt;
        ChildEnd end;
        qint64 rowsAfter;
    };
    const Case cases[] = {
        {"two tasks in a transaction", KillPoints::beforeCommit, ChildEnd::killedAtPoint, 0},
        {"two tasks in a transaction", KillPoints::afterCommit, ChildEnd::killedAtPoint, 2},
        // The point is named but never passed: the child ends normally and says so.
        {"one task without a transaction", KillPoints::beforeCommit, ChildEnd::finished, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " / " + c.killAt);
        testing::TestShop shop;
        const testing::ChildRun run = testing::runKilledChild(
            {.childCase = kChildCase,
             .operation = QString::fromLatin1(c.operation),
             .killAt = QString::fromLatin1(c.killAt),
             .root = shop.root(),
             .storeFileName = shop.storeFileName()});
        EXPECT_EQ(run.end, c.end) << run.describe().toStdString();
        shop.reopen();
        EXPECT_EQ(completionsIn(shop.db()), c.rowsAfter);
    }
}

TEST(StoreKillTest, AChildThatRanNothingIsNotTakenForAFinishedOne)
{
    struct Case
    {
        const char* what;
        QString childCase;
        QString operation;
    };
    const Case cases[] = {
        {"a case name that selects no case", QStringLiteral("StoreKillChildMode.Missing"),
         QStringLiteral("two tasks in a transaction")},
        {"an operation the table does not have", kChildCase, QStringLiteral("no such operation")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TestShop shop;
        const testing::ChildRun run = testing::runKilledChild(
            {.childCase = c.childCase,
             .operation = c.operation,
             .killAt = QString::fromLatin1(KillPoints::beforeCommit),
             .root = shop.root(),
             .storeFileName = shop.storeFileName()});
        EXPECT_EQ(run.end, ChildEnd::failed) << run.describe().toStdString();
        EXPECT_EQ(completionsIn(shop.db()), 0);
    }
}

} // namespace
} // namespace varnek
