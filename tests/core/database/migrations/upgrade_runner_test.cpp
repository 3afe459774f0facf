#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "core/database/migrations/upgrade_runner.h"
#include "core/database/table_registry.h"
#include "support/scratch_database.h"

namespace varnek {
namespace {

TEST(UpgradeRunnerTest, FixedOrderCoversEveryStepOnce)
{
    const std::vector<int>& order = upgradeOrder();
    EXPECT_EQ(order.size(), 105u); // 2 to 107 without 93
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), order.size());
    EXPECT_EQ(std::count(order.begin(), order.end(), 93), 0);
    auto at = [&](int v) { return std::find(order.begin(), order.end(), v) - order.begin(); };
    // Newest first, then the oldest ranges in their own directions.
    EXPECT_EQ(order.front(), 107);
    EXPECT_EQ(at(92), at(94) + 1);
    EXPECT_EQ(at(2), at(49) + 1);
    EXPECT_EQ(at(32), at(25) + 1);
    EXPECT_EQ(at(48), at(34) + 1);
    EXPECT_EQ(at(31), at(35) + 1);
    EXPECT_EQ(order.back(), 26);
}

// Steps that only record that they ran, for every version.
std::vector<UpgradeStep> recordingSteps(std::vector<int>* ran)
{
    std::vector<UpgradeStep> steps;
    for (int v : upgradeOrder())
        steps.push_back({v, [ran, v](UpgradeContext&) { ran->push_back(v); }});
    return steps;
}

TEST(UpgradeRunnerTest, OnlyStepsAboveTheStoredVersionRun)
{
    struct Case
    {
        int from;
        std::vector<int> expected;
    };
    std::vector<int> from92;
    for (int v = 107; v >= 94; --v)
        from92.push_back(v);
    const Case cases[] = {
        {106, {107}}, {107, {}}, {108, {}}, {92, from92}, {93, from92},
    };
    for (const Case& c : cases) {
        testing::ScratchDatabase db;
        std::vector<int> ran;
        runUpgrade(db.connection(), c.from, recordingSteps(&ran));
        EXPECT_EQ(ran, c.expected) << "from " << c.from;
    }
    testing::ScratchDatabase db;
    std::vector<int> ran;
    runUpgrade(db.connection(), 1, recordingSteps(&ran));
    EXPECT_EQ(ran, upgradeOrder());
}

class UpgradeRunnerGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.connection().execute(
            QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));
    }

    int count(const QString& table = QStringLiteral("notes"))
    {
        return db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    testing::ScratchDatabase db;
};

TEST_F(UpgradeRunnerGuardTest, GuardedFailuresDoNotStopTheUpgrade)
{
    std::vector<UpgradeStep> steps{
        {60,
         [](UpgradeContext& ctx) {
             ctx.stmtSafe(QStringLiteral("INSERT INTO missing_table VALUES (1)"));
             ctx.run(QStringLiteral("INSERT INTO notes (body) VALUES ('after a statement guard')"));
             ctx.guarded(QStringLiteral("v60 block failed: "), [&] {
                 ctx.run(QStringLiteral(
                     "INSERT INTO notes (body) VALUES ('kept: before the failure')"));
                 ctx.run(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
                 ctx.run(QStringLiteral("INSERT INTO notes (body) VALUES ('never')"));
             });
             ctx.silently([&] { ctx.run(QStringLiteral("DROP TABLE nothing_here")); });
             ctx.run(QStringLiteral("INSERT INTO notes (body) VALUES ('end of step')"));
         }},
        {61,
         [](UpgradeContext& ctx) {
             ctx.run(QStringLiteral("INSERT INTO notes (body) VALUES ('next step')"));
         }},
    };
    runUpgrade(db.connection(), 50, steps);
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(db.connection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM notes WHERE body = 'never'"))
                  .toInt(),
              0);
}

TEST_F(UpgradeRunnerGuardTest, AnUnguardedFailureEndsTheUpgradeAndUndoesOnlyItsStep)
{
    std::vector<UpgradeStep> steps{
        {70,
         [](UpgradeContext& ctx) {
             ctx.run(QStringLiteral("INSERT INTO notes (body) VALUES ('step 70')"));
         }},
        {69,
         [](UpgradeContext& ctx) {
             ctx.run(QStringLiteral("INSERT INTO notes (body) VALUES ('step 69, undone')"));
             ctx.run(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
         }},
        {68,
         [](UpgradeContext& ctx) {
             ctx.run(QStringLiteral("INSERT INTO notes (body) VALUES ('never reached')"));
         }},
    };
    EXPECT_THROW(runUpgrade(db.connection(), 50, steps), SqlError);
    EXPECT_FALSE(db.connection().inTransaction());
    EXPECT_EQ(count(), 1); // only step 70, which committed before
}

TEST_F(UpgradeRunnerGuardTest, ForeignKeysAreOffOnlyForStepsThatAskForIt)
{
    db.connection().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    std::vector<int> seen;
    std::vector<UpgradeStep> steps{
        {80,
         [&](UpgradeContext& ctx) {
             seen.push_back(ctx.connection().scalar(QStringLiteral("PRAGMA foreign_keys")).toInt());
         },
         true},
        {79,
         [&](UpgradeContext& ctx) {
             seen.push_back(ctx.connection().scalar(QStringLiteral("PRAGMA foreign_keys")).toInt());
         }},
    };
    runUpgrade(db.connection(), 50, steps);
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(db.connection().scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
}

TEST_F(UpgradeRunnerGuardTest, ColumnGuardAddsOnlyWhatAnExistingTableLacks)
{
    const TableSchema& users = *declaredTable(QStringLiteral("users"));
    UpgradeContext ctx(db.connection());
    ctx.addColumnSafe(users, "email"); // no users table: nothing, no error
    EXPECT_FALSE(ctx.tableExists(QStringLiteral("users")));

    db.connection().execute(
        QStringLiteral("CREATE TABLE users (id INTEGER PRIMARY KEY, username TEXT)"));
    ctx.addColumnSafe(users, "active");
    ctx.addColumnSafe(users, "active");         // twice: the probe sees it and adds nothing
    ctx.addColumnSafe(users, "no_such_column"); // not declared: printed, not thrown
    EXPECT_EQ(ctx.existingColumns(QStringLiteral("users")),
              (QSet<QString>{"id", "username", "active"}));
    EXPECT_THROW(ctx.addColumn(users, "active"), SqlError);
    EXPECT_EQ(UpgradeContext::quotedPresent({"id", "gone", "active"},
                                            ctx.existingColumns(QStringLiteral("users"))),
              QStringLiteral("\"id\", \"active\""));
    EXPECT_TRUE(ctx.productIdIsNullable()); // no order_items at all
}

TEST_F(UpgradeRunnerGuardTest, AProcessKilledMidStepLosesNothingThatWasCommitted)
{
    const QString path = db.connection().path();
    db.connection().execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    db.connection().execute(QStringLiteral("INSERT INTO notes (body) VALUES ('a sale from 2019')"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SqlConnection connection(path);
        std::vector<UpgradeStep> steps{
            {90,
             [](UpgradeContext& ctx) {
                 ctx.run(QStringLiteral("INSERT INTO notes (body) VALUES ('step 90')"));
             }},
            {89,
             [](UpgradeContext& ctx) {
                 // A rebuild half done when the power goes.
                 ctx.run(QStringLiteral(
                     "CREATE TABLE notes_new (id INTEGER PRIMARY KEY, body TEXT, extra TEXT)"));
                 ctx.run(
                     QStringLiteral("INSERT INTO notes_new (id, body) SELECT id, body FROM notes"));
                 ctx.run(QStringLiteral("DROP TABLE notes"));
                 ::_exit(9);
             }},
        };
        runUpgrade(connection, 50, steps);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);

    SqlConnection after(path);
    EXPECT_EQ(after.scalar(QStringLiteral("SELECT COUNT(*) FROM notes")).toInt(),
              2); // the old row and step 90's
    EXPECT_FALSE(
        after.scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'notes_new'"))
            .isValid());
}

} // namespace
} // namespace varnek
