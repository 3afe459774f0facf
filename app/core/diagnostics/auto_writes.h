#pragma once

// The audit of every correction the system makes to data on its own: who wrote it, what
// it touched, the value before and after, an amount and a reason in words, in the table
// vn_auto_writes of the store's database. Money rows stay forever and are flagged until
// the owner has seen them; the others go after 90 days.
//
// Each operation exists twice: on a connection (run on the writer, for the opening's
// repairs that already hold it) and on the store's handle (awaited from the UI thread).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/database/app_database.h"
#include "core/database/open_time/auto_write_hooks.h"
#include "core/database/repairs/dedupe_repairs.h"

namespace varnek {

using open_time::AutoWrite;

// A stored correction as read back.
struct AutoWriteRow
{
    qint64 id = 0;
    QDateTime time; // local time; the epoch when the row has none
    QString writer;
    QString kind;
    QString tableName;
    std::optional<QString> rowRef;
    std::optional<QString> field;
    std::optional<QString> before;
    std::optional<QString> after;
    std::optional<double> amount;
    QString reason;
};

// One writer-and-kind group of the summary.
struct AutoWriterSummary
{
    QString writer;
    QString kind;
    qint64 count = 0;
    QDateTime lastAt;
    double totalAmount = 0;
    qint64 unseen = 0;
};

// The optional parts of a correction. `before` and `after` take any value and are stored
// as its text; an invalid QVariant stores NULL.
struct AutoWriteDetails
{
    std::optional<QString> rowRef;
    std::optional<QString> field;
    QVariant before;
    QVariant after;
    std::optional<double> amount;
};

inline constexpr qint64 kAutoWritePruneAgeSeconds = 7776000; // 90 days

// ---- on a connection (synchronous) -----------------------------------------------------

// The first call per connection creates the table and index and prunes; later calls only
// look at the connection's marker. Failures are thrown.
void ensureAutoWritesTable(SqlConnection& connection);
// Deletes non-money rows older than 90 days; returns how many went.
int pruneAutoWrites(SqlConnection& connection);
// Never throws: the first failing insert is logged under "autoWrites/record" and the rest
// of the list is not written.
void recordAutoWrites(SqlConnection& connection, const QList<AutoWrite>& writes);
// Writes `write` unless the same writer already recorded the same reason for the same row
// (a missing row reference counts as an empty one). Never throws.
void recordAutoWriteOnce(SqlConnection& connection, const AutoWrite& write);
QList<AutoWriterSummary> readAutoWriteSummary(SqlConnection& connection);
int markMoneyAutoWritesSeen(SqlConnection& connection);
QList<AutoWriteRow> readAutoWrites(SqlConnection& connection, const QString& writer);

// ---- on the store's handle -------------------------------------------------------------

QCoro::Task<> ensureAutoWritesTable(AppDatabase& db);
QCoro::Task<int> pruneAutoWrites(AppDatabase& db);
QCoro::Task<> recordAutoWrite(AppDatabase& db, QString kind, QString reason, QString tableName,
                              QString writer, AutoWriteDetails details = {});
QCoro::Task<> recordAutoWrites(AppDatabase& db, QList<AutoWrite> writes);
QCoro::Task<> recordAutoWriteOnce(AppDatabase& db, AutoWrite write);
// Money groups first, then the most recently active. Failures reach the caller.
QCoro::Task<QList<AutoWriterSummary>> readAutoWriteSummary(AppDatabase& db);
QCoro::Task<int> markMoneyAutoWritesSeen(AppDatabase& db);
// The writer's 50 newest rows. Failures reach the caller.
QCoro::Task<QList<AutoWriteRow>> readAutoWrites(AppDatabase& db, QString writer);

// ---- the opening -----------------------------------------------------------------------

// `options` with the audit's two hooks bound to `connection` (the writer's, during the
// opening). Hooks already set are kept.
open_time::OpenTimeOptions withAutoWriteHooks(SqlConnection& connection,
                                              open_time::OpenTimeOptions options = {});

// The schema hooks of a store handle whose opening records its corrections into the
// audit: the shared-queries repairs with `answers`, and the audit bound to whichever
// connection the opening runs on.
SchemaHooks auditedStoreSchemaHooks(OwnerAnswerLookup answers = {},
                                    open_time::OpenTimeOptions options = {});

} // namespace varnek
