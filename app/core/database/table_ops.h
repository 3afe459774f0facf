#pragma once

// Writes and reads of declared tables through their value sets and row records, on one
// SqlConnection (inside a transaction or a writer job). Every write runs the integrity
// check first; a failure throws InvalidDataError and nothing reaches SQL. The error names
// the entry's type and the failing fields, never the entry's values: it ends up in the
// error log and in toasts.

#include <optional>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/sql_connection.h"
#include "core/database/table_schema.h"

namespace varnek {

namespace table_ops {

using Describe = std::function<QString()>;

qint64 insert(SqlConnection& connection, const TableSchema& schema, ColumnValues values,
              const Describe& describe);
int update(SqlConnection& connection, const TableSchema& schema, const ColumnValues& values,
           const Describe& describe, const QString& where, const SqlArgs& whereArgs);
bool replace(SqlConnection& connection, const TableSchema& schema, const ColumnValues& values,
             const Describe& describe);
qint64 insertOrUpdate(SqlConnection& connection, const TableSchema& schema, ColumnValues values,
                      const Describe& describe);

} // namespace table_ops

// Inserts the entry; absent columns take their defaults. Returns the new row id.
template <class Entry>
QString describeEntry()
{
    return QString::fromLatin1(Entry::typeName);
}

template <class Entry>
qint64 insertRow(SqlConnection& connection, const Entry& entry)
{
    return table_ops::insert(connection, Entry::schema(), entry.toColumns(), &describeEntry<Entry>);
}

// Writes the entry's present columns into the rows that `where` selects ("id = ?"); absent
// columns keep their stored values. Returns the number of rows changed (0 when nothing is
// present).
template <class Entry>
int updateRows(SqlConnection& connection, const Entry& entry, const QString& where,
               const SqlArgs& whereArgs)
{
    return table_ops::update(connection, Entry::schema(), entry.toColumns(), &describeEntry<Entry>,
                             where, whereArgs);
}

// Writes the entry over the stored row with the same key. Every column the entry leaves
// absent keeps its stored value (a product's creation time, a category's colour), so a
// replacement never loses what the caller did not give. True when a row changed.
template <class Entry>
bool replaceRow(SqlConnection& connection, const Entry& entry)
{
    return table_ops::replace(connection, Entry::schema(), entry.toColumns(),
                              &describeEntry<Entry>);
}

// Inserts the entry, or on a key conflict writes its present columns into the stored row.
template <class Entry>
qint64 insertOrUpdateRow(SqlConnection& connection, const Entry& entry)
{
    return table_ops::insertOrUpdate(connection, Entry::schema(), entry.toColumns(),
                                     &describeEntry<Entry>);
}

// The same writes inside a transaction, which also wake the table's watches once the
// outermost transaction commits.
template <class Entry>
qint64 insertRow(Transaction& transaction, const Entry& entry)
{
    const qint64 id = insertRow(transaction.connection(), entry);
    transaction.markChanged({Entry::schema().name()});
    return id;
}

template <class Entry>
int updateRows(Transaction& transaction, const Entry& entry, const QString& where,
               const SqlArgs& whereArgs)
{
    const int changed = updateRows(transaction.connection(), entry, where, whereArgs);
    if (changed > 0)
        transaction.markChanged({Entry::schema().name()});
    return changed;
}

template <class Entry>
bool replaceRow(Transaction& transaction, const Entry& entry)
{
    const bool changed = replaceRow(transaction.connection(), entry);
    if (changed)
        transaction.markChanged({Entry::schema().name()});
    return changed;
}

template <class Entry>
qint64 insertOrUpdateRow(Transaction& transaction, const Entry& entry)
{
    const qint64 id = insertOrUpdateRow(transaction.connection(), entry);
    transaction.markChanged({Entry::schema().name()});
    return id;
}

// Reads every result row of `sql` as a Row record; with a prefix the columns are looked up
// as "prefix.column" (joins).
template <class Row>
std::vector<Row> selectRows(SqlConnection& connection, const QString& sql, const SqlArgs& args = {},
                            const QString& prefix = {})
{
    std::vector<Row> rows;
    std::optional<ColumnIndexes> indexes;
    connection.query(sql, args, [&](const SqlCursor& cursor) {
        if (!indexes)
            indexes.emplace(Row::schema(), cursor, prefix);
        rows.push_back(Row::read(cursor, *indexes));
    });
    return rows;
}

template <class Row>
std::optional<Row> selectFirst(SqlConnection& connection, const QString& sql,
                               const SqlArgs& args = {}, const QString& prefix = {})
{
    std::optional<Row> first;
    connection.query(sql, args, [&](const SqlCursor& cursor) {
        if (!first)
            first = Row::read(cursor, ColumnIndexes(Row::schema(), cursor, prefix));
    });
    return first;
}

// Rows of an already read result.
template <class Row>
std::vector<Row> rowsOf(const SqlRows& result, const QString& prefix = {})
{
    std::vector<Row> rows;
    rows.reserve(result.size());
    if (result.isEmpty())
        return rows;
    const ColumnIndexes indexes(Row::schema(), SqlRowView(result, 0), prefix);
    for (std::size_t i = 0; i < result.size(); ++i)
        rows.push_back(Row::read(SqlRowView(result, i), indexes));
    return rows;
}

} // namespace varnek
