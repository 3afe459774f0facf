#include "core/database/schema_creation.h"

#include "core/database/migrations/upgrade_runner.h"
#include "core/database/seed_data.h"
#include "core/database/shared_indexes.h"
#include "core/database/sql_connection.h"
#include "core/database/table_ops.h"
#include "core/database/table_registry.h"

namespace varnek {
namespace {

// The single rows of the settings tables, every column at its default.
constexpr const char* kSingleRowTables[] = {"business_settings", "sync_state",
                                            "merchant_thresholds", "loyalty_settings"};

const TableSchema& requireDeclared(const char* sqlName)
{
    const TableSchema* schema = declaredTable(QString::fromLatin1(sqlName));
    if (!schema)
        throw SqlError(QStringLiteral("the table %1 is not declared").arg(QLatin1String(sqlName)));
    return *schema;
}

} // namespace

void createStoreSchema(SqlConnection& connection)
{
    for (const TableSchema* table : declaredTables())
        connection.execute(table->createTableSql());

    for (const char* table : kSingleRowTables) {
        const TableSchema& schema = requireDeclared(table);
        // A file whose creation ran before (and whose version never got written) already
        // holds its row; a second one would sit beside it unseen, every reader taking row 1.
        if (connection.scalar(QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(schema.name()))
                .isValid())
            continue;
        table_ops::insert(connection, schema, {}, [&schema]() -> QString {
            return QString::fromLatin1(schema.companionName) + "()";
        });
    }

    insertSeedCurrencies(connection);

    shared_indexes::createIndexes(connection);
}

SchemaHooks storeSchemaHooks(open_time::OpenTimeOptions options)
{
    SchemaHooks hooks;
    hooks.onCreate = &createStoreSchema;
    hooks.onUpgrade = [](SqlConnection& connection, int from,
                         int /*to: the steps look at `from` only*/) {
        runUpgrade(connection, from);
    };
    hooks.onOpen = [options = std::move(options)](SqlConnection& connection,
                                                  std::optional<int> from, int to) {
        open_time::runOpenTimeSequence(connection, from, to, options);
    };
    return hooks;
}

} // namespace varnek
