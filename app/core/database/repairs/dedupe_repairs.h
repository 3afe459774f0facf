#pragma once

// Twins that several devices, imports and syncs leave behind: products that share a
// barcode, customers that share a phone number, and contactless customers that share a
// name. Each twin is folded into one kept row by the merge primitive (references repointed,
// balances moved, tombstone queued, the twin soft-deleted); nothing is ever deleted, and
// every correction goes to the automatic-writes audit.

#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/database/open_time/auto_write_hooks.h"
#include "core/database/open_time/open_time_sequence.h"

namespace varnek {

class AppDatabase;
class SqlConnection;

// What the owner-answers store knows of one question: the settled answer (the owner's own,
// or the one every device gave), and each device's answer while the devices disagree.
struct OwnerAnswerState
{
    std::optional<QString> settled;
    QMap<QString, QString> deviceAnswers;
};

// Reads the answer state of a question on the connection the repair runs on: during the
// opening nothing else may reach the file, so the lookup cannot go through the handle.
// An empty lookup means no question was ever answered.
using OwnerAnswerLookup =
    std::function<OwnerAnswerState(SqlConnection&, const QString& questionId)>;

// A phone group whose names differ and that the owner has not settled yet.
struct PhoneMergeQuestion
{
    QString id;        // "phone-merge:" + the sorted customer references joined by "|"
    QStringList names; // each row's name in group order, "" for none
    QString phone;     // the first row's phone, "" for none
    QMap<QString, QString> deviceAnswers; // only while the devices disagree
    friend bool operator==(const PhoneMergeQuestion&, const PhoneMergeQuestion&) = default;
};

// One customer as the de-duplications read it; amounts read null as 0.
struct DedupeCustomer
{
    qint64 id = 0;
    std::optional<QString> syncUuid;
    std::optional<QString> name;
    QString nameKey; // the name trimmed and lower-cased, "" for none
    std::optional<QString> phone;
    double totalPurchases = 0;
    double totalPaid = 0;
    double loyaltyWallet = 0;
    qint64 stampCount = 0;  // stamps on the current card
    qint64 stampEarned = 0; // full cards not yet redeemed
    QString key;            // the twin key of the repair that read the row
};

// What a merge moves onto the kept row: the duplicates' money, and their stamps as the kept
// card ends up holding them (full cards among the summed stamps counted as earned).
struct MovedTotals
{
    double purchases = 0;
    double paid = 0;
    double wallet = 0;
    qint64 stamps = 0;
    qint64 earned = 0;
    bool movesMoney() const { return purchases != 0 || paid != 0 || wallet != 0; }
    bool movesStamps() const { return stamps != 0 || earned != 0; }
};

using CustomerGroup = std::vector<DedupeCustomer>;

class DedupeRepairs
{
public:
    explicit DedupeRepairs(AppDatabase& db, open_time::RecordAutoWrite record = {},
                           OwnerAnswerLookup answers = {});

    // Through the handle's writer, waking the watchers of the table they change.
    QCoro::Task<int> dedupeProductsByBarcode();
    // Run again right after the owner agrees to a phone merge.
    QCoro::Task<int> dedupeCustomersByPhone();
    QCoro::Task<int> dedupeAnonymousCustomers();
    QCoro::Task<QList<PhoneMergeQuestion>> phoneMergeQuestions();

    // The same on one connection; each returns the number of rows merged away. None catches
    // a failure: a failing probe, totals update or soft delete ends the repair and reaches
    // the caller, while the groups merged before it stay merged.
    static int dedupeProductsByBarcode(SqlConnection& connection,
                                       const open_time::RecordAutoWrite& record);
    static int dedupeCustomersByPhone(SqlConnection& connection,
                                      const open_time::RecordAutoWrite& record,
                                      const OwnerAnswerLookup& answers);
    static int dedupeAnonymousCustomers(SqlConnection& connection,
                                        const open_time::RecordAutoWrite& record);
    static QList<PhoneMergeQuestion> phoneMergeQuestions(SqlConnection& connection,
                                                         const OwnerAnswerLookup& answers);

    // Live customers sharing the last 9 characters of their cleaned phone, in kept-row order;
    // each group holds at least two rows, its first row being the one that stays.
    static std::vector<CustomerGroup> phoneGroups(SqlConnection& connection);
    // More than one distinct non-empty name key in the group.
    static bool namesDiffer(const CustomerGroup& group);
    // The customer's sync UUID, or "l" followed by its id when it has none.
    static QString customerRef(const DedupeCustomer& row);
    // The question id of a phone group.
    static QString phoneQuestionId(const CustomerGroup& group);
    // The audit records of one customer merge: rows[first] is the kept row, rows up to
    // `end` (excluded) the duplicates folded into it.
    static void recordCustomerMerge(const open_time::RecordAutoWrite& record, const QString& writer,
                                    const CustomerGroup& rows, std::size_t first, std::size_t end,
                                    const QString& label, const MovedTotals& moved);

private:
    AppDatabase* m_db;
    open_time::RecordAutoWrite m_record;
    OwnerAnswerLookup m_answers;
};

// Puts the three repairs into the open-time pass's hooks.
void fillDedupeHooks(open_time::OpenTimeOptions& options, open_time::RecordAutoWrite record,
                     OwnerAnswerLookup answers);

} // namespace varnek
