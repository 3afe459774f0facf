#include "core/database/table_schema.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace varnek {
namespace {

QString quoted(const char* identifier)
{
    return QLatin1Char('"') + QString::fromLatin1(identifier) + QLatin1Char('"');
}

QString sqlType(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Real: return QStringLiteral("REAL");
    case ColumnKind::Text: return QStringLiteral("TEXT");
    case ColumnKind::Blob: return QStringLiteral("BLOB");
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
    case ColumnKind::DateTime: return QStringLiteral("INTEGER");
    }
    return QStringLiteral("INTEGER");
}

// JSON text of one value: QJsonDocument only writes whole objects and arrays.
QByteArray jsonValueText(const QJsonValue& value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

bool ColumnSchema::isRequired() const
{
    return !nullable && !sqlDefault && clientDefault == ClientDefault::None && !autoIncrement;
}

QString ColumnSchema::definitionSql() const
{
    QString sql = quoted(sqlName) + QLatin1Char(' ') + sqlType(kind);
    if (customConstraint)
        return sql + QLatin1Char(' ') + QString::fromLatin1(customConstraint);
    sql += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (sqlDefault)
        sql += QStringLiteral(" DEFAULT ") + QString::fromUtf8(sqlDefault);
    if (constraint)
        sql += QLatin1Char(' ') + QString::fromUtf8(constraint);
    return sql;
}

int TableSchema::indexOf(const QString& sqlColumn) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (sqlColumn == QLatin1String(columns[i].sqlName))
            return int(i);
    }
    return -1;
}

QString TableSchema::createTableSql() const
{
    QStringList definitions;
    bool autoIncrementKey = false;
    for (const ColumnSchema& column : columns) {
        definitions.append(column.definitionSql());
        autoIncrementKey = autoIncrementKey || column.autoIncrement;
    }
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(sqlName)
                  + QStringLiteral(" (") + definitions.join(QStringLiteral(", "));
    if (!primaryKey.empty() && !autoIncrementKey) {
        QStringList keys;
        for (int column : primaryKey)
            keys.append(quoted(columns[std::size_t(column)].sqlName));
        sql += QStringLiteral(", PRIMARY KEY (") + keys.join(QStringLiteral(", "))
               + QLatin1Char(')');
    }
    return sql + QStringLiteral(");");
}

QString TableSchema::addColumnSql(int column) const
{
    return QStringLiteral("ALTER TABLE ") + quoted(sqlName) + QStringLiteral(" ADD COLUMN ")
           + columns[std::size_t(column)].definitionSql() + QLatin1Char(';');
}

std::vector<IntegrityFailure> verifyIntegrity(const TableSchema& schema, const ColumnValues& values,
                                              bool inserting)
{
    // Value sets list their columns in declaration order, so one pass over both suffices;
    // names are only built for failures (this runs for every row written).
    std::vector<IntegrityFailure> failures;
    auto fail = [&](const ColumnSchema& column, QString message) {
        failures.push_back({QString::fromLatin1(column.fieldName), std::move(message)});
    };
    std::vector<const QVariant*> present(schema.columns.size(), nullptr);
    for (const ColumnValue& value : values) {
        if (value.column >= 0)
            present[std::size_t(value.column)] = &value.value;
    }
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
        const ColumnSchema& column = schema.columns[i];
        if (const QVariant* value = present[i]) {
            const bool isNull = !value->isValid() || value->isNull();
            if (isNull && !column.nullable) {
                fail(column,
                     QStringLiteral("This column is not nullable and doesn't have a default "
                                    "value. Null fields thus can't be inserted."));
            } else if (!isNull && (column.minLength >= 0 || column.maxLength >= 0)) {
                const qsizetype length = value->toString().size(); // UTF-16 code units
                if (column.minLength >= 0 && length < column.minLength)
                    fail(column, QStringLiteral("Must at least be %1 characters long.")
                                     .arg(column.minLength));
                else if (column.maxLength >= 0 && length > column.maxLength)
                    fail(column, QStringLiteral("Must at most be %1 characters long.")
                                     .arg(column.maxLength));
            }
        } else if (inserting && column.isRequired()) {
            fail(column, QStringLiteral("This value was required, but isn't present"));
        }
    }
    return failures;
}

void ensureIntegrity(const TableSchema& schema, const ColumnValues& values, bool inserting,
                     const std::function<QString()>& describe)
{
    const std::vector<IntegrityFailure> failures = verifyIntegrity(schema, values, inserting);
    if (failures.empty())
        return;
    QString message = QStringLiteral("Sorry, ") + describe()
                      + QStringLiteral(" cannot be used for that because: \n");
    for (const IntegrityFailure& failure : failures)
        message += QStringLiteral("• ") + failure.field + QStringLiteral(": ") + failure.message
                   + QLatin1Char('\n');
    throw InvalidDataError(message);
}

QByteArray jsonText(const JsonFields& fields)
{
    QByteArray text = "{";
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += ',';
        text += jsonValueText(QJsonValue(fields[i].first)) + ':' + jsonValueText(fields[i].second);
    }
    return text + '}';
}

QJsonObject jsonObject(const JsonFields& fields)
{
    QJsonObject object;
    for (const auto& [key, value] : fields)
        object.insert(key, value);
    return object;
}

SqlCursor::Type SqlRowView::type(int index) const
{
    const QVariant& value = at(index);
    if (!value.isValid() || value.isNull())
        return SqlCursor::Type::Null;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool: return SqlCursor::Type::Integer;
    case QMetaType::Double: return SqlCursor::Type::Real;
    case QMetaType::QByteArray: return SqlCursor::Type::Blob;
    default: return SqlCursor::Type::Text;
    }
}

qint64 SqlRowView::int64(int index) const { return at(index).toLongLong(); }
double SqlRowView::real(int index) const { return at(index).toDouble(); }
QString SqlRowView::text(int index) const { return at(index).toString(); }
QByteArray SqlRowView::blob(int index) const { return at(index).toByteArray(); }

namespace column_read {

void failNull(const ColumnIndexes& indexes, int column)
{
    const TableSchema& schema = indexes.schema();
    throw SqlError(
        QStringLiteral("Null or missing value in the non-nullable column %1.%2")
            .arg(schema.name(), QString::fromLatin1(schema.columns[std::size_t(column)].sqlName)));
}

void failNotNumber(const ColumnIndexes& indexes, int column)
{
    const TableSchema& schema = indexes.schema();
    throw SqlError(
        QStringLiteral("Stored text is not a number in the column %1.%2")
            .arg(schema.name(), QString::fromLatin1(schema.columns[std::size_t(column)].sqlName)));
}

namespace {

[[noreturn]] void failNoInteger(const ColumnIndexes& indexes, int column, double value)
{
    const TableSchema& schema = indexes.schema();
    throw SqlError(QStringLiteral("Stored real %1 is not an integer value in the column %2.%3")
                       .arg(QString::number(value, 'g', 17), schema.name(),
                            QString::fromLatin1(schema.columns[std::size_t(column)].sqlName)));
}

} // namespace

qint64 integerOfReal(double value, const ColumnIndexes& indexes, int column)
{
    // 2^63 is exact as a double; every double in [-2^63, 2^63) truncates into a qint64.
    constexpr double kLimit = 9223372036854775808.0;
    if (std::isnan(value) || value < -kLimit || value >= kLimit)
        failNoInteger(indexes, column, value);
    return qint64(value);
}

bool booleanOfReal(double value, const ColumnIndexes& indexes, int column)
{
    if (std::isnan(value))
        failNoInteger(indexes, column, value);
    return value != 0.0;
}

} // namespace column_read

namespace field_form {

QString text(qint64 value) { return QString::number(value); }

QString text(double value)
{
    // Whole numbers keep a ".0", as the stored forms of these records always have.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString text(const QString& value) { return value; }
QString text(const QByteArray& value) { return QStringLiteral("[%1 bytes]").arg(value.size()); }

QString dateTimeText(qint64 secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QJsonValue json(qint64 value) { return QJsonValue(value); }
QJsonValue json(double value) { return QJsonValue(value); }
QJsonValue json(bool value) { return QJsonValue(value); }
QJsonValue json(const QString& value) { return QJsonValue(value); }
QJsonValue json(const QByteArray& value)
{
    return QJsonValue(QString::fromLatin1(value.toBase64()));
}
QJsonValue dateTimeJson(qint64 secondsSinceEpoch) { return QJsonValue(secondsSinceEpoch * 1000); }

} // namespace field_form

size_t hashValue(size_t seed, qint64 value) { return qHash(value, seed); }
size_t hashValue(size_t seed, double value) { return qHash(value, seed); }
size_t hashValue(size_t seed, bool value) { return qHash(value, seed); }
size_t hashValue(size_t seed, const QString& value) { return qHash(value, seed); }
size_t hashValue(size_t seed, const QByteArray& value) { return qHash(value, seed); }

} // namespace varnek
