#include <gtest/gtest.h>

#include <QUuid>

#include <limits>

#include "core/database/table_ops.h"
#include "core/database/tables/app_settings_table.h"
#include "core/database/tables/business_settings_table.h"
#include "core/database/tables/employee_task_completions_table.h"
#include "core/database/tables/printer_profiles_table.h"
#include "core/database/tables/scale_settings_table.h"
#include "core/database/tables/sync_queue_table.h"
#include "core/database/tables/sync_state_table.h"
#include "core/database/tables/users_table.h"
#include "support/scratch_database.h"

namespace varnek {
namespace {

QString columnSql(const TableSchema& schema, const char* column)
{
    return schema.columns[std::size_t(schema.indexOf(QString::fromLatin1(column)))].definitionSql();
}

// --- CREATE TABLE text -------------------------------------------------------------------

struct ColumnSqlCase
{
    const TableSchema& (*schema)();
    const char* column;
    const char* sql;
};

TEST(TableLayerSchemaTest, ColumnDefinitionsAreWrittenAsDeclared)
{
    const ColumnSqlCase cases[] = {
        {&BusinessSetting::schema, "tva_enabled",
         R"("tva_enabled" INTEGER NOT NULL DEFAULT 0 CHECK ("tva_enabled" IN (0, 1)))"},
        {&BusinessSetting::schema, "tva_rate", R"("tva_rate" REAL NOT NULL DEFAULT 20.0)"},
        {&BusinessSetting::schema, "country_code", R"("country_code" TEXT NOT NULL DEFAULT 'MA')"},
        {&BusinessSetting::schema, "name", R"("name" TEXT NOT NULL DEFAULT '')"},
        {&BusinessSetting::schema, "updated_at_sync", R"("updated_at_sync" INTEGER NULL)"},
        {&User::schema, "id", R"("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT)"},
        {&User::schema, "username", R"("username" TEXT NOT NULL UNIQUE)"},
        {&User::schema, "active",
         R"("active" INTEGER NOT NULL DEFAULT 1 CHECK ("active" IN (0, 1)))"},
        {&User::schema, "created_at",
         R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))"},
        {&User::schema, "kitchen_station_id",
         R"("kitchen_station_id" INTEGER NULL REFERENCES kitchen_stations (id))"},
        {&AppSettingRow::schema, "config", R"("config" TEXT NOT NULL DEFAULT '{}')"},
    };
    for (const ColumnSqlCase& c : cases)
        EXPECT_EQ(columnSql(c.schema(), c.column), QString::fromUtf8(c.sql)) << c.column;
}

TEST(TableLayerSchemaTest, KeyClauseOnlyWithoutAnAutoIncrementColumn)
{
    EXPECT_TRUE(AppSettingRow::schema().createTableSql().endsWith(QStringLiteral(
        R"("updated_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), PRIMARY KEY ("app_id"));)")));
    EXPECT_TRUE(SyncStateData::schema().createTableSql().startsWith(QStringLiteral(
        R"(CREATE TABLE IF NOT EXISTS "sync_state" ("id" INTEGER NOT NULL DEFAULT 1, )")));
    EXPECT_FALSE(ScaleSetting::schema().createTableSql().contains(QStringLiteral("PRIMARY KEY (")));
    EXPECT_EQ(BusinessSetting::schema().columns.size(), 61u);
    EXPECT_EQ(PrinterProfile::schema().columns.size(), 23u);
    EXPECT_EQ(User::schema().columns.size(), 22u);
    // Text keys keep SQLite's row id, which their value sets can carry.
    EXPECT_TRUE(AppSettingRow::schema().hasRowId);
    EXPECT_TRUE(PrinterProfile::schema().hasRowId);
    EXPECT_FALSE(SyncStateData::schema().hasRowId);
}

// --- integrity check ---------------------------------------------------------------------

struct RequiredCase
{
    const char* name;
    std::function<ColumnValues()> emptyEntry;
    const TableSchema& (*schema)();
    QStringList missing;
};
void PrintTo(const RequiredCase& c, std::ostream* os) { *os << c.name; }

class TableLayerRequiredTest : public ::testing::TestWithParam<RequiredCase>
{};

TEST_P(TableLayerRequiredTest, InsertReportsExactlyTheRequiredFieldsInOrder)
{
    const RequiredCase& c = GetParam();
    QStringList reported;
    for (const IntegrityFailure& f : verifyIntegrity(c.schema(), c.emptyEntry(), true)) {
        EXPECT_EQ(f.message, QStringLiteral("This value was required, but isn't present"));
        reported.append(f.field);
    }
    EXPECT_EQ(reported, c.missing);
    // An update of given columns needs nothing.
    EXPECT_TRUE(verifyIntegrity(c.schema(), c.emptyEntry(), false).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TableLayerRequiredTest,
    ::testing::Values(RequiredCase{"users",
                                   [] { return UsersCompanion{}.toColumns(); },
                                   &User::schema,
                                   {"username", "passwordHash"}},
                      RequiredCase{"syncQueue",
                                   [] { return SyncQueueCompanion{}.toColumns(); },
                                   &SyncQueueData::schema,
                                   {"entityType", "entityUuid", "operation", "payloadJson"}},
                      RequiredCase{"taskCompletions",
                                   [] { return EmployeeTaskCompletionsCompanion{}.toColumns(); },
                                   &EmployeeTaskCompletion::schema,
                                   {"taskId", "completedBy", "kind", "productName"}},
                      RequiredCase{"appSettings",
                                   [] { return AppSettingsCompanion{}.toColumns(); },
                                   &AppSettingRow::schema,
                                   {"appId"}},
                      RequiredCase{"printerProfiles",
                                   [] { return PrinterProfilesCompanion{}.toColumns(); },
                                   &PrinterProfile::schema,
                                   {"id", "name", "type", "connection"}},
                      RequiredCase{"businessSettings",
                                   [] { return BusinessSettingsCompanion{}.toColumns(); },
                                   &BusinessSetting::schema,
                                   {}},
                      RequiredCase{"syncState",
                                   [] { return SyncStateCompanion{}.toColumns(); },
                                   &SyncStateData::schema,
                                   {}},
                      RequiredCase{"scaleSettings",
                                   [] { return ScaleSettingsCompanion{}.toColumns(); },
                                   &ScaleSetting::schema,
                                   {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TableLayerIntegrityTest, NullInANotNullColumnFailsWithItsLineAndNothingIsWritten)
{
    testing::ScratchDatabase db;
    db.create<BusinessSetting>();
    BusinessSettingsCompanion entry;
    entry.name = QString(); // a present empty text is a value, not a null
    entry.tvaRate = 12.5;
    EXPECT_NO_THROW(insertRow(db.connection(), entry));

    UsersCompanion user = UsersCompanion::insert(QStringLiteral("amina"),
                                                 QStringLiteral("pbkdf2$secret-hash"));
    user.pinHash = std::optional<QString>(QStringLiteral("pin-secret"));
    user.role = QStringLiteral("cashier");
    user.sortOrder = Value<qint64>::absent();
    db.create<User>();
    UsersCompanion broken = user;
    broken.username = Value<QString>::absent();
    try {
        insertRow(db.connection(), broken);
        FAIL() << "an insert without a user name must be refused";
    } catch (const InvalidDataError& e) {
        const QString message = e.message();
        // The entry's type and its failures, never its values: a refused save must not carry
        // a customer's data or a secret into the error log or a toast.
        EXPECT_EQ(message,
                  QStringLiteral("Sorry, UsersCompanion cannot be used for that because: \n"
                                 "• username: This value was required, but isn't present\n"));
    }
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 0);
}

TEST(TableLayerIntegrityTest, PresentNullInNotNullColumnIsRefused)
{
    // The typed value sets cannot hold such a null; raw column values can.
    ColumnValues values{
        {User::schema().indexOf(QStringLiteral("username")), QVariant()},
        {User::schema().indexOf(QStringLiteral("password_hash")), QStringLiteral("h")}};
    const auto failures = verifyIntegrity(User::schema(), values, true);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].field, QStringLiteral("username"));
    EXPECT_EQ(failures[0].message,
              QStringLiteral("This column is not nullable and doesn't have a default value. "
                             "Null fields thus can't be inserted."));
}

// --- absent, null and value ----------------------------------------------------------------

class TableLayerWriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // users refers to the kitchen stations, whose table comes with the restaurant tables.
        db.connection().execute(
            QStringLiteral("CREATE TABLE kitchen_stations (id INTEGER PRIMARY KEY)"));
        db.create<User, SyncStateData, AppSettingRow, ScaleSetting, PrinterProfile>();
    }

    User readUser(qint64 id)
    {
        return *selectFirst<User>(db.connection(),
                                  QStringLiteral("SELECT * FROM users WHERE id = ?"), {id});
    }

    testing::ScratchDatabase db;
};

TEST_F(TableLayerWriteTest, UpdateWritesPresentSlotsOnlyAndNullsOnlyWhenGiven)
{
    UsersCompanion entry = UsersCompanion::insert(QStringLiteral("amina"), QStringLiteral("h"));
    entry.email = std::optional<QString>(QStringLiteral("a@shop.ma"));
    entry.displayName = std::optional<QString>(QStringLiteral("Amina"));
    const qint64 id = insertRow(db.connection(), entry);

    struct Step
    {
        const char* what;
        UsersCompanion change;
        int rows;
        std::optional<QString> email;
        std::optional<QString> displayName;
    };
    UsersCompanion clearEmail;
    clearEmail.email = std::optional<QString>(); // a present null
    UsersCompanion rename;
    rename.displayName = std::optional<QString>(QStringLiteral("Amina B."));
    const Step steps[] = {
        {"nothing present", UsersCompanion{}, 0, QStringLiteral("a@shop.ma"),
         QStringLiteral("Amina")},
        {"present null clears", clearEmail, 1, std::nullopt, QStringLiteral("Amina")},
        {"value replaces", rename, 1, std::nullopt, QStringLiteral("Amina B.")},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(updateRows(db.connection(), step.change, QStringLiteral("id = ?"), {id}),
                  step.rows)
            << step.what;
        const User user = readUser(id);
        EXPECT_EQ(user.email, step.email) << step.what;
        EXPECT_EQ(user.displayName, step.displayName) << step.what;
        EXPECT_EQ(user.username, QStringLiteral("amina")) << step.what;
    }
}

TEST_F(TableLayerWriteTest, ReplaceKeepsEveryColumnTheCallerDidNotGive)
{
    UsersCompanion entry = UsersCompanion::insert(QStringLiteral("amina"), QStringLiteral("h"));
    entry.role = QStringLiteral("cashier");
    entry.pinHash = std::optional<QString>(QStringLiteral("pin"));
    const qint64 id = insertRow(db.connection(), entry);
    db.connection().execute(QStringLiteral("UPDATE users SET created_at = 1000 WHERE id = ?"),
                            {id});

    // A form that only knows the name fields: creation time, role and PIN must survive.
    UsersCompanion edit = UsersCompanion::insert(QStringLiteral("amina.b"), QStringLiteral("h"));
    edit.id = id;
    EXPECT_TRUE(replaceRow(db.connection(), edit));
    const User user = readUser(id);
    EXPECT_EQ(user.username, QStringLiteral("amina.b"));
    EXPECT_EQ(user.createdAt, 1000);
    EXPECT_EQ(user.role, QStringLiteral("cashier"));
    EXPECT_EQ(user.pinHash, QStringLiteral("pin"));

    UsersCompanion withoutKey = UsersCompanion::insert(QStringLiteral("x"), QStringLiteral("h"));
    EXPECT_THROW(replaceRow(db.connection(), withoutKey), InvalidDataError);
}

TEST_F(TableLayerWriteTest, CompanionWithNullsAbsentKeepsAPinStoredMeanwhile)
{
    const qint64 id = insertRow(
        db.connection(), UsersCompanion::insert(QStringLiteral("amina"), QStringLiteral("h")));
    const User loaded = readUser(id);
    db.connection().execute(QStringLiteral("UPDATE users SET pin_hash = 'new-pin' WHERE id = ?"),
                            {id});
    updateRows(db.connection(), loaded.toCompanion(User::NullsAs::Absent), QStringLiteral("id = ?"),
               {id});
    EXPECT_EQ(readUser(id).pinHash, QStringLiteral("new-pin"));
    updateRows(db.connection(), loaded.toCompanion(), QStringLiteral("id = ?"), {id});
    EXPECT_EQ(readUser(id).pinHash, std::nullopt);
}

TEST_F(TableLayerWriteTest, SingleRowTableAndInsertOrUpdate)
{
    insertRow(db.connection(), SyncStateCompanion{});
    const auto row = selectFirst<SyncStateData>(db.connection(),
                                                QStringLiteral("SELECT * FROM sync_state"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, 1);
    EXPECT_FALSE(row->enabled);
    EXPECT_EQ(row->tenantId, QStringLiteral("default"));
    // SQLite hands an omitted integer key the next row id, so the writers of single-row
    // tables always give id 1: a second row 1 is refused.
    SyncStateCompanion rowOne;
    rowOne.id = 1;
    EXPECT_THROW(insertRow(db.connection(), rowOne), SqlError);

    SyncStateCompanion push;
    push.id = 1;
    push.lastPushAt = std::optional<qint64>(1700000000);
    insertOrUpdateRow(db.connection(), push);
    const auto after = selectRows<SyncStateData>(db.connection(),
                                                 QStringLiteral("SELECT * FROM sync_state"));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].lastPushAt, 1700000000);
    EXPECT_EQ(after[0].tenantId, QStringLiteral("default"));

    ScaleSettingsCompanion scale;
    scale.id = 1;
    scale.port = QStringLiteral("/dev/ttyUSB0");
    insertOrUpdateRow(db.connection(), scale);
    scale.port = QStringLiteral("/dev/ttyUSB1");
    insertOrUpdateRow(db.connection(), scale);
    const auto scales = selectRows<ScaleSetting>(db.connection(),
                                                 QStringLiteral("SELECT * FROM scale_settings"));
    ASSERT_EQ(scales.size(), 1u);
    EXPECT_EQ(scales[0].port, QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(scales[0].baudRate, 9600);
}

// The id that an insert-or-update hands back is the written row's own, whether the row was
// new or already there, whatever the connection inserted last elsewhere.
TEST_F(TableLayerWriteTest, InsertOrUpdateReturnsTheRowsOwnId)
{
    // Moves the connection's last inserted id away from the row under test.
    auto insertElsewhere = [this] {
        return insertRow(db.connection(), UsersCompanion::insert(QUuid::createUuid().toString(),
                                                                 QStringLiteral("h")));
    };
    ScaleSettingsCompanion scale;
    scale.id = 7;
    scale.port = QStringLiteral("/dev/ttyUSB0");
    AppSettingsCompanion setting = AppSettingsCompanion::insert(QStringLiteral("kitchen"));
    setting.rowid = 40;
    ScaleSettingsCompanion keyOnly;
    keyOnly.id = 7;
    const struct
    {
        const char* what;
        std::function<qint64()> write;
        qint64 id;
    } cases[] = {
        {"new row", [&] { return insertOrUpdateRow(db.connection(), scale); }, 7},
        {"existing row updated",
         [&] {
             insertElsewhere();
             scale.port = QStringLiteral("/dev/ttyUSB1");
             return insertOrUpdateRow(db.connection(), scale);
         },
         7},
        {"existing row given nothing but its key",
         [&] {
             insertElsewhere();
             return insertOrUpdateRow(db.connection(), keyOnly);
         },
         7},
        {"new row with a text key", [&] { return insertOrUpdateRow(db.connection(), setting); },
         40},
        {"existing row with a text key",
         [&] {
             insertElsewhere();
             AppSettingsCompanion again = AppSettingsCompanion::insert(QStringLiteral("kitchen"));
             again.enabled = true;
             return insertOrUpdateRow(db.connection(), again);
         },
         40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.write(), c.id) << c.what;
    EXPECT_EQ(db.connection()
                  .scalar(QStringLiteral("SELECT port FROM scale_settings WHERE id = 7"))
                  .toString(),
              QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT count(*) FROM app_settings")).toInt(),
              1);
}

TEST_F(TableLayerWriteTest, TextKeyTableKeepsItsKeyAndRowId)
{
    AppSettingsCompanion marker = AppSettingsCompanion::insert(
        QStringLiteral("__schema_ensured_v"));
    marker.rowid = 42;
    insertRow(db.connection(), marker);
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT rowid FROM app_settings")).toLongLong(),
              42);
    const auto row = selectFirst<AppSettingRow>(db.connection(),
                                                QStringLiteral("SELECT * FROM app_settings"));
    EXPECT_EQ(row->config, QStringLiteral("{}"));
    EXPECT_FALSE(row->enabled);
    EXPECT_THROW(insertRow(db.connection(),
                           AppSettingsCompanion::insert(QStringLiteral("__schema_ensured_v"))),
                 SqlError);
    EXPECT_TRUE(marker.toString().endsWith(QStringLiteral(", rowid: Value(42))")));
}

// --- reading stored values ---------------------------------------------------------------

TEST_F(TableLayerWriteTest, StoredFormsAreReadByKind)
{
    const qint64 id = insertRow(
        db.connection(), UsersCompanion::insert(QStringLiteral("amina"), QStringLiteral("h")));
    struct ReadCase
    {
        const char* what;
        const char* assignment;
        std::function<void(const User&)> check;
    };
    const ReadCase cases[] = {
        {"real in an integer column is truncated", "sort_order = 3.9",
         [](const User& u) { EXPECT_EQ(u.sortOrder, 3); }},
        {"digits in text are a number", "sort_order = '12'",
         [](const User& u) { EXPECT_EQ(u.sortOrder, 12); }},
        {"text date digits", "last_login_at = '1709634030'",
         [](const User& u) { EXPECT_EQ(u.lastLoginAt, 1709634030); }},
        {"Arabic text round trip", "display_name = 'أمينة'",
         [](const User& u) { EXPECT_EQ(u.displayName, QStringLiteral("أمينة")); }},
    };
    for (const ReadCase& c : cases) {
        db.connection().execute(
            QStringLiteral("UPDATE users SET %1 WHERE id = ?").arg(QString::fromUtf8(c.assignment)),
            {id});
        c.check(readUser(id));
    }
    // A boolean holding anything but 0 is true (the CHECK refuses it through SQL, a damaged
    // file may still hold it).
    db.connection().execute(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
    db.connection().execute(QStringLiteral("UPDATE users SET active = 2 WHERE id = ?"), {id});
    EXPECT_TRUE(readUser(id).active);

    db.connection().execute(QStringLiteral("UPDATE users SET sort_order = 'abc' WHERE id = ?"),
                            {id});
    EXPECT_THROW(readUser(id), SqlError);
    // A result without a NOT NULL column (or with NULL in it) gives no record.
    db.connection().execute(QStringLiteral("UPDATE users SET sort_order = 0 WHERE id = ?"), {id});
    EXPECT_THROW(
        selectRows<User>(db.connection(), QStringLiteral("SELECT id, username FROM users")),
        SqlError);
    EXPECT_THROW(selectRows<User>(
                     db.connection(),
                     QStringLiteral(
                         "SELECT id, username, NULL AS password_hash, role, allowed_pages, active, "
                         "created_at, login_mode, avatar_preset, avatar_color, sort_order, "
                         "assigned_table_ids FROM users")),
                 SqlError);
}

// A real where an integer or a boolean belongs (an older version or another tool wrote it):
// a boolean is true for any non-zero value; an integer is the real truncated, and a real no
// integer holds is an error naming the column, never an undefined conversion.
TEST_F(TableLayerWriteTest, RealsInIntegerAndBooleanColumns)
{
    const qint64 id = insertRow(
        db.connection(), UsersCompanion::insert(QStringLiteral("amina"), QStringLiteral("h")));
    db.connection().execute(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
    const struct
    {
        const char* assignment;
        std::optional<bool> active; // when set, read must succeed with these
        std::optional<qint64> sortOrder;
        const char* failingColumn; // when set, read must fail naming it
    } cases[] = {
        {"active = 0.5", true, 0, nullptr},
        {"active = -0.25", true, 0, nullptr},
        {"active = 0.0", false, 0, nullptr},
        {"active = 1e300", true, 0, nullptr},
        {"active = 1, sort_order = -3.9", true, -3, nullptr},
        {"sort_order = 9223372036854775808.0", std::nullopt, std::nullopt, "users.sort_order"},
        {"sort_order = -1e19", std::nullopt, std::nullopt, "users.sort_order"},
        {"sort_order = 0, created_at = 1e300", std::nullopt, std::nullopt, "users.created_at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        db.connection().execute(
            QStringLiteral("UPDATE users SET %1 WHERE id = ?").arg(QString::fromUtf8(c.assignment)),
            {id});
        if (!c.failingColumn) {
            const User user = readUser(id);
            EXPECT_EQ(user.active, *c.active);
            EXPECT_EQ(user.sortOrder, *c.sortOrder);
            continue;
        }
        try {
            readUser(id);
            ADD_FAILURE() << "read";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.failingColumn)))
                << e.message().toStdString();
        }
    }

    // SQLite stores NaN as NULL, but a result already read may carry one.
    db.connection().execute(QStringLiteral("UPDATE users SET created_at = 0 WHERE id = ?"), {id});
    for (const char* column : {"active", "sort_order"}) {
        SCOPED_TRACE(column);
        SqlRows rows = db.connection().select(QStringLiteral("SELECT * FROM users"));
        rows.rows[0][rows.indexOf(QLatin1String(column))] = QVariant(
            std::numeric_limits<double>::quiet_NaN());
        try {
            rowsOf<User>(rows);
            ADD_FAILURE() << "read";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("users.") + QLatin1String(column)))
                << e.message().toStdString();
        }
    }
}

TEST_F(TableLayerWriteTest, PrefixedReadTakesTheTablesOwnColumns)
{
    insertRow(db.connection(),
              UsersCompanion::insert(QStringLiteral("amina"), QStringLiteral("h")));
    const QString sql = QStringLiteral(
        "SELECT 99 AS id, u.id AS \"users.id\", u.username AS \"users.username\", u.password_hash "
        "AS \"users.password_hash\", "
        "u.role AS \"users.role\", u.allowed_pages AS \"users.allowed_pages\", u.active AS "
        "\"users.active\", "
        "u.created_at AS \"users.created_at\", u.login_mode AS \"users.login_mode\", "
        "u.avatar_preset AS \"users.avatar_preset\", u.avatar_color AS \"users.avatar_color\", "
        "u.sort_order AS \"users.sort_order\", u.assigned_table_ids AS "
        "\"users.assigned_table_ids\" FROM users u");
    const auto users = selectRows<User>(db.connection(), sql, {}, QStringLiteral("users"));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].id, 1);
    EXPECT_EQ(users[0].email,
              std::nullopt); // a nullable column missing from the result reads as null
    // The same rows read from an already fetched result.
    const auto again = rowsOf<User>(db.connection().select(sql), QStringLiteral("users"));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], users[0]);
}

// --- JSON, text, equality ------------------------------------------------------------------

TEST(TableLayerFormsTest, JsonKeepsOrderAndNullsAndWritesMilliseconds)
{
    SyncStateData state;
    state.lastPullAt = 1709634030;
    state.supabaseUrl = QStringLiteral("https://shop.example");
    EXPECT_EQ(
        jsonText(state.toJson()),
        QByteArray(R"({"id":0,"enabled":false,"supabaseUrl":"https://shop.example","tenantId":"",)"
                   R"("userEmail":null,"lastPullAt":1709634030000,"lastPushAt":null})"));
}

TEST(TableLayerFormsTest, SecretsStayOutOfTextAndJson)
{
    User user;
    user.username = QStringLiteral("amina");
    user.passwordHash = QStringLiteral("pbkdf2$topsecret");
    user.passwordSalt = QStringLiteral("salty");
    user.pinHash = QStringLiteral("pinsecret");
    user.recoveryPinHash = QStringLiteral("recoverysecret");
    const QString text = user.toString() + user.toCompanion().toString()
                         + QString::fromUtf8(jsonText(user.toJson()));
    for (const char* secret : {"topsecret", "salty", "pinsecret", "recoverysecret"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
    EXPECT_TRUE(user.toString().startsWith(
        QStringLiteral("User(id: 0, username: amina, passwordHash: <hidden>, ")));
    // An unset secret still reads as unset.
    user.pinHash.reset();
    EXPECT_TRUE(user.toString().contains(QStringLiteral(", pinHash: null, ")));
    UsersCompanion cleared;
    cleared.pinHash = std::optional<QString>();
    EXPECT_TRUE(cleared.toString().contains(QStringLiteral("pinHash: Value(null)")));
}

TEST(TableLayerFormsTest, EqualityAndHashCoverEveryField)
{
    BusinessSetting a;
    BusinessSetting b;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.riyalRatio = 20.0;
    EXPECT_NE(a, b);
    b = a;
    b.showLogo = !a.showLogo;
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));
}

} // namespace
} // namespace varnek
