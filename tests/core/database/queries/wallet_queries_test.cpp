// Wallet entries and expenses on a real store file: withdrawals must fit the balance of the
// account they draw on (within 0.001), no account covers another, refunds and deposits go
// through unchecked, and every write is stamped with the current time.
#include <gtest/gtest.h>

#include <QDateTime>

#include "core/database/queries/wallet_queries.h"
#include "core/database/schema_creation.h"
#include "platform/clock.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

const qint64 kNow = QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC).toSecsSinceEpoch();

WalletEntriesCompanion entry(double amount, std::optional<QString> account,
                             QString type = QStringLiteral("withdrawal"))
{
    WalletEntriesCompanion e;
    e.type = std::move(type);
    e.amount = amount;
    e.account = std::move(account);
    e.description = QStringLiteral("test");
    return e;
}

class WalletQueriesTest : public ::testing::Test
{
protected:
    void TearDown() override { QCoro::waitFor(db.close()); }

    QVariant value(const QString& statement, const SqlArgs& args = {})
    {
        const SqlRows rows = QCoro::waitFor(db.select(statement, args));
        return rows.isEmpty() ? QVariant() : rows.rows.at(0).at(0);
    }
    int entries() { return value(QStringLiteral("SELECT COUNT(*) FROM wallet_entries")).toInt(); }
    qint64 add(const WalletEntriesCompanion& e)
    {
        return QCoro::waitFor(queries.addWalletEntry(e));
    }
    // The refusal a task ended with; fails the test when it ended otherwise.
    std::optional<WalletOverdrawError> refusal(const WalletEntriesCompanion& e)
    {
        try {
            testing::rethrowFailure(queries.addWalletEntry(e));
        } catch (const WalletOverdrawError& error) {
            return error;
        }
        return std::nullopt;
    }

    FixedClock clock{QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC)};
    ScopedClock pinned{clock};
    testing::TempFolders folders;
    AppDatabase db{QStringLiteral("wallet.db"), storeSchemaHooks()};
    WalletQueries queries{db};
};

TEST_F(WalletQueriesTest, WithdrawalsFitTheirOwnAccountWithinTheTolerance)
{
    struct Account
    {
        std::optional<QString> account; // what the entries carry
        QString reported;
        QString named;
    };
    const std::vector<Account> accounts = {
        {std::nullopt, QStringLiteral("register"), QStringLiteral("الصندوق")},
        {QStringLiteral("register"), QStringLiteral("register"), QStringLiteral("الصندوق")},
        // The money accounts count an empty account as the till.
        {QString(""), QStringLiteral("register"), QStringLiteral("الصندوق")},
        {QStringLiteral("shop"), QStringLiteral("shop"), QStringLiteral("محفظة المالك")},
        {QStringLiteral("bank"), QStringLiteral("bank"), QStringLiteral("bank")},
    };
    struct Case
    {
        double amount;
        bool written;
    };
    const std::vector<Case> cases = {{-100.00, true}, {-100.0009, true}, {-100.002, false}};

    for (const Account& a : accounts) {
        for (const Case& c : cases) {
            SCOPED_TRACE((a.reported + QStringLiteral(" ") + QString::number(c.amount, 'f', 4))
                             .toStdString());
            QCoro::waitFor(db.execute(QStringLiteral("DELETE FROM wallet_entries")));
            add(entry(100.0, a.account, QStringLiteral("deposit")));
            // Money in the other accounts never covers this one.
            add(entry(500.0,
                      a.account == QStringLiteral("shop") ? std::optional<QString>()
                                                          : QStringLiteral("shop"),
                      QStringLiteral("deposit")));
            if (c.written) {
                const qint64 id = add(entry(c.amount, a.account));
                EXPECT_GT(id, 0);
                EXPECT_EQ(entries(), 3);
                continue;
            }
            const auto error = refusal(entry(c.amount, a.account));
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->account(), a.reported);
            EXPECT_DOUBLE_EQ(error->balance(), 100.0);
            EXPECT_DOUBLE_EQ(error->requested(), 100.002);
            EXPECT_EQ(error->message(),
                      QStringLiteral("رصيدُ ") + a.named
                          + QStringLiteral(
                              " 100.00 د.م — ولا يُخصم منه 100.00. الحسابان معزولان، فلا يُغطّي "
                              "أحدُهما الآخر. فسجّل «دخل نقديّ» بما يُغطّيه أوّلاً."));
            EXPECT_EQ(QString::fromUtf8(error->what()), error->message());
            EXPECT_EQ(entries(), 2);
        }
    }
}

TEST_F(WalletQueriesTest, TheTillIsEmptiedToZeroAndNoFurther)
{
    add(entry(100.0, std::nullopt, QStringLiteral("sale")));
    add(entry(-100.0, QStringLiteral("register")));
    EXPECT_NEAR(value(QStringLiteral("SELECT SUM(amount) FROM wallet_entries")).toDouble(), 0.0,
                1e-9);
    EXPECT_TRUE(refusal(entry(-0.01, std::nullopt)).has_value());
}

TEST_F(WalletQueriesTest, TheOwnersWalletNeverCoversTheTill)
{
    add(entry(300.0, QStringLiteral("shop"), QStringLiteral("deposit")));
    const auto error = refusal(entry(-10.0, std::nullopt));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->account(), QStringLiteral("register"));
    EXPECT_DOUBLE_EQ(error->balance(), 0.0);
    EXPECT_TRUE(error->message().contains(QStringLiteral("الصندوق")));
}

TEST_F(WalletQueriesTest, AnotherAccountIsCheckedAgainstItsOwnBalanceOnly)
{
    add(entry(300.0, std::nullopt, QStringLiteral("sale")));
    // The till could pay it, but the account drawn on holds nothing.
    auto error = refusal(entry(-20.0, QStringLiteral("x' OR 1=1 --")));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->account(), QStringLiteral("x' OR 1=1 --"));
    EXPECT_DOUBLE_EQ(error->balance(), 0.0);
    EXPECT_TRUE(error->message().startsWith(QStringLiteral("رصيدُ x' OR 1=1 -- 0.00 د.م")));

    add(entry(30.0, QStringLiteral("card"), QStringLiteral("deposit")));
    add(entry(-20.0, QStringLiteral("card")));
    error = refusal(entry(-20.0, QStringLiteral("card")));
    ASSERT_TRUE(error.has_value());
    EXPECT_DOUBLE_EQ(error->balance(), 10.0);
}

TEST_F(WalletQueriesTest, RefundsAndIncomingMoneyAreNotChecked)
{
    add(entry(-50.0, std::nullopt, QStringLiteral("refund")));
    add(entry(0.0, QStringLiteral("shop")));
    add(entry(25.0, QStringLiteral("bank"), QStringLiteral("deposit")));
    EXPECT_EQ(entries(), 3);
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("SELECT SUM(amount) FROM wallet_entries WHERE account IS NULL"))
            .toDouble(),
        -50.0);
}

TEST_F(WalletQueriesTest, DeletedEntriesCountForNoAccount)
{
    add(entry(100.0, std::nullopt, QStringLiteral("sale")));
    add(entry(100.0, QStringLiteral("shop"), QStringLiteral("deposit")));
    QCoro::waitFor(db.execute(QStringLiteral("UPDATE wallet_entries SET deleted_at = 1")));
    add(entry(40.0, std::nullopt, QStringLiteral("sale")));
    for (const auto& account :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("shop"))}) {
        const auto error = refusal(entry(-50.0, account));
        ASSERT_TRUE(error.has_value());
        EXPECT_DOUBLE_EQ(error->balance(), account ? 0.0 : 40.0);
    }
}

TEST_F(WalletQueriesTest, WritesAreStampedWithTheCurrentTime)
{
    add(entry(100.0, std::nullopt, QStringLiteral("sale")));
    auto withdrawal = entry(-10.0, std::nullopt);
    withdrawal.updatedAtSync = std::optional<qint64>(5);
    const qint64 checked = add(withdrawal);
    auto deposit = entry(10.0, std::nullopt, QStringLiteral("deposit"));
    deposit.updatedAtSync = std::optional<qint64>(std::nullopt);
    const qint64 unchecked = add(deposit);
    for (qint64 id : {checked, unchecked})
        EXPECT_EQ(
            value(QStringLiteral("SELECT updated_at_sync FROM wallet_entries WHERE id = ?"), {id})
                .toLongLong(),
            kNow);
    EXPECT_FALSE(
        value(QStringLiteral("SELECT sync_uuid FROM wallet_entries WHERE id = ?"), {checked})
            .toString()
            .isEmpty());

    ExpensesCompanion expense;
    expense.name = QStringLiteral("loyer");
    expense.amount = 2000.0;
    expense.updatedAtSync = std::optional<qint64>(5);
    const qint64 id = QCoro::waitFor(queries.addExpense(expense));
    EXPECT_EQ(value(QStringLiteral("SELECT updated_at_sync FROM expenses WHERE id = ?"), {id})
                  .toLongLong(),
              kNow);
    EXPECT_EQ(value(QStringLiteral("SELECT frequency FROM expenses WHERE id = ?"), {id}).toString(),
              QStringLiteral("once"));
}

TEST_F(WalletQueriesTest, AnEntryWithoutAmountFailsTheIntegrityCheck)
{
    WalletEntriesCompanion e;
    e.type = QStringLiteral("withdrawal");
    e.description = QStringLiteral("test");
    EXPECT_FALSE(testing::errorOf(queries.addWalletEntry(e)).isEmpty());
    EXPECT_EQ(entries(), 0);
}

TEST_F(WalletQueriesTest, TwoWithdrawalsThatEachFitCannotBothPass)
{
    add(entry(100.0, std::nullopt, QStringLiteral("sale")));
    // Both start before either ends: the second must see the first one's entry.
    auto first = testing::captureFailure(queries.addWalletEntry(entry(-60.0, std::nullopt)));
    auto second = testing::captureFailure(queries.addWalletEntry(entry(-60.0, std::nullopt)));
    const auto a = QCoro::waitFor(std::move(first));
    const auto b = QCoro::waitFor(std::move(second));
    EXPECT_NE(bool(a.error), bool(b.error));
    EXPECT_EQ(entries(), 2);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SUM(amount) FROM wallet_entries")).toDouble(),
                     40.0);
}

TEST_F(WalletQueriesTest, TwoHandlesOnOneFileCannotBothSpendTheSameMoney)
{
    add(entry(100.0, std::nullopt, QStringLiteral("sale")));
    AppDatabase other{QStringLiteral("wallet.db"), storeSchemaHooks()};
    WalletQueries otherQueries{other};
    auto first = testing::captureFailure(queries.addWalletEntry(entry(-60.0, std::nullopt)));
    auto second = testing::captureFailure(otherQueries.addWalletEntry(entry(-60.0, std::nullopt)));
    const auto a = QCoro::waitFor(std::move(first));
    const auto b = QCoro::waitFor(std::move(second));
    QCoro::waitFor(other.close());
    EXPECT_NE(bool(a.error), bool(b.error));
    EXPECT_EQ(entries(), 2);
}

TEST_F(WalletQueriesTest, OnAConnectionTheCheckRunsInItsOwnTransaction)
{
    add(entry(100.0, std::nullopt, QStringLiteral("sale")));
    const auto result = QCoro::waitFor(testing::captureFailure(db.write([](SqlConnection& c) {
        WalletQueries::addWalletEntry(c, entry(-30.0, std::nullopt));
        EXPECT_FALSE(c.inTransaction());
        WalletQueries::addWalletEntry(c, entry(-80.0, std::nullopt));
    })));
    ASSERT_TRUE(result.error);
    EXPECT_THROW(std::rethrow_exception(result.error), WalletOverdrawError);
    EXPECT_EQ(entries(), 2);
    const auto after = QCoro::waitFor(testing::captureFailure(db.write([](SqlConnection& c) {
        EXPECT_FALSE(c.inTransaction());
        return WalletQueries::addWalletEntry(c, entry(-70.0, std::nullopt));
    })));
    EXPECT_FALSE(after.error);
}

TEST_F(WalletQueriesTest, WritesWakeTheWatchersOfTheirTable)
{
    QSet<QString> woken;
    QObject::connect(&db, &AppDatabase::tablesChanged,
                     [&woken](const QSet<QString>& tables) { woken += tables; });
    add(entry(10.0, std::nullopt, QStringLiteral("sale")));
    EXPECT_EQ(woken, QSet<QString>{QStringLiteral("wallet_entries")});
    woken.clear();
    add(entry(-5.0, std::nullopt));
    EXPECT_EQ(woken, QSet<QString>{QStringLiteral("wallet_entries")});
    woken.clear();
    EXPECT_TRUE(refusal(entry(-50.0, std::nullopt)).has_value());
    EXPECT_TRUE(woken.isEmpty());
    ExpensesCompanion expense;
    expense.name = QStringLiteral("eau");
    expense.amount = 30.0;
    QCoro::waitFor(queries.addExpense(expense));
    EXPECT_EQ(woken, QSet<QString>{QStringLiteral("expenses")});
}

} // namespace
} // namespace varnek
