#include "core/database/open_time/sync_uuids.h"

namespace varnek::open_time {

// Filled in with the sync identity repairs; until then the open-time pass skips them.
void ensureSyncUuidAutostampTriggers(SqlConnection&) {}
void dedupeAndIndexSyncUuids(SqlConnection&, const RecordAutoWrite&) {}
void repointAndTombstone(SqlConnection&, const QString&, qint64, qint64, const RecordAutoWrite&) {}
void mergeBalancesForDedupe(SqlConnection&, const QString&, qint64, qint64, const RecordAutoWrite&) {}

} // namespace varnek::open_time
