// The audit of automatic corrections: what is recorded, once-only records, the prune that
// never touches money, the summary and its seen flags, a failing insert, and the opening of
// a real store file recording its repairs.
#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "core/database/schema_creation.h"
#include "core/diagnostics/auto_writes.h"
#include "core/diagnostics/error_log.h"
#include "platform/app_folders.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

#include <QDateTime>

#include <memory>

namespace varnek {
namespace {

AutoWrite correction(const QString& writer, const QString& kind, const QString& reason,
                     std::optional<QString> rowRef = {}, std::optional<double> amount = {})
{
    AutoWrite w;
    w.writer = writer;
    w.kind = kind;
    w.tableName = QStringLiteral("orders");
    w.rowRef = std::move(rowRef);
    w.amount = amount;
    w.reason = reason;
    return w;
}

class AutoWritesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        setCurrentErrorLog(nullptr);
        if (!db.isClosed())
            QCoro::waitFor(db.close());
    }

    QString path() { return db.path(); }
    // A connection of the test's own, as a second connection of the process would be.
    SqlConnection& c()
    {
        if (!m_connection)
            m_connection = std::make_unique<SqlConnection>(path());
        return *m_connection;
    }
    qint64 number(const QString& sql) { return c().scalar(sql).toLongLong(); }
    void insertAged(const QString& kind, qint64 ageSeconds)
    {
        c().execute(
            QStringLiteral(
                "INSERT INTO vn_auto_writes (at, writer, kind, table_name, reason) "
                "VALUES (CAST(strftime('%s','now') AS INTEGER) - ?, 'aged', ?, 'orders', 'r')"),
            {ageSeconds, kind});
    }

    testing::TempFolders folders;
    AppDatabase db;
    std::unique_ptr<SqlConnection> m_connection;
};

TEST_F(AutoWritesTest, RecordsEveryFieldAndReadsTheWritersNewestRows)
{
    AutoWriteDetails details;
    details.rowRef = QStringLiteral("FAC-2026-0001#LOC");
    details.field = QStringLiteral("paid_amount");
    details.before = 120.5;
    details.after = QStringLiteral("100");
    details.amount = 20.5;
    QCoro::waitFor(
        recordAutoWrite(db, QStringLiteral("money"), QStringLiteral("فاتورةٌ مدفوعةٌ بلا قيدِ بيع"),
                        QStringLiteral("orders"), QStringLiteral("walletSaleBackfill"), details));
    QCoro::waitFor(recordAutoWrite(db, QStringLiteral("stock"), QStringLiteral("other"),
                                   QStringLiteral("warehouses"), QStringLiteral("wmsAutoSeed")));

    const QList<AutoWriteRow> rows = QCoro::waitFor(
        readAutoWrites(db, QStringLiteral("walletSaleBackfill")));
    ASSERT_EQ(rows.size(), 1);
    const AutoWriteRow& r = rows[0];
    EXPECT_EQ(r.kind, QStringLiteral("money"));
    EXPECT_EQ(r.tableName, QStringLiteral("orders"));
    EXPECT_EQ(r.rowRef, QStringLiteral("FAC-2026-0001#LOC"));
    EXPECT_EQ(r.field, QStringLiteral("paid_amount"));
    EXPECT_EQ(r.before, QStringLiteral("120.5"));
    EXPECT_EQ(r.after, QStringLiteral("100"));
    EXPECT_EQ(r.amount, 20.5);
    EXPECT_EQ(r.reason, QStringLiteral("فاتورةٌ مدفوعةٌ بلا قيدِ بيع"));
    EXPECT_LE(qAbs(r.time.secsTo(QDateTime::currentDateTime())), 5);

    const QList<AutoWriteRow> seed = QCoro::waitFor(
        readAutoWrites(db, QStringLiteral("wmsAutoSeed")));
    ASSERT_EQ(seed.size(), 1);
    EXPECT_FALSE(seed[0].rowRef.has_value());
    EXPECT_FALSE(seed[0].before.has_value());
    EXPECT_FALSE(seed[0].amount.has_value());
}

TEST_F(AutoWritesTest, OnceOnlyRecords)
{
    struct Case
    {
        const char* name;
        AutoWrite second;
        qint64 rows;
    };
    const AutoWrite first = correction(QStringLiteral("refundResidue"), QStringLiteral("money"),
                                       QStringLiteral("r1"), QString());
    const Case cases[] = {
        {"same writer, row and reason", first, 1},
        {"no row reference counts as an empty one",
         correction(QStringLiteral("refundResidue"), QStringLiteral("money"), QStringLiteral("r1")),
         1},
        {"another reason",
         correction(QStringLiteral("refundResidue"), QStringLiteral("money"), QStringLiteral("r2")),
         2},
        {"another row",
         correction(QStringLiteral("refundResidue"), QStringLiteral("money"), QStringLiteral("r1"),
                    QStringLiteral("7")),
         2},
        {"another writer",
         correction(QStringLiteral("legacyBatch"), QStringLiteral("money"), QStringLiteral("r1")),
         2},
    };
    for (const Case& tc : cases) {
        ensureAutoWritesTable(c());
        c().execute(QStringLiteral("DELETE FROM vn_auto_writes"));
        QCoro::waitFor(recordAutoWriteOnce(db, first));
        QCoro::waitFor(recordAutoWriteOnce(db, tc.second));
        QCoro::waitFor(recordAutoWriteOnce(db, tc.second));
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM vn_auto_writes")), tc.rows)
            << tc.name;
    }
}

TEST_F(AutoWritesTest, PruneAtFirstUseDropsOldNonMoneyRowsOnly)
{
    ensureAutoWritesTable(c());
    const qint64 day = 86400;
    insertAged(QStringLiteral("stock"), 91 * day);
    insertAged(QStringLiteral("other"), 91 * day);
    insertAged(QStringLiteral("money"), 400 * day);
    insertAged(QStringLiteral("money_held"), 91 * day);
    insertAged(QStringLiteral("stock"), 89 * day);

    // The same connection is ensured already: nothing is pruned on it again.
    ensureAutoWritesTable(c());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM vn_auto_writes")), 5);

    // The store's handle is another connection: its first use prunes.
    QCoro::waitFor(ensureAutoWritesTable(db));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT group_concat(kind, ',') FROM (SELECT kind FROM "
                                        "vn_auto_writes ORDER BY id)"))
                  .toString(),
              QStringLiteral("money,money_held,stock"));
}

TEST_F(AutoWritesTest, SummaryListsMoneyFirstAndMarkingSeenLeavesOtherKinds)
{
    QCoro::waitFor(recordAutoWrites(
        db, {correction(QStringLiteral("walletSaleBackfill"), QStringLiteral("money"),
                        QStringLiteral("a"), QStringLiteral("1"), 10),
             correction(QStringLiteral("walletSaleBackfill"), QStringLiteral("money"),
                        QStringLiteral("b"), QStringLiteral("2"), 5.5)}));
    c().execute(QStringLiteral("UPDATE vn_auto_writes SET at = at - 100000"));
    QCoro::waitFor(recordAutoWrites(
        db,
        {correction(QStringLiteral("wmsAutoSeed"), QStringLiteral("stock"), QStringLiteral("c"))}));
    QCoro::waitFor(
        recordAutoWrites(db, {correction(QStringLiteral("epochMsDates"), QStringLiteral("other"),
                                         QStringLiteral("d"))}));

    QList<AutoWriterSummary> summary = QCoro::waitFor(readAutoWriteSummary(db));
    ASSERT_EQ(summary.size(), 3);
    EXPECT_EQ(summary[0].writer, QStringLiteral("walletSaleBackfill"))
        << "money first, whatever its date";
    EXPECT_EQ(summary[0].count, 2);
    EXPECT_DOUBLE_EQ(summary[0].totalAmount, 15.5);
    EXPECT_EQ(summary[0].unseen, 2);
    EXPECT_DOUBLE_EQ(summary[1].totalAmount, 0);

    EXPECT_EQ(QCoro::waitFor(markMoneyAutoWritesSeen(db)), 2);
    summary = QCoro::waitFor(readAutoWriteSummary(db));
    for (const AutoWriterSummary& g : summary)
        EXPECT_EQ(g.unseen, g.kind.startsWith(QStringLiteral("money")) ? 0 : 1)
            << g.writer.toStdString();
}

TEST_F(AutoWritesTest, AFailingInsertStopsTheListAndIsLogged)
{
    setCurrentErrorLog(std::make_shared<ErrorLog>(db));
    ensureAutoWritesTable(c());
    c().execute(QStringLiteral(
        "CREATE TRIGGER refuse_bad BEFORE INSERT ON vn_auto_writes WHEN NEW.writer = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_EQ(
        testing::errorOf(recordAutoWrites(
            db,
            {correction(QStringLiteral("good"), QStringLiteral("other"), QStringLiteral("1")),
             correction(QStringLiteral("bad"), QStringLiteral("other"), QStringLiteral("2")),
             correction(QStringLiteral("good"), QStringLiteral("other"), QStringLiteral("3"))})),
        QString());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM vn_auto_writes")), 1);
    ASSERT_TRUE(testing::waitUntil([&] {
        try {
            return number(QStringLiteral("SELECT COUNT(*) FROM app_errors WHERE kind = 'app' "
                                         "AND source = 'autoWrites/record'"))
                   == 1;
        } catch (const SqlError&) {
            return false;
        }
    }));
}

TEST_F(AutoWritesTest, RecordingOnAClosedHandleNeverThrows)
{
    QCoro::waitFor(db.close());
    EXPECT_EQ(testing::errorOf(recordAutoWrite(db, QStringLiteral("other"), QStringLiteral("r"),
                                               QStringLiteral("t"), QStringLiteral("w"))),
              QString());
    EXPECT_EQ(
        testing::errorOf(recordAutoWriteOnce(
            db, correction(QStringLiteral("w"), QStringLiteral("other"), QStringLiteral("r")))),
        QString());
    EXPECT_FALSE(testing::errorOf(readAutoWriteSummary(db)).isEmpty())
        << "reading passes failures on";
}

TEST_F(AutoWritesTest, TheOpeningOfAStoreFileRecordsItsRepairs)
{
    QCoro::waitFor(db.close());
    const QString file = QStringLiteral("audited_store.db");
    {
        AppDatabase store(file, auditedStoreSchemaHooks());
        ASSERT_EQ(testing::errorOf(store.select(QStringLiteral("SELECT 1"))), QString());
        QCoro::waitFor(store.close());
    }
    SqlConnection raw(AppFolders::support() + QLatin1Char('/') + file);
    EXPECT_TRUE(
        raw.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'vn_auto_writes'"))
            .isValid())
        << "the opening ensured the audit's table";

    // Two live products on one barcode: the next opening merges them and says so.
    for (int i = 0; i < 2; ++i)
        raw.execute(QStringLiteral("INSERT INTO products (name, price, stock, barcode, sync_uuid) "
                                   "VALUES ('Thé', 10, 0, '6111234567890', ?)"),
                    {QStringLiteral("uuid-%1").arg(i)});
    raw.execute(QStringLiteral("DELETE FROM app_settings WHERE app_id = '__schema_ensured_v'"));
    {
        AppDatabase store(file, auditedStoreSchemaHooks());
        ASSERT_EQ(testing::errorOf(store.select(QStringLiteral("SELECT 1"))), QString());
        const QList<AutoWriteRow> rows = QCoro::waitFor(
            readAutoWrites(store, QStringLiteral("barcodeProductMerge")));
        EXPECT_FALSE(rows.isEmpty());
        QCoro::waitFor(store.close());
    }
    EXPECT_GE(
        raw.scalar(QStringLiteral(
                       "SELECT COUNT(*) FROM vn_auto_writes WHERE writer = 'barcodeProductMerge'"))
            .toLongLong(),
        1);
}

} // namespace
} // namespace varnek
