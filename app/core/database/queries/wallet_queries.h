#pragma once

// Every movement of money in the shop is one wallet entry; expenses are their own table.
// A withdrawal may not take its account below zero (give or take 0.001), and no account
// covers another: the till, the owner's wallet and any other named account each answer
// for their own balance.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

#include "core/database/app_database.h"
#include "core/database/tables/expenses_table.h"
#include "core/database/tables/wallet_entries_table.h"

namespace varnek {

// A wallet entry refused because its account could not pay it; nothing was written.
class WalletOverdrawError : public std::exception
{
public:
    // `account`: "shop" for the owner's wallet, "register" for the till, otherwise the
    // entry's own account text. `requested`: the amount to take out, as a positive number.
    WalletOverdrawError(QString account, double balance, double requested);

    const QString& account() const { return m_account; }
    double balance() const { return m_balance; }
    double requested() const { return m_requested; }
    // The text for the user, in Arabic whatever the shop's language or currency.
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_account;
    double m_balance;
    double m_requested;
    QString m_message;
    QByteArray m_utf8;
};

class WalletQueries
{
public:
    explicit WalletQueries(AppDatabase& db) : m_db(&db) {}

    // Inserts the entry stamped with the current time and returns its id. A withdrawal
    // (negative amount, not a refund) is checked against its account's balance in the same
    // write transaction; throws WalletOverdrawError when it does not fit.
    QCoro::Task<qint64> addWalletEntry(WalletEntriesCompanion entry);
    // The same on the writer's connection: inside the caller's transaction when there is
    // one, otherwise in one of its own for the check and the insert.
    static qint64 addWalletEntry(SqlConnection& connection, WalletEntriesCompanion entry);
    // Inside a transaction: also wakes the watches of wallet_entries once it commits.
    static qint64 addWalletEntry(Transaction& transaction, WalletEntriesCompanion entry);

    // Inserts the expense stamped with the current time and returns its id; no check.
    QCoro::Task<qint64> addExpense(ExpensesCompanion expense);
    static qint64 addExpense(SqlConnection& connection, ExpensesCompanion expense);

    // True when the entry takes money out and so must fit its account's balance.
    static bool needsBalanceCheck(const WalletEntriesCompanion& entry);
    // The balance of live entries of the account the entry draws on.
    static double accountBalance(SqlConnection& connection, const WalletEntriesCompanion& entry);

private:
    AppDatabase* m_db;
};

} // namespace varnek
