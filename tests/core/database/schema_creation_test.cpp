#include <gtest/gtest.h>

#include <QFile>

#include <map>

#include <sys/wait.h>
#include <unistd.h>

#include "core/database/schema_creation.h"
#include "core/database/table_registry.h"
#include "support/old_store_fixtures.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

// The creation alone, without the repairs of every opening (which add their own tables,
// columns and indexes on top).
SchemaHooks creationHooks()
{
    SchemaHooks hooks = storeSchemaHooks();
    hooks.onOpen = nullptr;
    return hooks;
}

SqlRows selectNow(AppDatabase& db, const QString& sql) { return QCoro::waitFor(db.select(sql)); }

class SchemaCreationTest : public ::testing::Test
{
protected:
    QString path() const { return AppFolders::support() + QStringLiteral("/pos_tarvel.db"); }

    testing::TempFolders folders;
};

TEST_F(SchemaCreationTest, NewFileHoldsEveryDeclaredTableExactlyAsDeclared)
{
    AppDatabase db(QString(), creationHooks());
    EXPECT_EQ(selectNow(db, QStringLiteral("PRAGMA user_version")).rows.at(0).at(0).toInt(), 107);
    EXPECT_EQ(declaredTables().size(), 76u);

    // Registry order is creation order.
    const SqlRows made = selectNow(
        db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                           "AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    QStringList created;
    for (const QVariantList& row : made.rows)
        created.append(row.at(0).toString());
    QStringList declared;
    for (const TableSchema* table : declaredTables())
        declared.append(table->name());
    EXPECT_EQ(created.mid(0, declared.size()), declared);

    // What SQLite reports of each table is what its declaration says.
    for (const TableSchema* table : declaredTables()) {
        const SqlRows info = selectNow(
            db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table->name()));
        ASSERT_EQ(info.size(), table->columns.size()) << table->sqlName;
        for (std::size_t i = 0; i < info.size(); ++i) {
            const ColumnSchema& column = table->columns[i];
            const QString where = table->name() + QLatin1Char('.') + QLatin1String(column.sqlName);
            EXPECT_EQ(info.value(i, QStringLiteral("name")).toString(),
                      QLatin1String(column.sqlName))
                << where.toStdString();
            const bool notNull = info.value(i, QStringLiteral("notnull")).toInt() == 1;
            EXPECT_EQ(notNull, !column.nullable) << where.toStdString();
            const QVariant defaultValue = info.value(i, QStringLiteral("dflt_value"));
            if (!column.customConstraint) {
                // SQLite reports an expression default without its outer parentheses.
                QString declaredDefault = column.sqlDefault ? QString::fromUtf8(column.sqlDefault)
                                                            : QString();
                if (declaredDefault.startsWith(QLatin1Char('('))
                    && declaredDefault.endsWith(QLatin1Char(')')))
                    declaredDefault = declaredDefault.mid(1, declaredDefault.size() - 2);
                EXPECT_EQ(defaultValue.isValid() ? defaultValue.toString() : QString(),
                          declaredDefault)
                    << where.toStdString();
            }
        }
    }
    QCoro::waitFor(db.close());
}

TEST_F(SchemaCreationTest, NewFileHoldsTheSingleRowsAndTheCurrencyCatalogue)
{
    AppDatabase db(QString(), creationHooks());
    for (const char* table :
         {"business_settings", "sync_state", "merchant_thresholds", "loyalty_settings"}) {
        const SqlRows rows = selectNow(
            db, QStringLiteral("SELECT id FROM %1").arg(QLatin1String(table)));
        ASSERT_EQ(rows.size(), 1u) << table;
        EXPECT_EQ(rows.rows[0].at(0).toInt(), 1) << table;
    }
    const SqlRows thresholds = selectNow(
        db, QStringLiteral("SELECT dead_stock_min_capital, cover_days FROM merchant_thresholds"));
    EXPECT_EQ(thresholds.rows[0].at(0).toDouble(), 500.0);
    EXPECT_EQ(thresholds.rows[0].at(1).toInt(), 30);
    const SqlRows loyalty = selectNow(
        db, QStringLiteral("SELECT enabled, cashback_percent, stamp_label FROM loyalty_settings"));
    EXPECT_EQ(loyalty.rows[0].at(0).toInt(), 1);
    EXPECT_EQ(loyalty.rows[0].at(1).toDouble(), 2.0);
    EXPECT_FALSE(loyalty.rows[0].at(2).isValid());

    const SqlRows currencies = selectNow(
        db, QStringLiteral("SELECT code, decimal_digits, position, symbol, symbol_ar, tenant_id "
                           "FROM currencies ORDER BY rowid"));
    QStringList codes;
    QStringList threeDigits;
    QStringList before;
    for (const QVariantList& row : currencies.rows) {
        codes.append(row.at(0).toString());
        if (row.at(1).toInt() == 3)
            threeDigits.append(row.at(0).toString());
        if (row.at(2).toString() == QLatin1String("before")) {
            before.append(row.at(0).toString());
            EXPECT_EQ(row.at(3), row.at(4));
        }
        EXPECT_EQ(row.at(5).toString(), QStringLiteral("default"));
    }
    EXPECT_EQ(codes,
              (QStringList{"MAD", "DZD", "TND", "LYD", "EGP", "SDG", "MRU", "JOD", "LBP", "SYP",
                           "IQD", "YER", "SAR", "AED", "QAR", "KWD", "BHD", "OMR", "USD", "EUR"}));
    EXPECT_EQ(threeDigits, (QStringList{"TND", "LYD", "JOD", "IQD", "KWD", "BHD", "OMR"}));
    EXPECT_EQ(before, (QStringList{"USD", "EUR"}));
    EXPECT_EQ(
        selectNow(
            db,
            QStringLiteral(
                "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'"))
            .rows[0]
            .at(0)
            .toInt(),
        37);
    QCoro::waitFor(db.close());
}

TEST_F(SchemaCreationTest, AnExistingCurrencyRowIsKept)
{
    {
        SqlConnection early(path());
        early.executeScript(declaredTable(QStringLiteral("currencies"))->createTableSql());
        early.execute(QStringLiteral(
            "INSERT INTO currencies (code, name_en, name_ar, symbol, symbol_ar, decimal_digits, "
            "position) VALUES ('MAD', 'Dirham', 'درهم', 'MAD', 'درهم', 2, 'before')"));
    }
    AppDatabase db(QString(), storeSchemaHooks());
    const SqlRows rows = selectNow(
        db, QStringLiteral("SELECT symbol, position FROM currencies WHERE code = 'MAD'"));
    EXPECT_EQ(rows.rows[0].at(0).toString(), QStringLiteral("MAD"));
    EXPECT_EQ(rows.rows[0].at(1).toString(), QStringLiteral("before"));
    EXPECT_EQ(
        selectNow(db, QStringLiteral("SELECT COUNT(*) FROM currencies")).rows[0].at(0).toInt(), 20);
    QCoro::waitFor(db.close());
}

TEST_F(SchemaCreationTest, ACrashDuringCreationLeavesAFileTheNextOpeningCompletes)
{
    const QString file = path();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child creates the whole schema inside a transaction and dies before it commits.
        SqlConnection connection(file);
        connection.executeScript(QStringLiteral("PRAGMA journal_mode = WAL; BEGIN IMMEDIATE;"));
        createStoreSchema(connection);
        ::_exit(9);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
    ASSERT_TRUE(QFile::exists(file));

    AppDatabase db(QString(), storeSchemaHooks());
    EXPECT_EQ(selectNow(db, QStringLiteral("PRAGMA user_version")).rows.at(0).at(0).toInt(), 107);
    EXPECT_EQ(selectNow(db, QStringLiteral("SELECT COUNT(*) FROM business_settings"))
                  .rows[0]
                  .at(0)
                  .toInt(),
              1);
    EXPECT_EQ(
        selectNow(db, QStringLiteral("SELECT COUNT(*) FROM currencies")).rows[0].at(0).toInt(), 20);
    QCoro::waitFor(db.close());
}

TEST_F(SchemaCreationTest, AFailedCreationLeavesNothingAndIsRunAgain)
{
    {
        SchemaHooks failing;
        failing.onCreate = [](SqlConnection& connection) {
            createStoreSchema(connection);
            throw SqlError(QStringLiteral("disk I/O error"));
        };
        AppDatabase db(QString(), failing);
        EXPECT_TRUE(testing::errorOf(db.select(QStringLiteral("SELECT 1")))
                        .contains(QStringLiteral("disk I/O error")));
        QCoro::waitFor(db.close());
    }
    {
        SqlConnection look(path());
        EXPECT_EQ(look.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 0);
        EXPECT_EQ(
            look.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"))
                .toInt(),
            0);
    }
    AppDatabase db(QString(), storeSchemaHooks());
    EXPECT_EQ(
        selectNow(db, QStringLiteral("SELECT COUNT(*) FROM sync_state")).rows[0].at(0).toInt(), 1);
    QCoro::waitFor(db.close());
}

// The creation, what the first opening adds to it and the version are one piece: an opening
// that stops after the creation (here the open hook fails once the pass has run) leaves no
// schema behind to be created a second time.
TEST_F(SchemaCreationTest, AnOpeningThatStopsAfterTheCreationLeavesNothing)
{
    {
        SchemaHooks hooks = storeSchemaHooks();
        hooks.onOpen = [inner = hooks.onOpen](SqlConnection& c, std::optional<int> from, int to) {
            inner(c, from, to);
            throw SqlError(QStringLiteral("the process died here"));
        };
        AppDatabase db(QString(), hooks);
        EXPECT_TRUE(testing::errorOf(db.select(QStringLiteral("SELECT 1")))
                        .contains(QStringLiteral("the process died here")));
        QCoro::waitFor(db.close());
    }
    {
        SqlConnection look(path());
        EXPECT_EQ(look.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 0);
        EXPECT_EQ(look.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")).toInt(), 0);
    }
    AppDatabase db(QString(), storeSchemaHooks());
    for (const char* table :
         {"business_settings", "sync_state", "merchant_thresholds", "loyalty_settings"})
        EXPECT_EQ(
            selectNow(db,
                      QStringLiteral("SELECT group_concat(id) FROM %1").arg(QLatin1String(table)))
                .rows[0]
                .at(0)
                .toString(),
            QStringLiteral("1"))
            << table;
    QCoro::waitFor(db.close());
}

// Files that earlier builds left complete but at version 0 (they wrote the version apart,
// and the process ended before it): the next opening creates again over them and must add
// no second settings row, currency or seed.
TEST_F(SchemaCreationTest, CreationRunAgainOverACompleteFileAddsNothing)
{
    const struct
    {
        const char* name;
        const char* damage; // besides the version
    } cases[] = {
        {"ended before the version", ""},
        {"ended before the pass's marker",
         "DELETE FROM app_settings WHERE app_id = '__schema_ensured_v'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        {
            AppDatabase db(QString(), storeSchemaHooks());
            QCoro::waitFor(db.select(QStringLiteral("SELECT 1")));
            QCoro::waitFor(db.close());
        }
        std::map<QString, qint64> before;
        {
            SqlConnection file(path());
            if (*c.damage)
                file.execute(QString::fromLatin1(c.damage));
            file.execute(QStringLiteral("PRAGMA user_version = 0"));
            before = testing::rowCounts(file);
        }
        {
            AppDatabase db(QString(), storeSchemaHooks());
            const QString error = testing::errorOf(db.select(QStringLiteral("SELECT 1")));
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            QCoro::waitFor(db.close());
        }
        SqlConnection after(path());
        EXPECT_EQ(after.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 107);
        std::map<QString, qint64> now = testing::rowCounts(after);
        // The marker the damaged file lacked is written again.
        if (*c.damage)
            --now[QStringLiteral("app_settings")];
        EXPECT_EQ(now, before);
    }
}

} // namespace
} // namespace varnek
