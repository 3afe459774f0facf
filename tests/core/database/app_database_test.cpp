#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>

#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>

#include "core/database/app_database.h"
#include "platform/async_providers.h"
#include "support/file_bytes.h"
#include "support/qt_printers.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

using namespace varnek;
namespace vt = varnek::testing;

namespace {

using varnek::testing::captureFailure;
using varnek::testing::errorOf;
using varnek::testing::Failure;
using varnek::testing::rethrowFailure;

qint64 count(AppDatabase& db, const QString& table)
{
    return QCoro::waitFor(db.select(QStringLiteral("SELECT count(*) FROM ") + table))
        .rows.at(0)
        .at(0)
        .toLongLong();
}

// A connection of the test's own, beside the handle, as another program would have.
void rawExec(const QString& path, const QString& script)
{
    SqlConnection connection(path);
    connection.executeScript(script);
}

QVariant rawScalar(const QString& path, const QString& sql)
{
    SqlConnection connection(path);
    return connection.scalar(sql);
}

// Calls made to the schema hooks, in order.
struct HookLog
{
    QStringList calls;

    SchemaHooks hooks()
    {
        SchemaHooks h;
        h.onCreate = [this](SqlConnection& c) {
            calls << QStringLiteral("create");
            c.execute(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, name TEXT)"));
        };
        h.onUpgrade = [this](SqlConnection&, int from, int to) {
            calls << QStringLiteral("upgrade %1->%2").arg(from).arg(to);
        };
        h.onOpen = [this](SqlConnection&, std::optional<int> from, int to) {
            calls << QStringLiteral("open %1->%2")
                         .arg(from ? QString::number(*from) : QStringLiteral("none"))
                         .arg(to);
        };
        return h;
    }
};

class AppDatabaseTest : public ::testing::Test
{
protected:
    QString supportFile(const QString& name = AppDatabase::defaultFileName) const
    {
        return folders.root() + QStringLiteral("/support/") + name;
    }
    QString documentsFile(const QString& suffix = {}) const
    {
        return folders.root() + QStringLiteral("/documents/pos_tarvel.db") + suffix;
    }

    vt::TempFolders folders;
    HookLog log;
};

} // namespace

// ---- File name and opening ----

TEST_F(AppDatabaseTest, BlankNamesOpenTheDefaultFileAndNamesAreTrimmed)
{
    const struct
    {
        QString given;
        QString opened;
    } cases[] = {
        {QString(), QStringLiteral("pos_tarvel.db")},
        {QStringLiteral("   "), QStringLiteral("pos_tarvel.db")},
        {QStringLiteral("  branch_2.db \t"), QStringLiteral("branch_2.db")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        AppDatabase db(c.given);
        EXPECT_EQ(db.fileName(), c.opened);
        QCoro::waitFor(db.select(QStringLiteral("SELECT 1")));
        EXPECT_TRUE(QFileInfo::exists(supportFile(c.opened)));
        QCoro::waitFor(db.close());
        QFile::remove(supportFile(c.opened));
    }
}

TEST_F(AppDatabaseTest, NamesThatAreNotPlainFileNamesAreRefusedAndNothingIsCreated)
{
    const QString names[] = {
        QStringLiteral("../outside.db"),
        QStringLiteral("sub/store.db"),
        QStringLiteral("sub\\store.db"),
        folders.root() + QStringLiteral("/absolute.db"),
        QStringLiteral(".."),
        QStringLiteral("."),
        QStringLiteral("store") + QChar(0) + QStringLiteral(".db"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        AppDatabase db(name);
        EXPECT_TRUE(errorOf(db.select(QStringLiteral("SELECT 1")))
                        .contains(QLatin1String("not a plain file name")));
        // The refusal is remembered like any failed opening.
        EXPECT_TRUE(errorOf(db.execute(QStringLiteral("CREATE TABLE t (x)")))
                        .contains(QLatin1String("not a plain file name")));
    }
    EXPECT_FALSE(QFileInfo::exists(folders.root() + QStringLiteral("/outside.db")));
    EXPECT_FALSE(QFileInfo::exists(folders.root() + QStringLiteral("/absolute.db")));
    EXPECT_TRUE(QDir(folders.root() + QStringLiteral("/support")).entryList(QDir::Files).isEmpty());
}

TEST_F(AppDatabaseTest,
       NothingTouchesTheDiskBeforeTheFirstStatementAndConcurrentFirstStatementsOpenOnce)
{
    AppDatabase db(QString(), log.hooks());
    EXPECT_FALSE(QFileInfo::exists(supportFile()));

    auto first = db.select(QStringLiteral("SELECT count(*) FROM items"));
    auto second = db.execute(QStringLiteral("INSERT INTO items (name) VALUES ('tea')"));
    EXPECT_EQ(QCoro::waitFor(std::move(second)), 1);
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(log.calls, (QStringList{QStringLiteral("create"), QStringLiteral("open none->107")}));
    EXPECT_EQ(rawScalar(supportFile(), QStringLiteral("PRAGMA user_version")).toInt(), 107);
    EXPECT_EQ(rawScalar(supportFile(), QStringLiteral("PRAGMA journal_mode")).toString(),
              QStringLiteral("wal"));
}

TEST_F(AppDatabaseTest, TheHooksFollowTheStoredVersion)
{
    {
        AppDatabase db(QString(), log.hooks());
        QCoro::waitFor(db.select(QStringLiteral("SELECT 1")));
        QCoro::waitFor(db.close());
    }
    {
        AppDatabase db(QString(), log.hooks());
        QCoro::waitFor(db.select(QStringLiteral("SELECT 1")));
        QCoro::waitFor(db.close());
    }
    rawExec(supportFile(), QStringLiteral("PRAGMA user_version = 50;"));
    {
        AppDatabase db(QString(), log.hooks());
        QCoro::waitFor(db.select(QStringLiteral("SELECT 1")));
        QCoro::waitFor(db.close());
    }
    EXPECT_EQ(log.calls,
              (QStringList{QStringLiteral("create"), QStringLiteral("open none->107"),
                           QStringLiteral("open 107->107"), QStringLiteral("upgrade 50->107"),
                           QStringLiteral("open 50->107")}));
    EXPECT_EQ(rawScalar(supportFile(), QStringLiteral("PRAGMA user_version")).toInt(), 107);
}

TEST_F(AppDatabaseTest, AFailedOpeningIsRememberedAndTheVersionStaysBehind)
{
    // Creation fails half-way: what it made is rolled back with it.
    SchemaHooks failingCreate;
    failingCreate.onCreate = [](SqlConnection& c) {
        c.execute(QStringLiteral("CREATE TABLE half (x)"));
        c.execute(QStringLiteral("INSERT INTO missing_table VALUES (1)"));
    };
    {
        AppDatabase db(QString(), failingCreate);
        const QString first = errorOf(db.select(QStringLiteral("SELECT 1")));
        EXPECT_TRUE(first.contains(QLatin1String("no such table: missing_table")));
        EXPECT_EQ(errorOf(db.select(QStringLiteral("SELECT 2"))), first);
        EXPECT_EQ(errorOf(db.transaction([](Transaction&) { return 1; })), first);
        QCoro::waitFor(db.close());
    }
    EXPECT_EQ(rawScalar(supportFile(), QStringLiteral("PRAGMA user_version")).toInt(), 0);
    EXPECT_EQ(
        rawScalar(supportFile(), QStringLiteral("SELECT count(*) FROM sqlite_master")).toInt(), 0);

    // An open hook that fails leaves an older file at its version, for the next handle
    // to run the whole opening again.
    rawExec(supportFile(), QStringLiteral("CREATE TABLE kept (x); PRAGMA user_version = 60;"));
    SchemaHooks failingOpen;
    failingOpen.onOpen = [](SqlConnection&, std::optional<int>, int) {
        throw std::runtime_error("open hook broke");
    };
    {
        AppDatabase db(QString(), failingOpen);
        EXPECT_EQ(errorOf(db.select(QStringLiteral("SELECT 1"))),
                  QStringLiteral("open hook broke"));
        EXPECT_EQ(errorOf(db.execute(QStringLiteral("DELETE FROM kept"))),
                  QStringLiteral("open hook broke"));
    }
    EXPECT_EQ(rawScalar(supportFile(), QStringLiteral("PRAGMA user_version")).toInt(), 60);
}

TEST_F(AppDatabaseTest, AFileOfANewerVersionIsRefusedAndLeftByteForByteUnchanged)
{
    // A file in rollback mode would be rewritten by merely switching it to WAL.
    for (const QString& mode : {QStringLiteral("DELETE"), QStringLiteral("WAL")}) {
        SCOPED_TRACE(mode.toStdString());
        const QString name = QStringLiteral("newer_%1.db").arg(mode);
        const QString path = supportFile(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        rawExec(path, QStringLiteral("PRAGMA journal_mode = %1; CREATE TABLE users (created_at);"
                                     "INSERT INTO users VALUES ('2024-03-05T10:20:30.000');"
                                     "PRAGMA user_version = 108;")
                          .arg(mode));
        const QByteArray before = vt::readBytes(path);

        AppDatabase db(name, log.hooks());
        try {
            rethrowFailure(db.select(QStringLiteral("SELECT 1")));
            ADD_FAILURE() << "a newer file opened";
        } catch (const SchemaDowngradeRefused& refused) {
            EXPECT_EQ(refused.stored(), 108);
            EXPECT_EQ(refused.code(), 107);
            EXPECT_TRUE(
                refused.userMessage(QStringLiteral("en")).contains(QLatin1String("(format 108)")));
        }
        EXPECT_EQ(errorOf(db.execute(QStringLiteral("DELETE FROM users"))),
                  QStringLiteral("SchemaDowngradeRefused(stored=108, code=107)"));
        QCoro::waitFor(db.close());

        EXPECT_TRUE(log.calls.isEmpty());
        EXPECT_EQ(vt::readBytes(path), before);
        EXPECT_LE(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    }
}

TEST_F(AppDatabaseTest, TheWriterRepairsTextTimesOfUsersAtOpening)
{
    QDir().mkpath(folders.root() + QStringLiteral("/support"));
    rawExec(supportFile(),
            QStringLiteral("CREATE TABLE users (id INTEGER PRIMARY KEY, created_at, "
                           "updated_at_sync, last_login_at);"
                           "INSERT INTO users VALUES (1, '2024-03-05T10:20:30.000', NULL, NULL);"
                           "INSERT INTO users VALUES (2, '1700000000', 5, NULL);"
                           "INSERT INTO users VALUES (3, 'yesterday', NULL, 'yesterday');"
                           "INSERT INTO users VALUES (4, 1600000000, NULL, 1600000001);"
                           "PRAGMA user_version = 107;"));
    AppDatabase db;
    const SqlRows rows = QCoro::waitFor(db.select(QStringLiteral(
        "SELECT id, created_at, typeof(created_at), last_login_at FROM users ORDER BY id")));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.rows[0].at(1).toLongLong(), 1709634030);
    EXPECT_EQ(rows.rows[1].at(1).toLongLong(), 1700000000);
    EXPECT_EQ(rows.rows[2].at(2).toString(), QStringLiteral("integer"));
    EXPECT_GT(rows.rows[2].at(1).toLongLong(), 1700000000);
    EXPECT_TRUE(rows.rows[2].at(3).isNull());
    EXPECT_EQ(rows.rows[3].at(1).toLongLong(), 1600000000);
    EXPECT_EQ(rows.rows[3].at(3).toLongLong(), 1600000001);
}

TEST_F(AppDatabaseTest, AUsersTableWithoutTheTimeColumnsStillOpens)
{
    QDir().mkpath(folders.root() + QStringLiteral("/support"));
    rawExec(supportFile(), QStringLiteral("CREATE TABLE users (id INTEGER PRIMARY KEY, created_at);"
                                          "INSERT INTO users VALUES (1, 'not a time');"
                                          "PRAGMA user_version = 107;"));
    AppDatabase db;
    EXPECT_EQ(QCoro::waitFor(db.select(QStringLiteral("SELECT created_at FROM users")))
                  .rows.at(0)
                  .at(0)
                  .toString(),
              QStringLiteral("not a time"));
}

// ---- Routing and concurrency ----

TEST_F(AppDatabaseTest, PlainReadsGoToAReaderAndEverythingElseToTheWriter)
{
    AppDatabase db;
    // A temporary table exists only on the connection that made it.
    QCoro::waitFor(db.write(
        [](SqlConnection& c) { c.execute(QStringLiteral("CREATE TEMP TABLE on_writer (x)")); }));

    EXPECT_TRUE(errorOf(db.select(QStringLiteral("SELECT count(*) FROM on_writer")))
                    .contains(QLatin1String("no such table")));
    EXPECT_TRUE(errorOf(db.read([](SqlConnection& c) {
                    return c.select(QStringLiteral("SELECT * FROM on_writer"));
                })).contains(QLatin1String("no such table")));
    EXPECT_EQ(
        QCoro::waitFor(db.select(QStringLiteral("INSERT INTO on_writer VALUES (7) RETURNING x")))
            .rows.at(0)
            .at(0)
            .toInt(),
        7);
    EXPECT_EQ(QCoro::waitFor(db.execute(QStringLiteral("INSERT INTO on_writer VALUES (8)"))), 1);
    EXPECT_EQ(
        QCoro::waitFor(db.transaction([](Transaction& tx) {
            return tx.connection().scalar(QStringLiteral("SELECT count(*) FROM on_writer")).toInt();
        })),
        2);
}

TEST_F(AppDatabaseTest, ALongReadAndAWriterCommitDoNotWaitForEachOther)
{
    AppDatabase db;
    QCoro::waitFor(db.execute(QStringLiteral("CREATE TABLE t (x)")));

    // A reader holds a read transaction open while the writer commits.
    QSemaphore readerHolding;
    QSemaphore letReaderGo;
    auto longRead = db.read([&](SqlConnection& c) {
        c.execute(QStringLiteral("BEGIN"));
        const int seen = c.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt();
        readerHolding.release();
        letReaderGo.tryAcquire(1, 20000);
        c.execute(QStringLiteral("COMMIT"));
        return seen;
    });
    ASSERT_TRUE(readerHolding.tryAcquire(1, 10000));
    EXPECT_EQ(QCoro::waitFor(db.execute(QStringLiteral("INSERT INTO t VALUES (1)"))), 1);
    // The other reader sees the commit at once.
    EXPECT_EQ(count(db, QStringLiteral("t")), 1);
    letReaderGo.release();
    EXPECT_EQ(QCoro::waitFor(std::move(longRead)), 0);

    // The writer holds a transaction open: reads go on and see the last committed state.
    QSemaphore writerHolding;
    QSemaphore letWriterGo;
    auto longWrite = db.transaction([&](Transaction& tx) {
        tx.connection().execute(QStringLiteral("INSERT INTO t VALUES (2)"));
        writerHolding.release();
        letWriterGo.tryAcquire(1, 20000);
    });
    ASSERT_TRUE(writerHolding.tryAcquire(1, 10000));
    EXPECT_EQ(count(db, QStringLiteral("t")), 1);
    letWriterGo.release();
    QCoro::waitFor(std::move(longWrite));
    EXPECT_EQ(count(db, QStringLiteral("t")), 2);
}

TEST_F(AppDatabaseTest, ReadsWaitingForAFreeReaderAreServedInArrivalOrder)
{
    AppDatabase db;
    QCoro::waitFor(db.select(QStringLiteral("SELECT 1")));

    QSemaphore started;
    QSemaphore releaseFirst;
    QSemaphore releaseSecond;
    auto blockFirst = db.read([&](SqlConnection&) {
        started.release();
        releaseFirst.tryAcquire(1, 20000);
        return 0;
    });
    auto blockSecond = db.read([&](SqlConnection&) {
        started.release();
        releaseSecond.tryAcquire(1, 20000);
        return 0;
    });
    ASSERT_TRUE(started.tryAcquire(2, 10000));

    std::mutex mutex;
    QString order;
    std::vector<QCoro::Task<int>> waiting;
    for (const char letter : {'a', 'b', 'c', 'd', 'e'}) {
        waiting.push_back(db.read([&, letter](SqlConnection&) {
            std::lock_guard lock(mutex);
            order += QLatin1Char(letter);
            return 0;
        }));
    }
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(order.isEmpty());
    }
    // One reader comes free: it takes the waiting reads one by one, oldest first.
    releaseFirst.release();
    for (auto& task : waiting)
        QCoro::waitFor(std::move(task));
    EXPECT_EQ(order, QStringLiteral("abcde"));
    releaseSecond.release();
    QCoro::waitFor(std::move(blockFirst));
    QCoro::waitFor(std::move(blockSecond));
}

TEST_F(AppDatabaseTest, ErrorsOfTheWorkersReachTheAwaitingCoroutine)
{
    AppDatabase db;
    EXPECT_TRUE(errorOf(db.select(QStringLiteral("SELECT * FROM nowhere")))
                    .contains(QLatin1String("no such table: nowhere")));
    EXPECT_EQ(
        errorOf(db.read([](SqlConnection&) -> int { throw std::runtime_error("from a reader"); })),
        QStringLiteral("from a reader"));
    try {
        rethrowFailure(db.execute(QStringLiteral("INSERT INTO nowhere VALUES (1)")));
        ADD_FAILURE();
    } catch (const SqlError& e) {
        EXPECT_EQ(e.sql(), QStringLiteral("INSERT INTO nowhere VALUES (1)"));
    }
}

// ---- Transactions ----

class AppDatabaseTransactionTest : public AppDatabaseTest
{
protected:
    void SetUp() override
    {
        QCoro::waitFor(db.execute(QStringLiteral("CREATE TABLE t (x TEXT)")));
        QObject::connect(&db, &AppDatabase::tablesChanged, [this](const QSet<QString>& tables) {
            QStringList sorted(tables.begin(), tables.end());
            sorted.sort();
            announced << sorted.join(QLatin1Char(','));
        });
    }

    static void insert(Transaction& tx, const QString& value)
    {
        tx.connection().execute(QStringLiteral("INSERT INTO t VALUES (?)"), {value});
    }

    // What another connection sees committed in the file, in insertion order.
    QString committed() const
    {
        SqlConnection connection(db.path());
        QStringList values;
        for (const auto& row :
             connection.select(QStringLiteral("SELECT x FROM t ORDER BY rowid")).rows)
            values << row.at(0).toString();
        return values.join(QLatin1Char(','));
    }

    AppDatabase db;
    QStringList announced;
    QStringList ran;
};

TEST_F(AppDatabaseTransactionTest, AnyFailureInsideRollsAllOfItBack)
{
    const struct
    {
        const char* name;
        std::function<void(Transaction&)> fail;
        QString error;
    } cases[] = {
        {"failing statement",
         [](Transaction& tx) {
             tx.connection().execute(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
         },
         QStringLiteral("no such table: nowhere")},
        {"thrown error", [](Transaction&) { throw std::runtime_error("gave up"); },
         QStringLiteral("gave up")},
        // The rollback that follows fails too; the caller still gets the first error.
        {"failing rollback",
         [](Transaction& tx) {
             tx.connection().execute(QStringLiteral("ROLLBACK"));
             throw std::runtime_error("original error");
         },
         QStringLiteral("original error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = errorOf(db.transaction([&](Transaction& tx) {
            insert(tx, QStringLiteral("a"));
            insert(tx, QStringLiteral("b"));
            tx.markChanged({QStringLiteral("t")});
            tx.afterCommit([this] { ran << QStringLiteral("after"); });
            c.fail(tx);
        }));
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        EXPECT_EQ(committed(), QString());
    }
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_TRUE(ran.isEmpty());
    // The writer is usable again afterwards.
    QCoro::waitFor(db.transaction([](Transaction& tx) { insert(tx, QStringLiteral("c")); }));
    EXPECT_EQ(committed(), QStringLiteral("c"));
}

TEST_F(AppDatabaseTransactionTest, ANestedFailureUndoesOnlyItsOwnWork)
{
    const int result = QCoro::waitFor(db.transaction([this](Transaction& tx) {
        insert(tx, QStringLiteral("outer"));
        tx.afterCommit([this] {
            // Runs on the UI thread once the rows are in the file.
            ran << QStringLiteral("outer sees ") + committed();
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
        });
        try {
            tx.transaction([this](Transaction& inner) {
                insert(inner, QStringLiteral("lost"));
                inner.markChanged({QStringLiteral("lost_table")});
                inner.afterCommit([this] { ran << QStringLiteral("lost"); });
                inner.transaction(
                    [](Transaction& innermost) { insert(innermost, QStringLiteral("lost too")); });
                throw std::runtime_error("inner failed");
            });
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "inner failed");
        }
        const int kept = tx.transaction([this](Transaction& inner) {
            insert(inner, QStringLiteral("kept"));
            inner.markChanged({QStringLiteral("kept_table")});
            inner.afterCommit([this] { ran << QStringLiteral("kept"); });
            return 42;
        });
        // Nothing runs before the outermost commit.
        EXPECT_TRUE(ran.isEmpty());
        tx.markChanged({QStringLiteral("t")});
        return kept;
    }));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(committed(), QStringLiteral("outer,kept"));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("outer sees outer,kept"), QStringLiteral("kept")}));
    EXPECT_EQ(announced, QStringList{QStringLiteral("kept_table,t")});
}

// Stands in for another thread interrupting the writer while a statement runs: SQLite then
// rolls back the whole explicit transaction, not just the statement.
void interruptNow(sqlite3_context* context, int, sqlite3_value** arguments)
{
    sqlite3_interrupt(sqlite3_context_db_handle(context));
    sqlite3_result_value(context, arguments[0]);
}

TEST_F(AppDatabaseTransactionTest, ANestedFailureThatCostTheWholeTransactionFailsAllOfIt)
{
    QStringList caught;
    const QString error = errorOf(db.transaction([&](Transaction& tx) {
        sqlite3_create_function(tx.connection().handle(), "interrupt_now", 1, SQLITE_UTF8, nullptr,
                                &interruptNow, nullptr, nullptr);
        insert(tx, QStringLiteral("before"));
        tx.markChanged({QStringLiteral("t")});
        tx.afterCommit([this] { ran << QStringLiteral("after"); });
        try {
            tx.transaction([](Transaction& inner) {
                inner.connection().execute(QStringLiteral("UPDATE t SET x = interrupt_now(x)"));
            });
        } catch (const SqlError& e) {
            caught << QString::number(e.code());
        }
        // The body carries on as if only the nested part had failed.
        try {
            tx.transaction([](Transaction& inner) { insert(inner, QStringLiteral("nested")); });
        } catch (const SqlError& e) {
            caught << QString::number(e.code());
        }
        try {
            insert(tx, QStringLiteral("after"));
        } catch (const SqlError& e) {
            caught << QString::number(e.code());
        }
    }));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(caught, (QStringList{QString::number(SQLITE_INTERRUPT),
                                   QString::number(SQLITE_ABORT_ROLLBACK),
                                   QString::number(SQLITE_ABORT_ROLLBACK)}));
    EXPECT_EQ(committed(), QString());
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_TRUE(ran.isEmpty());
    QCoro::waitFor(db.transaction([](Transaction& tx) { insert(tx, QStringLiteral("next")); }));
    EXPECT_EQ(committed(), QStringLiteral("next"));
}

TEST_F(AppDatabaseTransactionTest, AnOuterFailureUndoesNestedWorkThatHadSucceeded)
{
    const QString error = errorOf(db.transaction([this](Transaction& tx) {
        tx.transaction([this](Transaction& inner) {
            insert(inner, QStringLiteral("inner"));
            inner.markChanged({QStringLiteral("t")});
            inner.afterCommit([this] { ran << QStringLiteral("inner"); });
        });
        throw std::runtime_error("outer failed");
    }));
    EXPECT_EQ(error, QStringLiteral("outer failed"));
    EXPECT_EQ(committed(), QString());
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(announced.isEmpty());
}

TEST_F(AppDatabaseTransactionTest, WritesAnnounceOnlyTheTablesTheyName)
{
    QCoro::waitFor(db.execute(QStringLiteral("INSERT INTO t VALUES ('quiet')")));
    QCoro::waitFor(
        db.execute(QStringLiteral("INSERT INTO t VALUES ('loud')"), {}, {QStringLiteral("t")}));
    QCoro::waitFor(db.write([](SqlConnection& c) { c.execute(QStringLiteral("DELETE FROM t")); },
                            {QStringLiteral("t"), QStringLiteral("u")}));
    db.markTablesUpdated({QStringLiteral("v")});
    EXPECT_EQ(announced,
              (QStringList{QStringLiteral("t"), QStringLiteral("t,u"), QStringLiteral("v")}));
}

// ---- Closing ----

TEST_F(AppDatabaseTest, CloseWaitsForWorkAlreadyIssuedAndLaterStatementsFail)
{
    AppDatabase db;
    QCoro::waitFor(db.execute(QStringLiteral("CREATE TABLE t (x)")));
    auto slowWrite = db.write([](SqlConnection& c) {
        QThread::msleep(150);
        return c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    });
    QCoro::waitFor(db.close());
    EXPECT_EQ(QCoro::waitFor(std::move(slowWrite)), 1);
    EXPECT_EQ(rawScalar(supportFile(), QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
    EXPECT_TRUE(db.isClosed());
    EXPECT_EQ(errorOf(db.select(QStringLiteral("SELECT 1"))),
              QStringLiteral("the database is closed"));
    EXPECT_EQ(errorOf(db.execute(QStringLiteral("DELETE FROM t"))),
              QStringLiteral("the database is closed"));
}

TEST_F(AppDatabaseTest, ClosingAHandleNeverOpenedLeavesNoFile)
{
    AppDatabase db;
    QCoro::waitFor(db.close());
    EXPECT_FALSE(QFileInfo::exists(supportFile()));
    EXPECT_EQ(errorOf(db.select(QStringLiteral("SELECT 1"))),
              QStringLiteral("the database is closed"));
}

// ---- The older copy in the documents folder ----

class AppDatabaseOlderCopyTest : public AppDatabaseTest
{
protected:
    // An older installation's file whose last rows are still only in its "-wal".
    void makeOlderFileWithHotWal()
    {
        QDir().mkpath(QFileInfo(documentsFile()).absolutePath());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(documentsFile().toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(
            db,
            "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
            "CREATE TABLE old_rows (x); PRAGMA wal_checkpoint(TRUNCATE);"
            "INSERT INTO old_rows VALUES ('in wal 1'), ('in wal 2'); PRAGMA user_version = 107;",
            nullptr, nullptr, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
        ASSERT_GT(QFileInfo(documentsFile(QStringLiteral("-wal"))).size(), 0);
    }

    bool olderFilesLeft() const
    {
        return QFileInfo::exists(documentsFile())
               || QFileInfo::exists(documentsFile(QStringLiteral("-wal")))
               || QFileInfo::exists(documentsFile(QStringLiteral("-shm")));
    }

    void openAndClose(const QString& name = {})
    {
        AppDatabase db(name, log.hooks());
        QCoro::waitFor(db.select(QStringLiteral("SELECT 1")));
        QCoro::waitFor(db.close());
    }
};

TEST_F(AppDatabaseOlderCopyTest, TheDefaultStoreCopiesTheOlderFileWholeAndDeletesItAtALaterOpening)
{
    makeOlderFileWithHotWal();
    {
        AppDatabase db(QString(), log.hooks());
        const SqlRows rows = QCoro::waitFor(
            db.select(QStringLiteral("SELECT x FROM old_rows ORDER BY x")));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows.rows[1].at(0).toString(), QStringLiteral("in wal 2"));
        QCoro::waitFor(db.close());
    }
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("open 107->107")});
    EXPECT_TRUE(QFileInfo::exists(documentsFile()));
    EXPECT_TRUE(QFileInfo::exists(documentsFile(QStringLiteral("-wal"))));

    openAndClose();
    EXPECT_FALSE(olderFilesLeft());
    EXPECT_EQ(rawScalar(supportFile(), QStringLiteral("SELECT count(*) FROM old_rows")).toInt(), 2);
}

TEST_F(AppDatabaseOlderCopyTest, AnotherStoreDeletesTheOlderFileOnlyOnceTheDefaultStoreHasItsCopy)
{
    makeOlderFileWithHotWal();
    openAndClose(QStringLiteral("branch.db"));
    openAndClose(QStringLiteral("branch.db"));
    // Nobody copied it yet: it is the default store's only copy.
    EXPECT_TRUE(QFileInfo::exists(documentsFile()));
    EXPECT_FALSE(QFileInfo::exists(supportFile()));

    openAndClose();
    EXPECT_TRUE(QFileInfo::exists(documentsFile()));
    openAndClose(QStringLiteral("branch.db"));
    EXPECT_FALSE(olderFilesLeft());
}

TEST_F(AppDatabaseOlderCopyTest, AnEmptyFileInTheSupportFolderIsCreatedAnewAndTheOlderFileIsKept)
{
    makeOlderFileWithHotWal();
    QDir().mkpath(QFileInfo(supportFile()).absolutePath());
    vt::writeBytes(supportFile(), QByteArray());

    openAndClose();
    EXPECT_EQ(log.calls, (QStringList{QStringLiteral("create"), QStringLiteral("open none->107")}));
    EXPECT_EQ(
        rawScalar(supportFile(),
                  QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'old_rows'"))
            .toInt(),
        0);
    // It was never copied, so it is never deleted.
    openAndClose();
    EXPECT_TRUE(QFileInfo::exists(documentsFile()));
    EXPECT_GT(QFileInfo(documentsFile(QStringLiteral("-wal"))).size(), 0);
}

TEST_F(AppDatabaseOlderCopyTest, AnOlderFileChangedAfterItsCopyIsKept)
{
    makeOlderFileWithHotWal();
    openAndClose();
    // The older installation went on writing after we copied its file.
    rawExec(documentsFile(), QStringLiteral("INSERT INTO old_rows VALUES ('written later')"));
    openAndClose();
    EXPECT_TRUE(QFileInfo::exists(documentsFile()));
}

TEST_F(AppDatabaseOlderCopyTest, ANewStoreLeavesTheDocumentsFolderAlone)
{
    makeOlderFileWithHotWal();
    const QByteArray before = vt::readBytes(documentsFile());
    openAndClose(QStringLiteral("fresh.db"));
    EXPECT_EQ(log.calls, (QStringList{QStringLiteral("create"), QStringLiteral("open none->107")}));
    EXPECT_EQ(vt::readBytes(documentsFile()), before);
}

// ---- Watches ----

class AppDatabaseWatchTest : public AppDatabaseTest
{
protected:
    void SetUp() override
    {
        QCoro::waitFor(db.execute(QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY)")));
        QCoro::waitFor(
            db.execute(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY)")));
    }

    QCoro::Task<int> addOrder()
    {
        return db.execute(QStringLiteral("INSERT INTO orders DEFAULT VALUES"), {},
                          {QStringLiteral("orders")});
    }

    AppDatabase db;
};

TEST_F(AppDatabaseWatchTest, AWatchDeliversAtOnceAndAfterWritesToItsTablesOnly)
{
    QList<qint64> seen;
    auto watch = db.watchRows(
        QStringLiteral("SELECT count(*) FROM orders"), {}, {QStringLiteral("orders")},
        {.onData = [&](SqlRows rows) { seen << rows.rows.at(0).at(0).toLongLong(); }});
    ASSERT_TRUE(vt::waitUntil([&] { return seen.size() == 1; }));

    // An unrelated table: a run would start right away, before the next write.
    QCoro::waitFor(db.execute(QStringLiteral("INSERT INTO customers DEFAULT VALUES"), {},
                              {QStringLiteral("customers")}));
    QCoro::waitFor(addOrder());
    ASSERT_TRUE(vt::waitUntil([&] { return seen.size() == 2; }));
    db.markTablesUpdated({QStringLiteral("orders")});
    ASSERT_TRUE(vt::waitUntil([&] { return seen.size() == 3; }));
    QCoro::waitFor(db.transaction([](Transaction& tx) {
        tx.connection().execute(QStringLiteral("INSERT INTO orders DEFAULT VALUES"));
        tx.markChanged({QStringLiteral("orders")});
    }));
    ASSERT_TRUE(vt::waitUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen, (QList<qint64>{0, 1, 1, 2}));

    watch->cancel();
    QCoro::waitFor(addOrder());
    vt::pumpEvents(50);
    EXPECT_EQ(seen.size(), 4);
}

TEST_F(AppDatabaseWatchTest, ChangesDuringARunCauseOneMoreRunNotOneEach)
{
    std::atomic<int> runs = 0;
    QSemaphore secondRunHeld;
    QSemaphore releaseSecondRun;
    QList<int> delivered;
    auto watch = db.watch(
        {QStringLiteral("orders")},
        [&](SqlConnection& c) {
            const int run = ++runs;
            if (run == 2) {
                secondRunHeld.release();
                releaseSecondRun.tryAcquire(1, 20000);
            }
            return c.scalar(QStringLiteral("SELECT count(*) FROM orders")).toInt();
        },
        StreamListener<int>{.onData = [&](int value) { delivered << value; }});
    ASSERT_TRUE(vt::waitUntil([&] { return delivered.size() == 1; }));

    QCoro::waitFor(addOrder());
    ASSERT_TRUE(secondRunHeld.tryAcquire(1, 10000));
    for (int i = 0; i < 3; ++i)
        QCoro::waitFor(addOrder());
    releaseSecondRun.release();
    ASSERT_TRUE(vt::waitUntil([&] { return delivered.size() == 3; }));
    vt::pumpEvents(100);
    EXPECT_EQ(runs.load(), 3);
    EXPECT_EQ(delivered.last(), 4);
}

TEST_F(AppDatabaseWatchTest, AFailingWatchReportsTheErrorAndKeepsWatching)
{
    QStringList events;
    auto watch = db.watchRows(QStringLiteral("SELECT count(*) FROM later"), {},
                              {QStringLiteral("later")},
                              {.onData = [&](SqlRows) { events << QStringLiteral("data"); },
                               .onError = [&](QString error) { events << error; }});
    ASSERT_TRUE(vt::waitUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events.first(), QStringLiteral("no such table: later"));
    QCoro::waitFor(
        db.execute(QStringLiteral("CREATE TABLE later (x)"), {}, {QStringLiteral("later")}));
    ASSERT_TRUE(vt::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events.last(), QStringLiteral("data"));
}

TEST_F(AppDatabaseWatchTest, AWatchFeedsAStreamProviderAndStopsWithIt)
{
    AppDatabase* handle = &db;
    int runs = 0;
    StreamProvider<qint64> orderCount(
        QStringLiteral("orderCountProvider"),
        [handle, &runs](Ref& ref, StreamEmitter<qint64> emit) {
            auto watch = handle->watch(
                {QStringLiteral("orders")},
                [](SqlConnection& c) {
                    return c.scalar(QStringLiteral("SELECT count(*) FROM orders")).toLongLong();
                },
                StreamListener<qint64>{.onData =
                                           [emit, &runs](qint64 n) {
                                               ++runs;
                                               emit.data(n);
                                           },
                                       .onError = [emit](QString e) { emit.error(e); }});
            ref.onDispose([watch] { watch->cancel(); });
        });
    {
        ProviderContainer container;
        ASSERT_TRUE(vt::waitUntil([&] { return container.read(orderCount).hasValue(); }));
        QCoro::waitFor(addOrder());
        ASSERT_TRUE(vt::waitUntil([&] { return container.read(orderCount).valueOr(0) == 1; }));
    }
    const int runsBefore = runs;
    QCoro::waitFor(addOrder());
    vt::pumpEvents(50);
    EXPECT_EQ(runs, runsBefore);
}
