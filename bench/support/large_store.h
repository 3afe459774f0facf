#pragma once

// The large store every sale benchmark measures against: by default 20,000 products,
// 3 warehouses with a balance of each tracked product, 1,000,000 stock ledger rows whose
// deltas add up to those balances, and 100,000 completed sales with their lines. The
// schema is the one a new file gets, with the opening's own pass, so a benchmark measures
// the indexes the app really has.
//
// Seeding runs in one transaction through prepared multi-row inserts, with the seeded
// tables' indexes built after their rows, and takes about 19 s for the default sizes (Debug
// build, on a machine busy with other builds; 89 s when the indexes were filled row by row);
// the file is 240 MB.
// The same sizes always give the same rows (a fixed seed, our own draws rather than the
// standard distributions, whose results differ between libraries), so a built store is
// kept under the build folder and reused by later runs: its name carries the sizes, the
// schema version and a digest of the schema, so a change to either builds a new one.

#include <QString>

namespace varnek {

class SqlConnection;

namespace bench {

struct LargeStoreSizes
{
    int products = 20000;
    int warehouses = 3;
    int ledgerRows = 1000000;
    int orders = 100000;
};

// The path of a store file with these sizes, made in `folder` when no earlier run left
// one there. An empty folder means "large-stores" beside the benchmark program, that is
// inside the build folder.
QString largeStorePath(const LargeStoreSizes& sizes = {}, const QString& folder = {});

// The cache file's name for these sizes and this build's schema.
QString largeStoreFileName(const LargeStoreSizes& sizes);

// Creates the schema in an empty file and fills it; exposed for the seeding's own checks.
void seedLargeStore(SqlConnection& connection, const LargeStoreSizes& sizes);

} // namespace bench
} // namespace varnek
