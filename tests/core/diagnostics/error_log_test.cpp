// The error log on a real store file: folding, trimming, the cuts, the export, and that
// nothing in it ever throws, even on a closed or broken database.
#include <gtest/gtest.h>

#include <QFile>

#include <stdexcept>

#include "core/database/app_database.h"
#include "core/diagnostics/error_log.h"
#include "core/utils/fire_safely.h"
#include "platform/app_folders.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

const QDateTime kStart = QDateTime(QDate(2026, 3, 14), QTime(9, 5, 3));

class ErrorLogTest : public ::testing::Test
{
protected:
    void SetUp() override { setCurrentErrorLog(nullptr); }
    void TearDown() override
    {
        setCurrentErrorLog(nullptr);
        setBackgroundErrorKindSink({});
        if (!db.isClosed())
            QCoro::waitFor(db.close());
    }

    void record(const QString& kind, const QString& source, const QString& error,
                std::optional<QString> stack = {})
    {
        QCoro::waitFor(log.record(kind, source, error, std::move(stack)));
    }

    // Read through a connection of the test's own: an awaited statement that fails would
    // never end the wait.
    static SqlRows rows(AppDatabase& on, const QString& sql)
    {
        return SqlConnection(on.path()).select(sql);
    }
    SqlRows rows(const QString& sql) { return rows(db, sql); }
    // -1 while the table is not there yet.
    static qint64 number(AppDatabase& on, const QString& sql)
    {
        try {
            return rows(on, sql).rows.at(0).at(0).toLongLong();
        } catch (const SqlError&) {
            return -1;
        }
    }
    qint64 number(const QString& sql) { return number(db, sql); }

    testing::TempFolders folders;
    FixedClock clock{kStart};
    ScopedClock useClock{clock};
    AppDatabase db;
    ErrorLog log{db};
};

TEST_F(ErrorLogTest, RepeatsFoldWithinSixHoursAndStartANewRowAfter)
{
    for (int i = 0; i < 10; ++i) {
        record(QStringLiteral("push"), QStringLiteral("wallet/entry"), QStringLiteral("timeout"),
               i == 0 ? std::optional<QString>(QStringLiteral("first stack"))
                      : QStringLiteral("later stack"));
        clock.advanceMs(30 * 60 * 1000);
    }
    const qint64 last = kStart.toSecsSinceEpoch() + 9 * 30 * 60;
    SqlRows all = rows(QStringLiteral("SELECT count, at, details FROM app_errors"));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.value(0, QStringLiteral("count")).toLongLong(), 10);
    EXPECT_EQ(all.value(0, QStringLiteral("at")).toLongLong(), last);
    EXPECT_EQ(all.value(0, QStringLiteral("details")).toString(), QStringLiteral("first stack"));

    // Another source or kind is another failure.
    record(QStringLiteral("pull"), QStringLiteral("wallet/entry"), QStringLiteral("timeout"));
    record(QStringLiteral("push"), QStringLiteral("orders"), QStringLiteral("timeout"));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM app_errors")), 3);

    // Six hours and a second after the last occurrence: a new row.
    clock.set(QDateTime::fromSecsSinceEpoch(last + 21601));
    record(QStringLiteral("push"), QStringLiteral("wallet/entry"), QStringLiteral("timeout"));
    EXPECT_EQ(
        number(QStringLiteral(
            "SELECT COUNT(*) FROM app_errors WHERE source = 'wallet/entry' AND kind = 'push'")),
        2);
}

struct CleanCase
{
    const char* name;
    QString input;
    int limit;
    QString expected;
};

TEST_F(ErrorLogTest, CleaningTrimsFoldsBlankLinesAndCuts)
{
    const QString longText = QString(400, QLatin1Char('a'));
    const QString emoji = QString::fromUtf8("😀");
    const CleanCase cases[] = {
        {"trimmed", QStringLiteral("  boom \n"), 400, QStringLiteral("boom")},
        {"five blank lines become two", QStringLiteral("a\n\n\n\n\n\nb"), 4000,
         QStringLiteral("a\n\nb")},
        {"two line breaks stay", QStringLiteral("a\n\nb"), 4000, QStringLiteral("a\n\nb")},
        {"exactly the limit stays whole", longText, 400, longText},
        {"past the limit is cut with an ellipsis", longText + QStringLiteral("bc"), 400,
         longText + QChar(0x2026)},
        {"a surrogate pair is never cut",
         QString(3, QLatin1Char('x')) + emoji + QStringLiteral("y"), 4,
         QStringLiteral("xxx") + QChar(0x2026)},
        {"empty stays empty", QString(), 400, QString()},
    };
    for (const CleanCase& c : cases)
        EXPECT_EQ(ErrorLog::clean(c.input, c.limit), c.expected) << c.name;
}

TEST_F(ErrorLogTest, StoresCutTextsAndFoldsMessagesThatDifferOnlyPastTheCut)
{
    const QString head = QString(400, QLatin1Char('m'));
    record(QStringLiteral("app"), QStringLiteral("boot/x"), head + QStringLiteral("first tail"),
           QStringLiteral("line 1\n\n\n\n\n\nline 2"));
    record(QStringLiteral("app"), QStringLiteral("boot/x"), head + QStringLiteral("second tail"));
    record(QStringLiteral("app"), QStringLiteral("boot/y"), QStringLiteral("no stack"));
    const SqlRows all = rows(
        QStringLiteral("SELECT source, message, details, count FROM app_errors ORDER BY id"));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.value(0, QStringLiteral("message")).toString(), head + QChar(0x2026));
    EXPECT_EQ(all.value(0, QStringLiteral("count")).toLongLong(), 2);
    EXPECT_EQ(all.value(0, QStringLiteral("details")).toString(),
              QStringLiteral("line 1\n\nline 2"));
    EXPECT_FALSE(all.value(1, QStringLiteral("details")).isValid()) << "no stack stores NULL";
}

TEST_F(ErrorLogTest, TheFiftiethNewRowTrimsToTheFiveHundredNewest)
{
    QCoro::waitFor(log.clear()); // creates the table
    const qint64 old = kStart.toSecsSinceEpoch() - 100000;
    QCoro::waitFor(db.transaction([old](Transaction& tx) {
        for (int i = 0; i < 600; ++i)
            tx.connection().execute(QStringLiteral("INSERT INTO app_errors(at, kind, source, "
                                                   "message) VALUES (?, 'app', 'old', ?)"),
                                    {old + i, QString::number(i)});
    }));
    for (int i = 0; i < 49; ++i)
        record(QStringLiteral("app"), QStringLiteral("new"), QString::number(i));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM app_errors")), 649)
        << "no trim before the 50th";
    record(QStringLiteral("app"), QStringLiteral("new"), QStringLiteral("49"));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM app_errors")), 500);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM app_errors WHERE source = 'new'")), 50);
    EXPECT_EQ(number(QStringLiteral("SELECT MIN(at) FROM app_errors WHERE source = 'old'")),
              old + 150);
}

TEST_F(ErrorLogTest, RecentFiltersByKindAndCountSinceSumsCounts)
{
    record(QStringLiteral("ui"), QStringLiteral("widgets"), QStringLiteral("paint"));
    record(QStringLiteral("ui"), QStringLiteral("widgets"), QStringLiteral("paint"));
    clock.advanceMs(1000);
    record(QStringLiteral("push"), QStringLiteral("orders"), QStringLiteral("offline"));

    const QList<AppErrorEntry> all = QCoro::waitFor(log.recent());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].kind, QStringLiteral("push")) << "newest first";
    const QList<AppErrorEntry> ui = QCoro::waitFor(log.recent(QStringLiteral("ui")));
    ASSERT_EQ(ui.size(), 1);
    EXPECT_EQ(ui[0].count, 2);
    EXPECT_EQ(ui[0].time, kStart);

    EXPECT_EQ(QCoro::waitFor(log.countSince(kStart)), 3);
    EXPECT_EQ(QCoro::waitFor(log.countSince(kStart.addSecs(1))), 1);
    EXPECT_EQ(QCoro::waitFor(log.countSince(kStart.addSecs(2))), 0);

    QCoro::waitFor(log.clear());
    EXPECT_TRUE(QCoro::waitFor(log.recent()).isEmpty());
}

TEST_F(ErrorLogTest, CountSinceOnADatabaseWithoutTheTableIsZero)
{
    EXPECT_EQ(QCoro::waitFor(log.countSince(kStart.addDays(-7))), 0);
}

TEST_F(ErrorLogTest, ExportText)
{
    EXPECT_EQ(QCoro::waitFor(log.exportText()), QStringLiteral("لا أخطاء مسجّلة."));

    record(QStringLiteral("app"), QStringLiteral("boot/windowBoot"), QStringLiteral("no window"),
           QStringLiteral("  at main\n\n\n\nat boot  ") + QString(700, QLatin1Char('s')));
    const QString rule = QString(46, QChar(0x2500));
    const QString details = QStringLiteral("at main\n\nat boot  ") + QString(700, QLatin1Char('s'));
    const QString expected = QStringLiteral("سجلّ أخطاء Varnek — 1 مدخلاً\n") + rule
                             + QStringLiteral("\n") + QStringLiteral("[app] boot/windowBoot\n")
                             + QStringLiteral("2026-03-14T09:05:03.000  ×1\n")
                             + QStringLiteral("no window\n") + details.left(600) + QChar(0x2026)
                             + QStringLiteral("\n") + rule + QStringLiteral("\n");
    EXPECT_EQ(QCoro::waitFor(log.exportText()), expected);
}

TEST_F(ErrorLogTest, NeverThrowsOnAClosedDatabase)
{
    QCoro::waitFor(db.close());
    EXPECT_EQ(testing::errorOf(
                  log.record(QStringLiteral("app"), QStringLiteral("x"), QStringLiteral("y"))),
              QString());
    EXPECT_TRUE(QCoro::waitFor(log.recent()).isEmpty());
    EXPECT_EQ(testing::errorOf(log.clear()), QString());
    EXPECT_FALSE(testing::errorOf(log.countSince(kStart)).isEmpty())
        << "other failures reach the caller";

    setCurrentErrorLog(std::make_shared<ErrorLog>(db));
    EXPECT_NO_THROW(logError(QStringLiteral("app"), QStringLiteral("x"), QStringLiteral("y")));
    testing::pumpEvents(50);
}

TEST_F(ErrorLogTest, NeverThrowsOnAFileThatIsNotADatabase)
{
    QFile file(AppFolders::support() + QStringLiteral("/broken.db"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    AppDatabase broken(QStringLiteral("broken.db"));
    ErrorLog brokenLog(broken);
    EXPECT_EQ(testing::errorOf(brokenLog.record(QStringLiteral("app"), QStringLiteral("x"),
                                                QStringLiteral("y"))),
              QString());
    EXPECT_TRUE(QCoro::waitFor(brokenLog.recent()).isEmpty());
    EXPECT_EQ(testing::errorOf(brokenLog.clear()), QString());
    QCoro::waitFor(broken.close());
}

TEST_F(ErrorLogTest, ErrorsBeforeAnyDatabaseAreWrittenOnceOneBecomesCurrent)
{
    logError(QStringLiteral("platform"), QStringLiteral("prefs_sanitizer/healed"),
             QStringLiteral("healed"));
    clock.advanceMs(5000);
    logError(QStringLiteral("app"), QStringLiteral("boot/x"), std::runtime_error("early"));
    EXPECT_EQ(pendingErrorCount(), 2);

    setCurrentErrorLog(std::make_shared<ErrorLog>(db));
    EXPECT_EQ(pendingErrorCount(), 0);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return number(QStringLiteral("SELECT COUNT(*) FROM app_errors")) == 2; }));
    const SqlRows all = rows(
        QStringLiteral("SELECT source, at, message FROM app_errors ORDER BY at"));
    EXPECT_EQ(all.value(0, QStringLiteral("source")).toString(),
              QStringLiteral("prefs_sanitizer/healed"));
    EXPECT_EQ(all.value(0, QStringLiteral("at")).toLongLong(), kStart.toSecsSinceEpoch())
        << "the time it happened";
    EXPECT_EQ(all.value(1, QStringLiteral("message")).toString(), QStringLiteral("early"));
}

TEST_F(ErrorLogTest, PendingErrorsAreBoundedToTheMostRecent)
{
    for (int i = 0; i < kMaxPendingErrors + 5; ++i)
        logError(QStringLiteral("app"), QStringLiteral("boot/loop"), QString::number(i));
    EXPECT_EQ(pendingErrorCount(), kMaxPendingErrors);
    setCurrentErrorLog(std::make_shared<ErrorLog>(db));
    ASSERT_TRUE(testing::waitUntil([&] {
        return number(QStringLiteral("SELECT COUNT(*) FROM app_errors")) == kMaxPendingErrors;
    }));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM app_errors WHERE message IN ('0', '4')")),
              0);
}

TEST_F(ErrorLogTest, BackgroundFailuresAndPushesReachTheCurrentLog)
{
    setCurrentErrorLog(std::make_shared<ErrorLog>(db));
    runDetached(QStringLiteral("boot/backupScheduler"), []() -> QCoro::Task<> {
        throw std::runtime_error("disk full");
        co_return;
    }());
    fireSafely(
        []() -> QCoro::Task<> {
            throw std::runtime_error("offline");
            co_return;
        },
        QStringLiteral("wallet/entry"));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return number(QStringLiteral("SELECT COUNT(*) FROM app_errors")) == 2; }));
    EXPECT_EQ(number(QStringLiteral(
                  "SELECT COUNT(*) FROM app_errors WHERE kind = 'push' AND source = 'wallet/entry' "
                  "AND message = 'offline'")),
              1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM app_errors WHERE kind = 'background' "
                                    "AND source = 'boot/backupScheduler'")),
              1);
}

TEST_F(ErrorLogTest, ASwitchOfTheCurrentLogSendsTheNextErrorToTheNewStore)
{
    setCurrentErrorLog(std::make_shared<ErrorLog>(db));
    AppDatabase other(QStringLiteral("other_store.db"));
    setCurrentErrorLog(std::make_shared<ErrorLog>(other));
    logError(QStringLiteral("app"), QStringLiteral("switch"), QStringLiteral("after"));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return number(other, QStringLiteral("SELECT COUNT(*) FROM app_errors")) == 1; }));
    EXPECT_FALSE(testing::errorOf(db.select(QStringLiteral("SELECT 1 FROM app_errors"))).isEmpty())
        << "the first store never got the table";
    setCurrentErrorLog(nullptr);
    QCoro::waitFor(other.close());
}

} // namespace
} // namespace varnek
