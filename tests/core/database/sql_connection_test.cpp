#include <gtest/gtest.h>

#include <sqlite3.h>

#include "support/scratch_database.h"

namespace varnek {
namespace {

TEST(SqlConnectionTest, CachedSelectSeesAColumnAddedSinceItWasPrepared)
{
    testing::ScratchDatabase db;
    SqlConnection& c = db.connection();
    c.executeScript(QStringLiteral(
        "CREATE TABLE notes (id INTEGER PRIMARY KEY); INSERT INTO notes DEFAULT VALUES;"));
    EXPECT_EQ(c.select(QStringLiteral("SELECT * FROM notes")).columns, QStringList{"id"});
    c.execute(QStringLiteral("ALTER TABLE notes ADD COLUMN body TEXT DEFAULT 'x'"));
    const SqlRows after = c.select(QStringLiteral("SELECT * FROM notes"));
    EXPECT_EQ(after.columns, (QStringList{"id", "body"}));
    ASSERT_EQ(after.rows.size(), 1u);
    EXPECT_EQ(after.rows[0].size(), 2);
    EXPECT_EQ(after.value(0, QStringLiteral("body")).toString(), QStringLiteral("x"));
}

TEST(SqlConnectionTest, TheSameStatementCanRunInsideItself)
{
    testing::ScratchDatabase db;
    SqlConnection& c = db.connection();
    c.executeScript(QStringLiteral("CREATE TABLE n (v INTEGER); INSERT INTO n VALUES (1), (2);"));
    const QString sql = QStringLiteral("SELECT v FROM n ORDER BY v");
    QStringList pairs;
    c.query(sql, {}, [&](const SqlCursor& outer) {
        const qint64 v = outer.int64(0);
        c.query(sql, {}, [&](const SqlCursor& inner) {
            pairs.append(QStringLiteral("%1%2").arg(v).arg(inner.int64(0)));
        });
    });
    EXPECT_EQ(pairs, (QStringList{"11", "12", "21", "22"}));
    EXPECT_THROW(c.execute(QStringLiteral("SELECT ?"), {}),
                 SqlError); // a missing argument is refused
}

// The statements a connection keeps prepared, by their text.
QStringList preparedTexts(SqlConnection& c)
{
    QStringList texts;
    for (sqlite3_stmt* s = sqlite3_next_stmt(c.handle(), nullptr); s;
         s = sqlite3_next_stmt(c.handle(), s))
        texts.append(QString::fromUtf8(sqlite3_sql(s)));
    return texts;
}

// A connection that once ran many different statements (an upgrade, a schema creation)
// keeps caching what it runs afterwards: the cache lets go of the statement unused longest,
// never of one a running query still steps through.
TEST(SqlConnectionTest, AFullStatementCacheMakesRoomForWhatRunsNow)
{
    testing::ScratchDatabase db;
    SqlConnection& c = db.connection();
    c.executeScript(QStringLiteral("CREATE TABLE n (v INTEGER); INSERT INTO n VALUES (1), (2);"));
    for (int i = 0; i < 400; ++i)
        c.scalar(QStringLiteral("SELECT %1").arg(i));
    const QString lookup = QStringLiteral("SELECT v FROM n WHERE v = ?");
    EXPECT_EQ(c.scalar(lookup, {2}).toLongLong(), 2);
    const QStringList kept = preparedTexts(c);
    EXPECT_TRUE(kept.contains(lookup));
    EXPECT_LE(kept.size(), 256);
    EXPECT_FALSE(kept.contains(QStringLiteral("SELECT 0")));

    // An outer query filling the cache with new statements on each row still reads on.
    const QString outer = QStringLiteral("SELECT v FROM n ORDER BY v");
    QList<qint64> seen;
    c.query(outer, {}, [&](const SqlCursor& row) {
        seen.append(row.int64(0));
        for (int i = 0; i < 300; ++i)
            c.scalar(QStringLiteral("SELECT %1 + %2").arg(row.int64(0)).arg(i));
    });
    EXPECT_EQ(seen, (QList<qint64>{1, 2}));
    EXPECT_EQ(c.scalar(lookup, {1}).toLongLong(), 1);
}

// Every call that takes one statement refuses a text of several before running any of it:
// SQLite prepares the first alone and would leave the rest unrun, reported as done.
TEST(SqlConnectionTest, ATextOfSeveralStatementsIsRefusedWhole)
{
    testing::ScratchDatabase db;
    SqlConnection& c = db.connection();
    c.execute(QStringLiteral("CREATE TABLE n (v INTEGER)"));
    const struct
    {
        const char* what;
        const char* sql;
        std::function<void(SqlConnection&, const QString&)> run;
    } refused[] = {
        {"execute", "INSERT INTO n VALUES (1); INSERT INTO n VALUES (2)",
         [](SqlConnection& on, const QString& sql) { on.execute(sql); }},
        {"execute with a later statement SQLite cannot prepare",
         "INSERT INTO n VALUES (1); INSERT INTO missing VALUES (2)",
         [](SqlConnection& on, const QString& sql) { on.execute(sql); }},
        {"select", "SELECT v FROM n; DELETE FROM n",
         [](SqlConnection& on, const QString& sql) { on.select(sql); }},
        {"scalar", "INSERT INTO n VALUES (3) RETURNING v; INSERT INTO n VALUES (4)",
         [](SqlConnection& on, const QString& sql) { on.scalar(sql); }},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        try {
            r.run(c, QString::fromUtf8(r.sql));
            ADD_FAILURE() << "ran";
        } catch (const SqlError& e) {
            EXPECT_EQ(e.code(), SQLITE_MISUSE);
        }
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM n")).toInt(), 0);
    }
    // A trailing separator, blank or comment is no second statement.
    for (const char* sql :
         {"INSERT INTO n VALUES (1);", "INSERT INTO n VALUES (2);  \n ",
          "INSERT INTO n VALUES (3); -- the third", "INSERT INTO n VALUES (4) /* the fourth */ ;"})
        EXPECT_EQ(c.execute(QString::fromUtf8(sql)), 1) << sql;
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT group_concat(v) FROM n")).toString(),
              QStringLiteral("1,2,3,4"));
    // A script still runs every statement.
    c.executeScript(QStringLiteral("INSERT INTO n VALUES (5); INSERT INTO n VALUES (6);"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM n")).toInt(), 6);
}

// A write that SQLite interrupts inside an explicit transaction rolls the whole transaction
// back. The SQL function stands in for another thread calling sqlite3_interrupt while the
// statement runs.
void interruptNow(sqlite3_context* context, int, sqlite3_value** arguments)
{
    sqlite3_interrupt(sqlite3_context_db_handle(context));
    sqlite3_result_value(context, arguments[0]);
}

TEST(SqlConnectionTest, NothingOfATransactionLostBehindACaughtFailureReachesTheFile)
{
    testing::ScratchDatabase db;
    SqlConnection& c = db.connection();
    c.execute(QStringLiteral("CREATE TABLE n (v TEXT)"));
    ASSERT_EQ(sqlite3_create_function(c.handle(), "interrupt_now", 1, SQLITE_UTF8, nullptr,
                                      &interruptNow, nullptr, nullptr),
              SQLITE_OK);
    const QString insert = QStringLiteral("INSERT INTO n VALUES (?)");
    QStringList failures;
    auto attempt = [&](const std::function<void()>& write) {
        try {
            write();
        } catch (const SqlError& e) {
            failures << QString::number(e.code() & 0xff);
        }
    };
    EXPECT_THROW(
        inImmediateTransaction(
            c,
            [&] {
                c.execute(insert, {QStringLiteral("before")});
                attempt([&] { c.execute(QStringLiteral("UPDATE n SET v = interrupt_now(v)")); });
                // Caught and carried on: each of these would be
                // committed on its own.
                attempt([&] { c.execute(insert, {QStringLiteral("after")}); });
                attempt(
                    [&] { c.executeScript(QStringLiteral("INSERT INTO n VALUES ('script')")); });
            }),
        SqlError);
    EXPECT_EQ(failures,
              (QStringList{QString::number(SQLITE_INTERRUPT), QString::number(SQLITE_ABORT),
                           QString::number(SQLITE_ABORT)}));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM n")).toInt(), 0);
    EXPECT_FALSE(c.inTransaction());
    // The connection is whole again for the next transaction.
    inImmediateTransaction(c, [&] { c.execute(insert, {QStringLiteral("next")}); });
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT group_concat(v) FROM n")).toString(),
              QStringLiteral("next"));
}

} // namespace
} // namespace varnek
