#pragma once

// What the table layer knows of every declared table: its columns with their kinds,
// defaults and constraints, and the operations that are the same for every table (CREATE
// TABLE text, the integrity check, reading stored values by kind, text and JSON forms).
// Each table's row record and value set are generated from its declaration in
// app/core/database/schema/ and call into this.

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/database/sql_connection.h"
#include "core/database/value.h"

namespace varnek {

enum class ColumnKind { Integer, Real, Text, Boolean, DateTime, Blob };
enum class ClientDefault { None, UuidV4 };

struct ColumnSchema
{
    const char* sqlName;
    const char* fieldName;
    ColumnKind kind;
    bool nullable = false;
    // SQL text of the default as written after DEFAULT ("0", "'MA'", "(CAST(...))"), or null.
    const char* sqlDefault = nullptr;
    // Written after the default ("UNIQUE", "REFERENCES kitchen_stations (id)", the boolean CHECK).
    const char* constraint = nullptr;
    // Replaces nullability, default and constraint ("NULL REFERENCES suppliers(id)").
    const char* customConstraint = nullptr;
    bool autoIncrement = false;
    int minLength = -1;
    int maxLength = -1;
    ClientDefault clientDefault = ClientDefault::None;
    // Hashes and salts: never in text forms, JSON or error messages.
    bool secret = false;

    // Must be given on insert: NOT NULL, no default of any kind, not the auto-increment key.
    bool isRequired() const;
    QString definitionSql() const;
};

struct TableSchema
{
    const char* sqlName;
    const char* rowName;
    const char* companionName;
    const char* accessor;
    std::vector<ColumnSchema> columns;
    // Indexes into `columns`.
    std::vector<int> primaryKey;
    // A table whose key is not one integer column: its value set has a trailing `rowid`.
    bool hasRowId = false;

    QString name() const { return QString::fromLatin1(sqlName); }
    int indexOf(const QString& sqlColumn) const;
    QString createTableSql() const;
    QString addColumnSql(int column) const;
};

// A column's value as written: the column's index in its schema (kRowIdColumn for the
// row id) and the bound value (an invalid QVariant for NULL).
inline constexpr int kRowIdColumn = -1;
struct ColumnValue
{
    int column;
    QVariant value;
};
using ColumnValues = std::vector<ColumnValue>;

// A value set or row record that failed the integrity check; nothing was written.
class InvalidDataError : public std::runtime_error
{
public:
    explicit InvalidDataError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

struct IntegrityFailure
{
    QString field;
    QString message;
};

// The failures of `values` against `schema`, in column order; empty when valid.
std::vector<IntegrityFailure> verifyIntegrity(const TableSchema& schema, const ColumnValues& values,
                                              bool inserting);
// Throws InvalidDataError with the standard message when verification fails. `describe`
// gives the entry's text form, only computed on failure.
void ensureIntegrity(const TableSchema& schema, const ColumnValues& values, bool inserting,
                     const std::function<QString()>& describe);

// Ordered JSON fields (QJsonObject would sort the keys).
using JsonFields = QList<QPair<QString, QJsonValue>>;
QByteArray jsonText(const JsonFields& fields);
QJsonObject jsonObject(const JsonFields& fields);

// Where each column of a table stands in a result, resolved once per result.
class ColumnIndexes
{
public:
    ColumnIndexes() = default;
    // Looks every column up under "prefix.column" when a prefix is given, else under its name.
    template <class Source>
    ColumnIndexes(const TableSchema& schema, const Source& source, const QString& prefix = {});

    int at(int column) const { return m_indexes[std::size_t(column)]; }
    const TableSchema& schema() const { return *m_schema; }

private:
    const TableSchema* m_schema = nullptr;
    std::vector<int> m_indexes;
};

// One row of an SqlRows result, read like a cursor.
class SqlRowView
{
public:
    SqlRowView(const SqlRows& rows, std::size_t row) : m_rows(&rows), m_row(row) {}
    int columnCount() const { return int(m_rows->columns.size()); }
    QString columnName(int index) const { return m_rows->columns.at(index); }
    SqlCursor::Type type(int index) const;
    qint64 int64(int index) const;
    double real(int index) const;
    QString text(int index) const;
    QByteArray blob(int index) const;

private:
    const QVariant& at(int index) const { return m_rows->rows[m_row].at(index); }
    const SqlRows* m_rows;
    std::size_t m_row;
};

// Reading a stored value by kind, with the conversions of the table conventions: a real
// in an integer column is truncated, digits in text are parsed, any non-zero is true.
// A NULL or missing NOT NULL column, text that is not a number, or a real that no integer
// holds (NaN, beyond the 64-bit range) throws SqlError naming the column.
namespace column_read {

[[noreturn]] void failNull(const ColumnIndexes& indexes, int column);
[[noreturn]] void failNotNumber(const ColumnIndexes& indexes, int column);
// The real truncated toward zero; throws for NaN or a value past the 64-bit range, where
// the plain conversion is undefined.
qint64 integerOfReal(double value, const ColumnIndexes& indexes, int column);
// Any non-zero real is true, 0.5 as much as 1; NaN is neither and throws.
bool booleanOfReal(double value, const ColumnIndexes& indexes, int column);

template <class Source>
bool isNull(const Source& source, const ColumnIndexes& indexes, int column)
{
    const int index = indexes.at(column);
    return index < 0 || source.type(index) == SqlCursor::Type::Null;
}

template <class Source>
qint64 integerAt(const Source& source, const ColumnIndexes& indexes, int column)
{
    const int index = indexes.at(column);
    switch (source.type(index)) {
    case SqlCursor::Type::Integer: return source.int64(index);
    case SqlCursor::Type::Real: return integerOfReal(source.real(index), indexes, column);
    case SqlCursor::Type::Null: failNull(indexes, column);
    default: {
        bool ok = false;
        const qint64 value = source.text(index).trimmed().toLongLong(&ok);
        if (!ok)
            failNotNumber(indexes, column);
        return value;
    }
    }
}

template <class Source>
double realAt(const Source& source, const ColumnIndexes& indexes, int column)
{
    const int index = indexes.at(column);
    switch (source.type(index)) {
    case SqlCursor::Type::Integer: return double(source.int64(index));
    case SqlCursor::Type::Real: return source.real(index);
    case SqlCursor::Type::Null: failNull(indexes, column);
    default: {
        bool ok = false;
        const double value = source.text(index).trimmed().toDouble(&ok);
        if (!ok)
            failNotNumber(indexes, column);
        return value;
    }
    }
}

template <class Source>
QString textAt(const Source& source, const ColumnIndexes& indexes, int column)
{
    const int index = indexes.at(column);
    switch (source.type(index)) {
    case SqlCursor::Type::Text: return source.text(index);
    case SqlCursor::Type::Integer: return QString::number(source.int64(index));
    case SqlCursor::Type::Real: return QString::number(source.real(index), 'g', 17);
    case SqlCursor::Type::Blob: return QString::fromUtf8(source.blob(index));
    case SqlCursor::Type::Null: failNull(indexes, column);
    }
    failNull(indexes, column);
}

template <class Source>
QByteArray blobAt(const Source& source, const ColumnIndexes& indexes, int column)
{
    const int index = indexes.at(column);
    switch (source.type(index)) {
    case SqlCursor::Type::Blob: return source.blob(index);
    case SqlCursor::Type::Null: failNull(indexes, column);
    default: return source.text(index).toUtf8();
    }
}

template <class T, class Source>
T readAt(const Source& source, const ColumnIndexes& indexes, int column)
{
    if (indexes.at(column) < 0)
        failNull(indexes, column);
    if constexpr (std::is_same_v<T, bool>) {
        const int index = indexes.at(column);
        if (source.type(index) == SqlCursor::Type::Real)
            return booleanOfReal(source.real(index), indexes, column);
        return integerAt(source, indexes, column) != 0;
    } else if constexpr (std::is_same_v<T, qint64>)
        return integerAt(source, indexes, column);
    else if constexpr (std::is_same_v<T, double>)
        return realAt(source, indexes, column);
    else if constexpr (std::is_same_v<T, QString>)
        return textAt(source, indexes, column);
    else
        return blobAt(source, indexes, column);
}

template <class T, class Source>
std::optional<T> readOptionalAt(const Source& source, const ColumnIndexes& indexes, int column)
{
    if (isNull(source, indexes, column))
        return std::nullopt;
    return readAt<T>(source, indexes, column);
}

} // namespace column_read

// Text and JSON forms of field values, shared by the generated records.
namespace field_form {

QString text(qint64 value);
QString text(double value);
QString text(bool value);
QString text(const QString& value);
QString text(const QByteArray& value);
QString dateTimeText(qint64 secondsSinceEpoch);
template <class T>
QString text(const std::optional<T>& value)
{
    return value ? text(*value) : QStringLiteral("null");
}
inline QString dateTimeText(const std::optional<qint64>& value)
{
    return value ? dateTimeText(*value) : QStringLiteral("null");
}
// A value set's slot: "Value(...)" when present, "Value.absent()" otherwise.
template <class T, class Format>
QString slot(const Value<T>& value, Format format)
{
    return value.present() ? QStringLiteral("Value(") + format(value.value()) + QLatin1Char(')')
                           : QStringLiteral("Value.absent()");
}
inline const QString& hiddenText()
{
    static const QString hidden = QStringLiteral("<hidden>");
    return hidden;
}

QJsonValue json(qint64 value);
QJsonValue json(double value);
QJsonValue json(bool value);
QJsonValue json(const QString& value);
QJsonValue json(const QByteArray& value);
QJsonValue dateTimeJson(qint64 secondsSinceEpoch);
template <class T>
QJsonValue json(const std::optional<T>& value)
{
    return value ? json(*value) : QJsonValue(QJsonValue::Null);
}
inline QJsonValue dateTimeJson(const std::optional<qint64>& value)
{
    return value ? dateTimeJson(*value) : QJsonValue(QJsonValue::Null);
}

// Bound values for writing.
inline QVariant bound(qint64 value) { return QVariant(value); }
inline QVariant bound(double value) { return QVariant(value); }
inline QVariant bound(bool value) { return QVariant(qint64(value ? 1 : 0)); }
inline QVariant bound(const QString& value) { return QVariant(value); }
inline QVariant bound(const QByteArray& value) { return QVariant(value); }
template <class T>
QVariant bound(const std::optional<T>& value)
{
    return value ? bound(*value) : QVariant();
}

} // namespace field_form

// Combines field hashes in order, for the generated qHash of row records.
size_t hashValue(size_t seed, qint64 value);
size_t hashValue(size_t seed, double value);
size_t hashValue(size_t seed, bool value);
size_t hashValue(size_t seed, const QString& value);
size_t hashValue(size_t seed, const QByteArray& value);
template <class T>
size_t hashValue(size_t seed, const std::optional<T>& value)
{
    return value ? hashValue(seed ^ 0x9e3779b9u, *value) : hashValue(seed, qint64(0x5bd1e995));
}

namespace detail {
inline bool columnNamed(const SqlCursor& source, int index, const char* name)
{
    return std::strcmp(source.columnNameUtf8(index), name) == 0;
}
inline bool columnNamed(const SqlRowView& source, int index, const char* name)
{
    return source.columnName(index) == QLatin1String(name);
}
} // namespace detail

template <class Source>
ColumnIndexes::ColumnIndexes(const TableSchema& schema, const Source& source, const QString& prefix)
    : m_schema(&schema)
{
    const std::size_t columns = schema.columns.size();
    m_indexes.assign(columns, -1);
    const int count = source.columnCount();
    // "SELECT *" of a table made from its declaration lists the columns in order: take
    // them by position without building names.
    if (prefix.isEmpty() && std::size_t(count) >= columns) {
        std::size_t matched = 0;
        while (matched < columns
               && detail::columnNamed(source, int(matched), schema.columns[matched].sqlName))
            ++matched;
        if (matched == columns) {
            for (std::size_t c = 0; c < columns; ++c)
                m_indexes[c] = int(c);
            return;
        }
    }
    QHash<QString, int> byName;
    byName.reserve(count);
    for (int i = 0; i < count; ++i)
        byName.insert(source.columnName(i), i);
    for (std::size_t c = 0; c < columns; ++c) {
        const QString name = QString::fromLatin1(schema.columns[c].sqlName);
        m_indexes[c] = byName.value(prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name, -1);
    }
}

} // namespace varnek
