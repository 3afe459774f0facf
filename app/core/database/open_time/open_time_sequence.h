#pragma once

// What every opening of a store file runs once the file was created or upgraded: the
// refusal of a file from a newer app, the writer's per-open settings, and once per schema
// version the ensure-and-heal pass that makes any file (new, upgraded from any version, or
// left incomplete by a failed upgrade step) hold everything the current code expects and
// repairs what earlier versions left behind.

#include <functional>
#include <optional>

#include "core/database/open_time/auto_write_hooks.h"

namespace varnek {

class SqlConnection;

namespace open_time {

// The app_settings row that says the pass ran to its end for a schema version.
inline constexpr const char* kSchemaEnsuredMarker = "__schema_ensured_v";

// The repairs that belong to other parts of the app, handed in so the pass can run (and be
// tested) without them. An empty hook is skipped.
struct OpenTimeOptions
{
    // The automatic-writes audit: the table it needs before a repair records, and the
    // recording itself.
    EnsureAutoWritesTable ensureAutoWritesTable;
    RecordAutoWrite recordAutoWrite;

    // Runs after the spurious default warehouse heal, under the same guard: a file must
    // keep exactly one live main warehouse.
    std::function<void(SqlConnection&)> ensureMainWarehouseRule;
    // Merges live products that share a barcode.
    std::function<void(SqlConnection&)> dedupeProductsByBarcode;
    // Merges live customers that share a phone number.
    std::function<void(SqlConnection&)> dedupeCustomersByPhone;
    // Merges the duplicate walk-in customers.
    std::function<void(SqlConnection&)> dedupeAnonymousCustomers;
};

// The open hook. `storedVersion` is the version the file had before this opening (empty for
// a file just created); `currentVersion` the one this build writes. Throws only
// SchemaDowngradeRefused, before anything touches the file; every other failure is printed
// or swallowed and the sequence goes on.
void runOpenTimeSequence(SqlConnection& connection, std::optional<int> storedVersion,
                         int currentVersion, const OpenTimeOptions& options = {});

// The ensure-and-heal pass alone (no per-open settings, no skip test). `storedVersion` is
// the version the file had before this opening (empty for a new file): repairs an upgrade
// from an older version could not make run here once the file holds what they need. Writes
// the marker, and keeps the steps that failed for the next openings. Returns true when no
// step failed.
bool runEnsureAndHealPass(SqlConnection& connection, int currentVersion,
                          const OpenTimeOptions& options = {},
                          std::optional<int> storedVersion = std::nullopt);

// Runs again, alone, the steps a former pass at this version left failed, and keeps those
// that fail again. Returns true when none is left.
bool retryFailedPassSteps(SqlConnection& connection, int currentVersion,
                          const OpenTimeOptions& options = {});

} // namespace open_time
} // namespace varnek
