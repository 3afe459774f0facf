#include "core/database/queries/wallet_queries.h"

#include "core/database/table_ops.h"
#include "platform/clock.h"

namespace varnek {

namespace {

// A balance may end this far below zero: float sums of many entries miss by a hair.
constexpr double kOverdrawTolerance = 0.001;

const QString kShop = QStringLiteral("shop");
const QString kRegister = QStringLiteral("register");

// The account text an entry draws on: "shop", "register" for the till (no account, an
// empty one or "register", as the money accounts count the till), or the entry's own text.
QString accountOf(const WalletEntriesCompanion& entry)
{
    if (!entry.account.present() || !entry.account.value().has_value()
        || entry.account.value()->isEmpty())
        return kRegister;
    return *entry.account.value();
}

QString accountName(const QString& account)
{
    if (account == kShop)
        return QStringLiteral("محفظة المالك");
    if (account == kRegister)
        return QStringLiteral("الصندوق");
    return account;
}

QString money(double amount) { return QString::number(amount, 'f', 2); }

qint64 insertEntry(SqlConnection& connection, WalletEntriesCompanion entry)
{
    entry.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
    return insertRow(connection, entry);
}

qint64 checkAndInsert(SqlConnection& connection, WalletEntriesCompanion entry)
{
    const double amount = entry.amount.valueOr(0.0);
    const double balance = WalletQueries::accountBalance(connection, entry);
    if (balance + amount < -kOverdrawTolerance)
        throw WalletOverdrawError(accountOf(entry), balance, -amount);
    return insertEntry(connection, std::move(entry));
}

} // namespace

WalletOverdrawError::WalletOverdrawError(QString account, double balance, double requested)
    : m_account(std::move(account)), m_balance(balance), m_requested(requested)
{
    m_message = QStringLiteral("رصيدُ ") + accountName(m_account) + QLatin1Char(' ')
                + money(m_balance) + QStringLiteral(" د.م — ولا يُخصم منه ") + money(m_requested)
                + QStringLiteral(
                    ". الحسابان معزولان، فلا يُغطّي أحدُهما الآخر. فسجّل «دخل نقديّ» بما يُغطّيه أوّلاً.");
    m_utf8 = m_message.toUtf8();
}

bool WalletQueries::needsBalanceCheck(const WalletEntriesCompanion& entry)
{
    return entry.amount.valueOr(0.0) < 0
           && entry.type.valueOr(QString()) != QStringLiteral("refund");
}

double WalletQueries::accountBalance(SqlConnection& connection, const WalletEntriesCompanion& entry)
{
    const QString account = accountOf(entry);
    static const QString head = QStringLiteral(
        "SELECT COALESCE(SUM(amount), 0) AS bal FROM wallet_entries WHERE deleted_at IS NULL AND ");
    const QVariant balance =
        account == kRegister
            ? connection.scalar(
                head + QStringLiteral("(account IS NULL OR account = '' OR account = 'register')"))
            // The account text is the caller's: bound, never pasted into the statement.
            : connection.scalar(head + QStringLiteral("account = ?"), {account});
    return balance.toDouble();
}

qint64 WalletQueries::addWalletEntry(SqlConnection& connection, WalletEntriesCompanion entry)
{
    if (!needsBalanceCheck(entry))
        return insertEntry(connection, std::move(entry));
    // The read and the insert in one write transaction, so no other write can spend the
    // same money between them.
    return inImmediateTransaction(connection,
                                  [&] { return checkAndInsert(connection, std::move(entry)); });
}

qint64 WalletQueries::addWalletEntry(Transaction& transaction, WalletEntriesCompanion entry)
{
    const qint64 id = addWalletEntry(transaction.connection(), std::move(entry));
    transaction.markChanged({QStringLiteral("wallet_entries")});
    return id;
}

QCoro::Task<qint64> WalletQueries::addWalletEntry(WalletEntriesCompanion entry)
{
    if (!needsBalanceCheck(entry))
        return m_db->write(
            [entry = std::move(entry)](SqlConnection& c) { return insertEntry(c, entry); },
            {QStringLiteral("wallet_entries")});
    return m_db->transaction(
        [entry = std::move(entry)](Transaction& tx) { return addWalletEntry(tx, entry); });
}

qint64 WalletQueries::addExpense(SqlConnection& connection, ExpensesCompanion expense)
{
    expense.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
    return insertRow(connection, expense);
}

QCoro::Task<qint64> WalletQueries::addExpense(ExpensesCompanion expense)
{
    return m_db->write(
        [expense = std::move(expense)](SqlConnection& c) { return addExpense(c, expense); },
        {QStringLiteral("expenses")});
}

} // namespace varnek
