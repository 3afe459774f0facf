#pragma once

#include <QString>

namespace varnek {

class SqlConnection;

// Statements that schema creation, the upgrades and the open-time pass share. They run on
// the writer's connection inside those hooks.
namespace shared_indexes {

// Runs one statement; a failure is printed ("migration stmtSafe skipped: ...") and swallowed.
void stmtSafe(SqlConnection& connection, const QString& sql);

// The 37 plain secondary indexes of the main tables, in order, unguarded: the first
// failing statement ends the call with its error and the later ones do not run.
void createIndexes(SqlConnection& connection);
// The same statements, each under its own guard (for older files missing some tables).
void createIndexesGuarded(SqlConnection& connection);

// The two partial indexes; a failure is printed and swallowed.
void createBatchLedgerIndex(SqlConnection& connection);
void createWalletOrderUuidIndex(SqlConnection& connection);

// The indexes the shared lookups and heals rely on (a product's ledger in one warehouse, a
// customer's phone, a product's extra barcodes, a stamp code, a day's task completions).
// Made at every opening, so a file whose once-per-version pass already ran gets them too;
// a table the file does not have is passed over, and a failure is printed and swallowed.
void createLookupIndexes(SqlConnection& connection);

} // namespace shared_indexes
} // namespace varnek
