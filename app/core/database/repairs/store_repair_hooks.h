#pragma once

// The repairs that the opening of a store file runs but that belong to the shared queries:
// the main-warehouse rule and the three twin merges. The app shell hands in the audit and
// the owner's answers when it makes the store's handle.

#include "core/database/open_time/open_time_sequence.h"
#include "core/database/repairs/dedupe_repairs.h"

namespace varnek {

open_time::OpenTimeOptions storeRepairHooks(open_time::OpenTimeOptions options,
                                            OwnerAnswerLookup answers);

} // namespace varnek
