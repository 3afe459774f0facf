#pragma once

#include <QString>

#include <exception>
#include <vector>

#include "core/database/table_schema.h"

namespace varnek {

// The declared tables of the store database, in their fixed order.
const std::vector<const TableSchema*>& declaredTables();
// The declared table with this SQL name, or nullptr.
const TableSchema* declaredTable(const QString& sqlName);

// True when the error reports a missing table that is not a declared one: a table made by
// raw SQL on first use (the error log's, the sync inbox) that this file does not have yet.
// A missing declared table is a damaged file and gives false, so the error is not hidden.
bool isAbsentLazyTable(const QString& errorText);
bool isAbsentLazyTable(const std::exception& error);

} // namespace varnek
