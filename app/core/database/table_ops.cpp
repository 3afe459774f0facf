#include "core/database/table_ops.h"

#include <QUuid>

namespace varnek::table_ops {
namespace {

QString quoted(const char* identifier)
{
    return QLatin1Char('"') + QString::fromLatin1(identifier) + QLatin1Char('"');
}

QString columnName(const TableSchema& schema, int column)
{
    return column == kRowIdColumn ? QStringLiteral("rowid")
                                  : quoted(schema.columns[std::size_t(column)].sqlName);
}

void addClientDefaults(const TableSchema& schema, ColumnValues& values)
{
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
        if (schema.columns[i].clientDefault != ClientDefault::UuidV4)
            continue;
        const bool given = std::any_of(values.begin(), values.end(),
                                       [i](const ColumnValue& v) { return v.column == int(i); });
        if (!given)
            values.push_back({int(i), QUuid::createUuid().toString(QUuid::WithoutBraces)});
    }
}

QString buildInsertSql(const TableSchema& schema, const ColumnValues& values)
{
    if (values.empty())
        return QStringLiteral("INSERT INTO ") + quoted(schema.sqlName)
               + QStringLiteral(" DEFAULT VALUES");
    QStringList names;
    QStringList marks;
    for (const ColumnValue& value : values) {
        names.append(columnName(schema, value.column));
        marks.append(QStringLiteral("?"));
    }
    return QStringLiteral("INSERT INTO ") + quoted(schema.sqlName) + QStringLiteral(" (")
           + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
           + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Bulk inserts repeat the same set of columns: their text is built once per table and
// column set, per worker thread.
QString insertSql(const TableSchema& schema, const ColumnValues& values, SqlArgs& args)
{
    QByteArray key(reinterpret_cast<const char*>(&schema), sizeof(&schema));
    args.reserve(qsizetype(values.size()));
    for (const ColumnValue& value : values) {
        key.append(char(value.column + 1));
        args.append(value.value);
    }
    thread_local QHash<QByteArray, QString> cache;
    auto it = cache.constFind(key);
    if (it == cache.cend()) {
        if (cache.size() > 1024)
            cache.clear();
        it = cache.insert(key, buildInsertSql(schema, values));
    }
    return *it;
}

bool isKey(const TableSchema& schema, int column)
{
    return std::find(schema.primaryKey.begin(), schema.primaryKey.end(), column)
           != schema.primaryKey.end();
}

} // namespace

qint64 insert(SqlConnection& connection, const TableSchema& schema, ColumnValues values,
              const Describe& describe)
{
    ensureIntegrity(schema, values, true, describe);
    addClientDefaults(schema, values);
    SqlArgs args;
    const QString sql = insertSql(schema, values, args);
    connection.execute(sql, args);
    return connection.lastInsertRowId();
}

int update(SqlConnection& connection, const TableSchema& schema, const ColumnValues& values,
           const Describe& describe, const QString& where, const SqlArgs& whereArgs)
{
    ensureIntegrity(schema, values, false, describe);
    if (values.empty())
        return 0;
    QStringList assignments;
    SqlArgs args;
    for (const ColumnValue& value : values) {
        assignments.append(columnName(schema, value.column) + QStringLiteral(" = ?"));
        args.append(value.value);
    }
    args.append(whereArgs);
    return connection.execute(QStringLiteral("UPDATE ") + quoted(schema.sqlName)
                                  + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", "))
                                  + QStringLiteral(" WHERE ") + where,
                              args);
}

bool replace(SqlConnection& connection, const TableSchema& schema, const ColumnValues& values,
             const Describe& describe)
{
    ensureIntegrity(schema, values, true, describe);
    QStringList assignments;
    SqlArgs args;
    for (const ColumnValue& value : values) {
        if (value.column == kRowIdColumn || isKey(schema, value.column))
            continue;
        assignments.append(columnName(schema, value.column) + QStringLiteral(" = ?"));
        args.append(value.value);
    }
    QStringList conditions;
    for (int key : schema.primaryKey) {
        const auto given = std::find_if(values.begin(), values.end(),
                                        [key](const ColumnValue& v) { return v.column == key; });
        if (given == values.end()) {
            throw InvalidDataError(
                QStringLiteral("Sorry, ") + describe()
                + QStringLiteral(" cannot replace a row without its key ")
                + QString::fromLatin1(schema.columns[std::size_t(key)].fieldName));
        }
        conditions.append(columnName(schema, key) + QStringLiteral(" = ?"));
        args.append(given->value);
    }
    if (assignments.isEmpty()) // nothing but the key: the row stays as it is
        return false;
    return connection.execute(QStringLiteral("UPDATE ") + quoted(schema.sqlName)
                                  + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", "))
                                  + QStringLiteral(" WHERE ")
                                  + conditions.join(QStringLiteral(" AND ")),
                              args)
           > 0;
}

qint64 insertOrUpdate(SqlConnection& connection, const TableSchema& schema, ColumnValues values,
                      const Describe& describe)
{
    ensureIntegrity(schema, values, true, describe);
    addClientDefaults(schema, values);
    SqlArgs args;
    QString sql = insertSql(schema, values, args);
    QStringList keys;
    for (int key : schema.primaryKey)
        keys.append(columnName(schema, key));
    QStringList assignments;
    for (const ColumnValue& value : values) {
        if (value.column == kRowIdColumn || isKey(schema, value.column))
            continue;
        const QString name = columnName(schema, value.column);
        assignments.append(name + QStringLiteral(" = excluded.") + name);
    }
    if (values.empty() || keys.isEmpty()) {
        connection.execute(sql, args);
        return connection.lastInsertRowId();
    }
    // An update on conflict leaves the connection's last inserted id where an earlier insert
    // put it, possibly in another table: the row says its own id.
    sql += QStringLiteral(" ON CONFLICT (") + keys.join(QStringLiteral(", "))
           + QStringLiteral(") DO ")
           + (assignments.isEmpty()
                  ? QStringLiteral("NOTHING")
                  : QStringLiteral("UPDATE SET ") + assignments.join(QStringLiteral(", ")))
           + QStringLiteral(" RETURNING rowid");
    const QVariant id = connection.scalar(sql, args);
    if (id.isValid())
        return id.toLongLong();
    // Nothing but the key was given and the row was there: nothing changed, so nothing came
    // back; look the row up by its key.
    QStringList conditions;
    SqlArgs keyArgs;
    for (int key : schema.primaryKey) {
        const auto given = std::find_if(values.begin(), values.end(),
                                        [key](const ColumnValue& v) { return v.column == key; });
        if (given == values.end())
            return connection.lastInsertRowId();
        conditions.append(columnName(schema, key) + QStringLiteral(" = ?"));
        keyArgs.append(given->value);
    }
    return connection
        .scalar(QStringLiteral("SELECT rowid FROM ") + quoted(schema.sqlName)
                    + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")),
                keyArgs)
        .toLongLong();
}

} // namespace varnek::table_ops
