#include "core/database/queries/task_queries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>

#include <cmath>

#include "core/database/table_ops.h"

namespace varnek {

namespace {

QJsonValue toJson(const QVariant& value, const QString& key);

QJsonObject toJsonObject(const QVariantMap& map)
{
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        object.insert(it.key(), toJson(it.value(), it.key()));
    return object;
}

// Only what JSON holds as it is. Qt would quietly turn a date into text or NaN into null;
// a payload the cloud cannot read back the same must fail the save instead.
QJsonValue toJson(const QVariant& value, const QString& key)
{
    if (!value.isValid() || value.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            throw SqlError(
                QStringLiteral("Converting object to an encodable object failed: %1 (%2)")
                    .arg(number)
                    .arg(key));
        return number;
    }
    case QMetaType::QString: return value.toString();
    case QMetaType::QVariantMap: return toJsonObject(value.toMap());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QVariant& item : value.toList())
            array.append(toJson(item, key));
        return array;
    }
    case QMetaType::QJsonValue: return toJson(value.toJsonValue().toVariant(), key);
    case QMetaType::QJsonObject: return toJsonObject(value.toJsonObject().toVariantMap());
    case QMetaType::QJsonArray: return toJson(value.toJsonArray().toVariantList(), key);
    default:
        throw SqlError(QStringLiteral("Converting object to an encodable object failed: %1 (%2)")
                           .arg(QString::fromLatin1(value.metaType().name()), key));
    }
}

} // namespace

TaskQueries::TaskQueries(AppDatabase& db) : m_db(&db) {}

std::vector<EmployeeTaskCompletion> TaskQueries::getCompletionsInRange(SqlConnection& connection,
                                                                       const QDateTime& start,
                                                                       const QDateTime& end)
{
    // Stored times are whole seconds; the bounds lose their fraction the same way.
    return selectRows<EmployeeTaskCompletion>(
        connection,
        QStringLiteral(
            "SELECT * FROM employee_task_completions WHERE completed_at >= ? AND completed_at < ? "
            "ORDER BY completed_at DESC"),
        {start.toSecsSinceEpoch(), end.toSecsSinceEpoch()});
}

QString TaskQueries::_jsonEncode(const QVariantMap& payload)
{
    return QString::fromUtf8(QJsonDocument(toJsonObject(payload)).toJson(QJsonDocument::Compact));
}

qint64 TaskQueries::queueOperation(SqlConnection& connection, const QVariantMap& payload)
{
    SyncQueueCompanion row;
    row.entityType = QStringLiteral("app_settings");
    row.entityUuid = QStringLiteral("email");
    row.operation = QStringLiteral("update");
    row.payloadJson = _jsonEncode(payload);
    // Not the column's "default": these settings belong to no tenant.
    row.tenantId = QString();
    return insertRow(connection, row);
}

QCoro::Task<std::vector<EmployeeTaskCompletion>> TaskQueries::getCompletionsInRange(QDateTime start,
                                                                                    QDateTime end)
{
    auto rows = m_db->read(
        [start, end](SqlConnection& c) { return getCompletionsInRange(c, start, end); });
    co_return co_await std::move(rows);
}

QCoro::Task<> TaskQueries::queueOperation(QVariantMap payload)
{
    auto done = m_db->write(
        [payload = std::move(payload)](SqlConnection& c) { queueOperation(c, payload); },
        {SyncQueueData::schema().name()});
    co_await std::move(done);
}

} // namespace varnek
