#pragma once

// Every declared table seen through its generated row record and value set, so that a test
// can walk the registry at run time and still go through each table's own generated code.
// The list is generated beside the tables (tools/tablegen.py --records).

#include <QVariant>

#include <optional>
#include <vector>

#include "core/database/table_ops.h"
#include "core/database/table_schema.h"

namespace varnek::testing {

// What an insert that leaves the column out stores in it, as declared.
struct DeclaredDefault
{
    enum class Kind {
        None,        // nothing: NULL, or a value the insert must give
        Value,       // a constant, in the column's kind
        CurrentTime, // the time of the insert, in Unix seconds
        Expression,  // other SQL, whose value the declaration does not tell
    };
    Kind kind = Kind::None;
    QVariant value;
};

// A row read back through the generated record: one value per column, invalid for NULL.
using ColumnRow = std::vector<QVariant>;

struct RoundTrip
{
    ColumnRow written;
    ColumnRow read;
    // The records themselves compare equal (operator== over every field).
    bool recordsEqual = false;
};

struct DeclaredRecord
{
    const TableSchema* schema = nullptr;
    // One per column, in column order.
    std::vector<DeclaredDefault> defaults;
    // Inserts through the generated `...Companion::insert(...)` with one value per required
    // column, in column order; returns the row id.
    qint64 (*insertRequired)(SqlConnection&, const std::vector<QVariant>& required) = nullptr;
    // The stored row with this row id, read through the generated record.
    ColumnRow (*readRow)(SqlConnection&, qint64 rowid) = nullptr;
    // Builds the record from one value per column, inserts it through its value set and
    // reads it back.
    RoundTrip (*roundTrip)(SqlConnection&, const ColumnRow& values) = nullptr;
};

const std::vector<DeclaredRecord>& declaredRecords();
// The record of a declared table, or nullptr when the list lacks it.
const DeclaredRecord* declaredRecord(const TableSchema& schema);

// A value of a generated field's type from its bound form.
template <class T>
T valueAs(const QVariant& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value.toLongLong() != 0;
    else if constexpr (std::is_same_v<T, qint64>)
        return value.toLongLong();
    else if constexpr (std::is_same_v<T, double>)
        return value.toDouble();
    else if constexpr (std::is_same_v<T, QString>)
        return value.toString();
    else
        return value.toByteArray();
}

template <class Row>
ColumnRow columnRowOf(const Row& row)
{
    ColumnRow values(Row::schema().columns.size());
    for (const ColumnValue& value : row.toColumns())
        values[std::size_t(value.column)] = value.value;
    return values;
}

template <class Row>
std::optional<Row> selectByRowId(SqlConnection& connection, qint64 rowid)
{
    return selectFirst<Row>(connection,
                            QStringLiteral("SELECT * FROM \"%1\" WHERE rowid = ?")
                                .arg(QLatin1String(Row::schema().sqlName)),
                            {rowid});
}

template <class Row>
ColumnRow readRowOf(SqlConnection& connection, qint64 rowid)
{
    const std::optional<Row> row = selectByRowId<Row>(connection, rowid);
    return row ? columnRowOf(*row) : ColumnRow{};
}

template <class Row>
RoundTrip roundTripOf(SqlConnection& connection, const ColumnRow& values)
{
    // The generated reader builds the record from a result row as it would from a query.
    SqlRows given;
    for (const ColumnSchema& column : Row::schema().columns)
        given.columns.append(QString::fromLatin1(column.sqlName));
    given.rows.push_back(QVariantList(values.begin(), values.end()));
    const SqlRowView view(given, 0);
    const Row row = Row::read(view, ColumnIndexes(Row::schema(), view));

    RoundTrip trip;
    trip.written = columnRowOf(row);
    const std::optional<Row> back = selectByRowId<Row>(connection,
                                                       insertRow(connection, row.toCompanion()));
    if (back) {
        trip.read = columnRowOf(*back);
        trip.recordsEqual = *back == row;
    }
    return trip;
}

template <class Row>
DeclaredRecord recordOf(std::vector<DeclaredDefault> defaults,
                        qint64 (*insertRequired)(SqlConnection&, const std::vector<QVariant>&))
{
    return {&Row::schema(), std::move(defaults), insertRequired, &readRowOf<Row>,
            &roundTripOf<Row>};
}

} // namespace varnek::testing
