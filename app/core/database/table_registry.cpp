#include "core/database/table_registry.h"

#include <QRegularExpression>

namespace varnek {

const TableSchema* declaredTable(const QString& sqlName)
{
    for (const TableSchema* table : declaredTables()) {
        if (sqlName == QLatin1String(table->sqlName))
            return table;
    }
    return nullptr;
}

bool isAbsentLazyTable(const QString& errorText)
{
    static const QRegularExpression noSuchTable(
        QStringLiteral("no such table:\\s*([A-Za-z0-9_.]+)"));
    const QRegularExpressionMatch match = noSuchTable.match(errorText);
    if (!match.hasMatch())
        return false;
    return declaredTable(match.captured(1)) == nullptr;
}

bool isAbsentLazyTable(const std::exception& error)
{
    return isAbsentLazyTable(QString::fromUtf8(error.what()));
}

} // namespace varnek
