#pragma once

// The durable list of synced rows that vanished locally (a merge, a delete) and that the
// cloud must still learn about, even when the device was offline at that moment; and the
// other bookkeeping tables that the sync engine, the hosted relay and the sync doctor use
// by raw SQL. The sync engine drains the queue; nothing here ever removes an entry.

#include <QString>

#include "core/database/open_time/auto_write_hooks.h"

namespace varnek {

class SqlConnection;

namespace open_time {

// Creates the queue and the bookkeeping tables, after making sure the audit table exists.
// Every statement runs under its own guard: a failure is printed and the next one runs, so
// this never throws. On a file that has it all, it changes nothing and prints the three
// column additions that fail because their columns exist.
void ensureTombstoneQueue(SqlConnection& connection,
                          const EnsureAutoWritesTable& ensureAutoWritesTable);

// Queues the tombstone of row `id` of `table` when the row has a sync UUID. Queueing a row
// already queued keeps the first entry. Never throws: a missing table or row, a locked
// file or a missing queue leaves the caller's delete or merge to go on.
void queueTombstone(SqlConnection& connection, const QString& table, qint64 id);

} // namespace open_time
} // namespace varnek
