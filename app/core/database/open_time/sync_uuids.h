#pragma once

// The identity of synced rows in the local file: stamping and touch triggers, the merge of
// master-table rows that share a sync UUID, the adoption of products without one, and the
// unique indexes that keep new duplicates out.

#include <QString>

#include "core/database/open_time/auto_write_hooks.h"
#include "core/database/sql_connection.h"

namespace varnek::open_time {

// Creates the stamping triggers (and the touch triggers of the master tables) where the
// table has the columns; drops a stale stamping trigger of a table without sync_uuid.
void ensureSyncUuidAutostampTriggers(SqlConnection& connection);

// Merges live master rows that share a sync UUID into the oldest, adopts null-UUID products
// into their single twin, then creates the unique sync UUID indexes.
void dedupeAndIndexSyncUuids(SqlConnection& connection, const RecordAutoWrite& record);

// Folds `loserId` of a master table into `keeperId`: every reference is repointed, stock
// balances are merged, the loser's tombstone is queued unless it shares the keeper's UUID,
// and the loser is soft-deleted (a shared UUID is set apart on it, so the unique index can
// hold). Throws on failure; the caller guards it.
void repointAndTombstone(SqlConnection& connection, const QString& table, qint64 keeperId,
                         qint64 loserId, const RecordAutoWrite& record);

// Folds live lots that share a sync UUID into the oldest: movements and sale lines move to
// it, it takes the copy's quantity only when the copy was written more recently, and the
// copy is soft-deleted with its quantity kept and its UUID set apart. Nothing is deleted.
void mergeDuplicateLots(SqlConnection& connection, const RecordAutoWrite& record);

// Moves the warehouse balances (or lot quantities) of `loserId` onto `keeperId` without
// doubling stock. Never throws.
void mergeBalancesForDedupe(SqlConnection& connection, const QString& table, qint64 keeperId,
                            qint64 loserId, const RecordAutoWrite& record);

} // namespace varnek::open_time
