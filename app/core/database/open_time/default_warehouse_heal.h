#pragma once

// A device that found no live main warehouse seeded one, code "SHOP" with the fixed sync
// UUID "wh-main-default". When the shop's real main warehouse arrives later, the file
// holds two; this retires the seeded one while nothing refers to it.

#include "core/database/open_time/auto_write_hooks.h"

namespace varnek {

class SqlConnection;

namespace open_time {

// Soft-deletes the empty default warehouse beside another live main warehouse and records
// the correction once. No guard of its own: a failure goes to the caller. Returns the
// number of warehouses retired, so the caller can tell the watchers of "warehouses".
int healSpuriousDefaultWarehouse(SqlConnection& connection, const RecordAutoWrite& recordAutoWrite);

} // namespace open_time
} // namespace varnek
