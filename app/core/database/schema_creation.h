#pragma once

#include "core/database/app_database.h"
#include "core/database/open_time/open_time_sequence.h"

namespace varnek {

class SqlConnection;

// Lays the whole declared schema down on a new, empty store file: every declared table in
// registry order, the single rows the app expects (business settings, sync state,
// merchant thresholds, loyalty settings), the currency catalogue and the standard indexes.
// The handle runs it inside one transaction, so a crash or a failure part-way leaves an
// empty file that the next opening creates again. Run again over a file it already laid
// down, it adds nothing.
void createStoreSchema(SqlConnection& connection);

// The schema hooks of a store database handle: creation, upgrade, and on every opening the
// open-time sequence with the repairs handed in `options`.
SchemaHooks storeSchemaHooks(open_time::OpenTimeOptions options = {});

} // namespace varnek
