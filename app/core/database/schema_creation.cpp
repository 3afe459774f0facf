#include "core/database/schema_creation.h"

#include "core/database/migrations/upgrade_runner.h"
#include "core/database/shared_indexes.h"
#include "core/database/sql_connection.h"
#include "core/database/table_ops.h"
#include "core/database/table_registry.h"

namespace varnek {
namespace {

struct SeedCurrency
{
    const char* code;
    const char* nameEn;
    const char* nameAr;
    const char* symbol;
    const char* symbolAr;
    int decimalDigits;
    const char* position;
};

constexpr SeedCurrency kCurrencies[] = {
    {"MAD", "Moroccan Dirham", "درهم مغربي", "DH", "د.م", 2, "after"},
    {"DZD", "Algerian Dinar", "دينار جزائري", "DA", "د.ج", 2, "after"},
    {"TND", "Tunisian Dinar", "دينار تونسي", "DT", "د.ت", 3, "after"},
    {"LYD", "Libyan Dinar", "دينار ليبي", "LD", "د.ل", 3, "after"},
    {"EGP", "Egyptian Pound", "جنيه مصري", "EGP", "ج.م", 2, "after"},
    {"SDG", "Sudanese Pound", "جنيه سوداني", "SDG", "ج.س", 2, "after"},
    {"MRU", "Mauritanian Ouguiya", "أوقية موريتانية", "UM", "أ.م", 2, "after"},
    {"JOD", "Jordanian Dinar", "دينار أردني", "JD", "د.أ", 3, "after"},
    {"LBP", "Lebanese Pound", "ليرة لبنانية", "LL", "ل.ل", 2, "after"},
    {"SYP", "Syrian Pound", "ليرة سورية", "SP", "ل.س", 2, "after"},
    {"IQD", "Iraqi Dinar", "دينار عراقي", "ID", "د.ع", 3, "after"},
    {"YER", "Yemeni Rial", "ريال يمني", "YR", "ر.ي", 2, "after"},
    {"SAR", "Saudi Riyal", "ريال سعودي", "SR", "ر.س", 2, "after"},
    {"AED", "UAE Dirham", "درهم إماراتي", "AED", "د.إ", 2, "after"},
    {"QAR", "Qatari Riyal", "ريال قطري", "QR", "ر.ق", 2, "after"},
    {"KWD", "Kuwaiti Dinar", "دينار كويتي", "KD", "د.ك", 3, "after"},
    {"BHD", "Bahraini Dinar", "دينار بحريني", "BD", "د.ب", 3, "after"},
    {"OMR", "Omani Riyal", "ريال عماني", "OR", "ر.ع", 3, "after"},
    {"USD", "US Dollar", "دولار أمريكي", "$", "$", 2, "before"},
    {"EUR", "Euro", "يورو", "€", "€", 2, "before"},
};

// The single rows of the settings tables, every column at its default.
constexpr const char* kSingleRowTables[] = {"business_settings", "sync_state", "merchant_thresholds", "loyalty_settings"};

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
        table_ops::insert(connection, schema, {}, [&schema]() -> QString { return QString::fromLatin1(schema.companionName) + "()"; });
    }

    const QString seed = QStringLiteral(
        "INSERT OR IGNORE INTO currencies (code, name_en, name_ar, symbol, symbol_ar, decimal_digits, position, tenant_id) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const SeedCurrency& c : kCurrencies) {
        connection.execute(seed, {QString::fromUtf8(c.code), QString::fromUtf8(c.nameEn), QString::fromUtf8(c.nameAr),
                                  QString::fromUtf8(c.symbol), QString::fromUtf8(c.symbolAr), c.decimalDigits,
                                  QString::fromUtf8(c.position), QStringLiteral("default")});
    }

    shared_indexes::createIndexes(connection);
}

SchemaHooks storeSchemaHooks(open_time::OpenTimeOptions options)
{
    SchemaHooks hooks;
    hooks.onCreate = &createStoreSchema;
    hooks.onUpgrade = [](SqlConnection& connection, int from, int /*to: the steps look at `from` only*/) {
        runUpgrade(connection, from);
    };
    hooks.onOpen = [options = std::move(options)](SqlConnection& connection, std::optional<int> from, int to) {
        open_time::runOpenTimeSequence(connection, from, to, options);
    };
    return hooks;
}

} // namespace varnek
