#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include "core/database/table_ops.h"
#include "core/database/table_registry.h"
#include "core/database/tables/hr_advances_table.h"
#include "core/database/tables/hr_alerts_table.h"
#include "core/database/tables/hr_attendance_table.h"
#include "core/database/tables/hr_bonuses_table.h"
#include "core/database/tables/hr_cnss_declarations_table.h"
#include "core/database/tables/hr_commissions_table.h"
#include "core/database/tables/hr_contracts_table.h"
#include "core/database/tables/hr_employee_documents_table.h"
#include "core/database/tables/hr_employees_table.h"
#include "core/database/tables/hr_leaves_table.h"
#include "core/database/tables/hr_payroll_lines_table.h"
#include "core/database/tables/hr_payrolls_table.h"
#include "core/database/tables/hr_performance_reviews_table.h"
#include "core/database/tables/hr_public_holidays_table.h"
#include "core/database/tables/hr_timesheets_table.h"
#include "support/scratch_database.h"

namespace varnek {
namespace {

constexpr qint64 kDay = 1709251200; // 2024-03-01 00:00 UTC

QString nowDefault()
{
    return QStringLiteral("DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))");
}

QString columnSql(const TableSchema& schema, const char* column)
{
    const int index = schema.indexOf(QString::fromLatin1(column));
    return index < 0 ? QStringLiteral("<no column %1>").arg(QLatin1String(column))
                     : schema.columns[std::size_t(index)].definitionSql();
}

bool isFreshUuidV4(const QVariant& value)
{
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return value.typeId() == QMetaType::QString && v4.match(value.toString()).hasMatch();
}

// --- the shape of every table ------------------------------------------------------------

// Positions count from 1, as the HR conventions list them; 0 = the table has no such column.
struct SharedPositions
{
    int employeeId, createdAt, updatedAt, syncStatus, syncUuid, deletedAt;
};

struct TableShape
{
    const char* name;
    const TableSchema& (*schema)();
    std::function<ColumnValues()> emptyEntry;
    std::size_t columns;
    QStringList required;
    SharedPositions shared;
    // Columns whose definition carries a notable default or constraint, with its exact SQL.
    std::vector<std::pair<const char*, QString>> definitions;
};
void PrintTo(const TableShape& s, std::ostream* os) { *os << s.name; }

QString employeeRef()
{
    return QStringLiteral(R"("employee_id" INTEGER NOT NULL REFERENCES hr_employees (id))");
}
QString pending(const char* column)
{
    return QStringLiteral(R"("%1" TEXT NOT NULL DEFAULT 'pending')").arg(QLatin1String(column));
}
QString now(const char* column)
{
    return QStringLiteral(R"("%1" INTEGER NOT NULL )").arg(QLatin1String(column)) + nowDefault();
}
QString zeroReal(const char* column)
{
    return QStringLiteral(R"("%1" REAL NOT NULL DEFAULT 0.0)").arg(QLatin1String(column));
}
QString trueFlag(const char* column)
{
    return QStringLiteral(R"("%1" INTEGER NOT NULL DEFAULT 1 CHECK ("%1" IN (0, 1)))")
        .arg(QLatin1String(column));
}

// In the order the store creates them: employees first, payrolls before the rows that name them.
std::vector<TableShape> tableShapes()
{
    const QString syncUuid = QStringLiteral(R"("sync_uuid" TEXT NULL)");
    const QString key = QStringLiteral(R"("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT)");
    return {
        {"hr_employees",
         &HrEmployee::schema,
         [] { return HrEmployeesCompanion{}.toColumns(); },
         31,
         {"fullName"},
         {0, 27, 28, 29, 30, 31},
         {{"id", key},
          {"full_name", QStringLiteral(R"("full_name" TEXT NOT NULL)")},
          {"user_id", QStringLiteral(R"("user_id" INTEGER NULL)")},
          {"manager_id", QStringLiteral(R"("manager_id" INTEGER NULL)")},
          {"dependants", QStringLiteral(R"("dependants" INTEGER NOT NULL DEFAULT 0)")},
          {"status", QStringLiteral(R"("status" TEXT NOT NULL DEFAULT 'active')")},
          {"base_salary", zeroReal("base_salary")},
          {"birth_date", QStringLiteral(R"("birth_date" INTEGER NULL)")},
          {"created_at", now("created_at")},
          {"updated_at", now("updated_at")},
          {"sync_status", pending("sync_status")},
          {"sync_uuid", syncUuid},
          {"deleted_at", QStringLiteral(R"("deleted_at" INTEGER NULL)")}}},
        {"hr_contracts",
         &HrContract::schema,
         [] { return HrContractsCompanion{}.toColumns(); },
         20,
         {"employeeId", "contractCode", "startDate", "baseSalary"},
         {2, 16, 17, 18, 19, 20},
         {{"employee_id", employeeRef()},
          {"base_salary", QStringLiteral(R"("base_salary" REAL NOT NULL)")},
          {"housing_allowance", zeroReal("housing_allowance")},
          {"transport_allowance", zeroReal("transport_allowance")},
          {"status", QStringLiteral(R"("status" TEXT NOT NULL DEFAULT 'active')")},
          {"renewal_of", QStringLiteral(R"("renewal_of" INTEGER NULL)")}}},
        {"hr_employee_documents",
         &HrEmployeeDocument::schema,
         [] { return HrEmployeeDocumentsCompanion{}.toColumns(); },
         14,
         {"employeeId", "type", "name", "filePath"},
         {2, 11, 0, 12, 14, 13},
         {{"employee_id", employeeRef()},
          {"uploaded_at", now("uploaded_at")},
          {"sync_uuid", syncUuid}}},
        {"hr_attendance",
         &HrAttendanceData::schema,
         [] { return HrAttendanceCompanion{}.toColumns(); },
         19,
         {"employeeId", "date"},
         {2, 16, 17, 18, 19, 0},
         {{"employee_id", employeeRef()},
          {"date", QStringLiteral(R"("date" INTEGER NOT NULL)")},
          {"early_departure_minutes",
           QStringLiteral(R"("early_departure_minutes" INTEGER NOT NULL DEFAULT 0)")},
          {"status", QStringLiteral(R"("status" TEXT NOT NULL DEFAULT 'present')")}}},
        {"hr_leaves",
         &HrLeave::schema,
         [] { return HrLeavesCompanion{}.toColumns(); },
         17,
         {"employeeId", "type", "startDate", "endDate", "days"},
         {2, 13, 14, 15, 16, 17},
         {{"employee_id", employeeRef()},
          {"days", QStringLiteral(R"("days" REAL NOT NULL)")},
          {"status", pending("status")},
          {"paid", trueFlag("paid")}}},
        {"hr_public_holidays",
         &HrPublicHoliday::schema,
         [] { return HrPublicHolidaysCompanion{}.toColumns(); },
         10,
         {"countryCode", "date", "name"},
         {0, 8, 0, 9, 10, 0},
         {{"paid", trueFlag("paid")},
          {"type", QStringLiteral(R"("type" TEXT NOT NULL DEFAULT 'fixed')")}}},
        {"hr_payrolls",
         &HrPayroll::schema,
         [] { return HrPayrollsCompanion{}.toColumns(); },
         37,
         {"employeeId", "year", "month"},
         {2, 34, 35, 36, 37, 0},
         {{"employee_id", employeeRef()},
          {"absent_days", zeroReal("absent_days")},
          {"total_company_cost", zeroReal("total_company_cost")},
          {"status", QStringLiteral(R"("status" TEXT NOT NULL DEFAULT 'draft')")},
          {"payment_date", QStringLiteral(R"("payment_date" INTEGER NULL)")}}},
        {"hr_payroll_lines",
         &HrPayrollLine::schema,
         [] { return HrPayrollLinesCompanion{}.toColumns(); },
         10,
         {"payrollId", "category", "label", "amount"},
         {0, 9, 0, 0, 10, 0},
         {{"payroll_id",
           QStringLiteral(R"("payroll_id" INTEGER NOT NULL REFERENCES hr_payrolls (id))")},
          {"taxable", trueFlag("taxable")},
          {"social_security_base", trueFlag("social_security_base")}}},
        {"hr_advances",
         &HrAdvance::schema,
         [] { return HrAdvancesCompanion{}.toColumns(); },
         15,
         {"employeeId", "amount", "monthlyDeduction", "remainingAmount"},
         {2, 12, 13, 14, 15, 0},
         {{"employee_id", employeeRef()},
          {"request_date", now("request_date")},
          {"status", pending("status")},
          {"months_to_repay", QStringLiteral(R"("months_to_repay" INTEGER NOT NULL DEFAULT 1)")}}},
        {"hr_bonuses",
         &HrBonuse::schema,
         [] { return HrBonusesCompanion{}.toColumns(); },
         13,
         {"employeeId", "type", "amount"},
         {2, 11, 0, 12, 13, 0},
         {{"employee_id", employeeRef()},
          {"payroll_id", QStringLiteral(R"("payroll_id" INTEGER NULL REFERENCES hr_payrolls (id))")},
          {"date", now("date")},
          {"status", pending("status")},
          {"taxable", trueFlag("taxable")}}},
        {"hr_commissions",
         &HrCommission::schema,
         [] { return HrCommissionsCompanion{}.toColumns(); },
         12,
         {"employeeId", "baseAmount", "percentage", "amount"},
         {2, 10, 0, 11, 12, 0},
         {{"employee_id", employeeRef()},
          {"order_id", QStringLiteral(R"("order_id" INTEGER NULL)")},
          {"paid_in_payroll_id",
           QStringLiteral(R"("paid_in_payroll_id" INTEGER NULL REFERENCES hr_payrolls (id))")},
          {"status", pending("status")},
          {"earned_at", now("earned_at")}}},
        {"hr_cnss_declarations",
         &HrCnssDeclaration::schema,
         [] { return HrCnssDeclarationsCompanion{}.toColumns(); },
         19,
         {"year", "month"},
         {0, 16, 17, 18, 19, 0},
         {{"employees_count", QStringLiteral(R"("employees_count" INTEGER NOT NULL DEFAULT 0)")},
          {"total_amo_employer", zeroReal("total_amo_employer")},
          {"generated_at", QStringLiteral(R"("generated_at" INTEGER NULL)")},
          {"status", QStringLiteral(R"("status" TEXT NOT NULL DEFAULT 'draft')")}}},
        {"hr_performance_reviews",
         &HrPerformanceReview::schema,
         [] { return HrPerformanceReviewsCompanion{}.toColumns(); },
         21,
         {"employeeId", "periodStart", "periodEnd"},
         {2, 18, 19, 20, 21, 0},
         {{"employee_id", employeeRef()},
          {"sales_count", QStringLiteral(R"("sales_count" INTEGER NOT NULL DEFAULT 0)")},
          {"absence_rate", zeroReal("absence_rate")},
          {"rating", QStringLiteral(R"("rating" INTEGER NULL)")},
          {"status", QStringLiteral(R"("status" TEXT NOT NULL DEFAULT 'draft')")}}},
        {"hr_timesheets",
         &HrTimesheet::schema,
         [] { return HrTimesheetsCompanion{}.toColumns(); },
         14,
         {"employeeId", "year", "month"},
         {2, 0, 0, 13, 14, 0},
         {{"employee_id", employeeRef()},
          {"regular_hours", zeroReal("regular_hours")},
          {"late_minutes", QStringLiteral(R"("late_minutes" INTEGER NOT NULL DEFAULT 0)")},
          {"generated_at", now("generated_at")}}},
        {"hr_alerts",
         &HrAlert::schema,
         [] { return HrAlertsCompanion{}.toColumns(); },
         13,
         {"type", "title"},
         {3, 11, 0, 12, 13, 0},
         // An alert may name an employee that is not (or no longer) on this device.
         {{"employee_id", QStringLiteral(R"("employee_id" INTEGER NULL)")},
          {"severity", QStringLiteral(R"("severity" TEXT NOT NULL DEFAULT 'info')")}}},
    };
}

class HrTablesShapeTest : public ::testing::TestWithParam<TableShape>
{};

TEST_P(HrTablesShapeTest, ColumnsRequiredFieldsAndDefinitionsAreAsDeclared)
{
    const TableShape& t = GetParam();
    const TableSchema& schema = t.schema();
    EXPECT_EQ(schema.name(), QLatin1String(t.name));
    ASSERT_EQ(schema.columns.size(), t.columns);

    QStringList missing;
    for (const IntegrityFailure& f : verifyIntegrity(schema, t.emptyEntry(), true)) {
        EXPECT_EQ(f.message, QStringLiteral("This value was required, but isn't present"));
        missing.append(f.field);
    }
    EXPECT_EQ(missing, t.required);
    EXPECT_TRUE(verifyIntegrity(schema, t.emptyEntry(), false).empty());

    // The key is the auto-increment id in first place, with no separate key clause.
    EXPECT_EQ(schema.columns.front().definitionSql(),
              QStringLiteral(R"("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT)"));
    EXPECT_EQ(schema.primaryKey, std::vector<int>{0});
    EXPECT_FALSE(schema.hasRowId);

    const std::pair<const char*, int> shared[] = {
        {"employee_id", t.shared.employeeId}, {"created_at", t.shared.createdAt},
        {"updated_at", t.shared.updatedAt},   {"sync_status", t.shared.syncStatus},
        {"sync_uuid", t.shared.syncUuid},     {"deleted_at", t.shared.deletedAt},
    };
    for (const auto& [column, position] : shared)
        EXPECT_EQ(schema.indexOf(QString::fromLatin1(column)) + 1, position) << column;

    // Only sync_uuid is filled by the program, and no HR column is hidden.
    for (const ColumnSchema& column : schema.columns) {
        const bool isSyncUuid = QLatin1String(column.sqlName) == QLatin1String("sync_uuid");
        EXPECT_EQ(column.clientDefault == ClientDefault::UuidV4, isSyncUuid) << column.sqlName;
        EXPECT_FALSE(column.secret) << column.sqlName;
        EXPECT_EQ(column.minLength, -1) << column.sqlName;
        EXPECT_EQ(column.maxLength, -1) << column.sqlName;
    }
    if (t.shared.createdAt) {
        EXPECT_EQ(columnSql(schema, "created_at"), now("created_at"));
    }
    if (t.shared.syncStatus) {
        EXPECT_EQ(columnSql(schema, "sync_status"), pending("sync_status"));
    }
    EXPECT_EQ(columnSql(schema, "sync_uuid"), QStringLiteral(R"("sync_uuid" TEXT NULL)"));
    for (const auto& [column, sql] : t.definitions)
        EXPECT_EQ(columnSql(schema, column), sql) << column;
}

INSTANTIATE_TEST_SUITE_P(Tables, HrTablesShapeTest, ::testing::ValuesIn(tableShapes()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(HrTablesSchemaTest, RegistryCreatesTheHrTablesInOrderOnAFreshFile)
{
    QStringList expected;
    for (const TableShape& t : tableShapes())
        expected.append(QString::fromLatin1(t.name));
    QStringList declared;
    for (const TableSchema* table : declaredTables()) {
        if (table->name().startsWith(QLatin1String("hr_")))
            declared.append(table->name());
    }
    EXPECT_EQ(declared, expected);

    // Created in that order, every reference names a table that already exists.
    testing::ScratchDatabase db;
    for (const TableSchema* table : declaredTables()) {
        if (table->name().startsWith(QLatin1String("hr_")))
            db.connection().executeScript(table->createTableSql());
    }
    EXPECT_EQ(db.connection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                         "AND name LIKE 'hr\\_%' ESCAPE '\\'"))
                  .toInt(),
              15);
    // No index of any kind covers sync_uuid (nor anything else).
    EXPECT_EQ(db.connection()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                         "AND tbl_name LIKE 'hr\\_%' ESCAPE '\\'"))
                  .toInt(),
              0);
}

// --- writing and reading ------------------------------------------------------------------

class HrTablesWriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.create<HrEmployee, HrContract, HrEmployeeDocument, HrAttendanceData, HrLeave,
                  HrPublicHoliday, HrPayroll, HrPayrollLine, HrAdvance, HrBonuse, HrCommission,
                  HrCnssDeclaration, HrPerformanceReview, HrTimesheet, HrAlert>();
        employeeId = insertRow(db.connection(),
                               HrEmployeesCompanion::insert(QStringLiteral("Amina Benali")));
        payrollId = insertRow(db.connection(), HrPayrollsCompanion::insert(employeeId, 2024, 3));
    }

    template <class Row>
    Row read(qint64 id)
    {
        const auto row = selectFirst<Row>(
            db.connection(),
            QStringLiteral("SELECT * FROM \"%1\" WHERE id = ?").arg(Row::schema().name()), {id});
        if (!row)
            throw std::runtime_error("no row");
        return *row;
    }

    QVariant stored(const char* table, const char* column, qint64 id)
    {
        return db.connection().scalar(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE id = ?")
                                          .arg(QLatin1String(column), QLatin1String(table)),
                                      {id});
    }

    testing::ScratchDatabase db;
    qint64 employeeId = 0;
    qint64 payrollId = 0;
};

struct MinimalInsert
{
    const char* table;
    std::function<qint64(SqlConnection&, qint64 employee, qint64 payroll)> insert;
};

TEST_F(HrTablesWriteTest, InsertWithOnlyRequiredValuesStampsTheSharedColumns)
{
    const MinimalInsert inserts[] = {
        {"hr_employees",
         [](SqlConnection& c, qint64, qint64) {
             return insertRow(c, HrEmployeesCompanion::insert(QStringLiteral("Youssef")));
         }},
        {"hr_contracts",
         [](SqlConnection& c, qint64 e, qint64) {
             return insertRow(c,
                              HrContractsCompanion::insert(e, QStringLiteral("C-1"), kDay, 4000.0));
         }},
        {"hr_employee_documents",
         [](SqlConnection& c, qint64 e, qint64) {
             return insertRow(c, HrEmployeeDocumentsCompanion::insert(
                                     e, QStringLiteral("cin"), QStringLiteral("cin.pdf"),
                                     QStringLiteral("/docs/cin.pdf")));
         }},
        {"hr_attendance",
         [](SqlConnection& c, qint64 e, qint64) {
             return insertRow(c, HrAttendanceCompanion::insert(e, kDay));
         }},
        {"hr_leaves",
         [](SqlConnection& c, qint64 e, qint64) {
             return insertRow(c, HrLeavesCompanion::insert(e, QStringLiteral("annual"), kDay,
                                                           kDay + 86400, 2.0));
         }},
        {"hr_public_holidays",
         [](SqlConnection& c, qint64, qint64) {
             return insertRow(c, HrPublicHolidaysCompanion::insert(
                                     QStringLiteral("MA"), kDay, QStringLiteral("Fête du Trône")));
         }},
        {"hr_payrolls",
         [](SqlConnection& c, qint64 e, qint64) {
             return insertRow(c, HrPayrollsCompanion::insert(e, 2024, 4));
         }},
        {"hr_payroll_lines",
         [](SqlConnection& c, qint64, qint64 p) {
             return insertRow(c, HrPayrollLinesCompanion::insert(p, QStringLiteral("earning"),
                                                                 QStringLiteral("Base"), 4000.0));
         }},
        {"hr_advances",
         [](SqlConnection& c, qint64 e, qint64) {
             return insertRow(c, HrAdvancesCompanion::insert(e, 1200.0, 1200.0, 1200.0));
         }},
        {"hr_bonuses",
         [](SqlConnection& c, qint64 e, qint64) {
             return insertRow(c, HrBonusesCompanion::insert(e, QStringLiteral("eid"), 500.0));
         }},
        {"hr_commissions",
         [](SqlConnection& c, qint64 e, qint64) {
             return insertRow(c, HrCommissionsCompanion::insert(e, 1000.0, 5.0, 50.0));
         }},
        {"hr_cnss_declarations",
         [](SqlConnection& c, qint64, qint64) {
             return insertRow(c, HrCnssDeclarationsCompanion::insert(2024, 3));
         }},
        {"hr_performance_reviews",
         [](SqlConnection& c, qint64 e, qint64) {
             return insertRow(c, HrPerformanceReviewsCompanion::insert(e, kDay, kDay + 30 * 86400));
         }},
        {"hr_timesheets",
         [](SqlConnection& c, qint64 e, qint64) {
             return insertRow(c, HrTimesheetsCompanion::insert(e, 2024, 3));
         }},
        {"hr_alerts",
         [](SqlConnection& c, qint64, qint64) {
             return insertRow(c, HrAlertsCompanion::insert(QStringLiteral("birthday"),
                                                           QStringLiteral("Anniversaire")));
         }},
    };
    QSet<QString> uuids;
    for (const TableShape& shape : tableShapes()) {
        const auto it = std::find_if(std::begin(inserts), std::end(inserts),
                                     [&](const MinimalInsert& m) {
                                         return QLatin1String(m.table) == QLatin1String(shape.name);
                                     });
        ASSERT_NE(it, std::end(inserts)) << shape.name;
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const qint64 id = it->insert(db.connection(), employeeId, payrollId);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        ASSERT_GT(id, 0) << shape.name;

        const QVariant uuid = stored(shape.name, "sync_uuid", id);
        EXPECT_TRUE(isFreshUuidV4(uuid)) << shape.name << " " << uuid.toString().toStdString();
        uuids.insert(uuid.toString());
        if (shape.shared.syncStatus) {
            EXPECT_EQ(stored(shape.name, "sync_status", id).toString(), QStringLiteral("pending"))
                << shape.name;
        }
        for (const char* time : {"created_at", "updated_at", "generated_at", "uploaded_at",
                                 "request_date", "earned_at"}) {
            const int index = shape.schema().indexOf(QString::fromLatin1(time));
            if (index < 0 || !shape.schema().columns[std::size_t(index)].sqlDefault)
                continue;
            const QVariant value = stored(shape.name, time, id);
            EXPECT_EQ(value.typeId(), QMetaType::LongLong) << shape.name << "." << time;
            EXPECT_GE(value.toLongLong(), before) << shape.name << "." << time;
            EXPECT_LE(value.toLongLong(), after) << shape.name << "." << time;
        }
    }
    EXPECT_EQ(uuids.size(), 15);
}

TEST_F(HrTablesWriteTest, OptionalNotNullColumnsTakeTheirDefaults)
{
    const HrEmployee employee = read<HrEmployee>(employeeId);
    EXPECT_EQ(employee.fullName, QStringLiteral("Amina Benali"));
    EXPECT_EQ(employee.dependants, 0);
    EXPECT_EQ(employee.status, QStringLiteral("active"));
    EXPECT_EQ(employee.baseSalary, 0.0);
    EXPECT_EQ(employee.deletedAt, std::nullopt);
    EXPECT_EQ(employee.userId, std::nullopt);
    // A row with every nullable field null (the cloud identity too) writes back only its
    // eight NOT NULL columns, while its JSON keeps every key.
    HrEmployee bare = employee;
    bare.syncUuid = std::nullopt;
    EXPECT_EQ(employee.toColumns().size(), 9u);
    EXPECT_EQ(bare.toColumns().size(), 8u);
    EXPECT_EQ(bare.toJson().size(), 31);

    const HrPayroll payroll = read<HrPayroll>(payrollId);
    EXPECT_EQ(payroll.status, QStringLiteral("draft"));
    EXPECT_EQ(payroll.netSalary, 0.0);
    EXPECT_EQ(payroll.paymentDate, std::nullopt);
    EXPECT_EQ(payroll.branchId, std::nullopt);

    HrLeavesCompanion halfDay = HrLeavesCompanion::insert(employeeId, QStringLiteral("sick"),
                                                          1709251200, 1709251200, 0.5);
    const HrLeave leave = read<HrLeave>(insertRow(db.connection(), halfDay));
    EXPECT_EQ(leave.status, QStringLiteral("pending"));
    EXPECT_TRUE(leave.paid);
    EXPECT_EQ(leave.days, 0.5);
    EXPECT_EQ(leave.approverId, std::nullopt);

    const HrPublicHoliday holiday = read<HrPublicHoliday>(
        insertRow(db.connection(),
                  HrPublicHolidaysCompanion::insert(QStringLiteral("MA"), 1709251200, QString())));
    EXPECT_TRUE(holiday.paid);
    EXPECT_EQ(holiday.type, QStringLiteral("fixed"));
    EXPECT_EQ(holiday.name, QString());

    const HrPayrollLine line = read<HrPayrollLine>(insertRow(
        db.connection(),
        HrPayrollLinesCompanion::insert(payrollId, QString(), QStringLiteral("Retenue"), -150.5)));
    EXPECT_TRUE(line.taxable);
    EXPECT_TRUE(line.socialSecurityBase);
    EXPECT_EQ(line.amount, -150.5);

    const HrAdvance advance = read<HrAdvance>(
        insertRow(db.connection(), HrAdvancesCompanion::insert(employeeId, 900.0, 300.0, 900.0)));
    EXPECT_EQ(advance.monthsToRepay, 1);
    EXPECT_EQ(advance.status, QStringLiteral("pending"));
    EXPECT_EQ(advance.approvedAt, std::nullopt);

    const HrBonuse bonus = read<HrBonuse>(insertRow(
        db.connection(), HrBonusesCompanion::insert(employeeId, QStringLiteral("eid"), 300.0)));
    EXPECT_TRUE(bonus.taxable);
    EXPECT_EQ(bonus.status, QStringLiteral("pending"));
    EXPECT_EQ(bonus.payrollId, std::nullopt);

    const HrAttendanceData day = read<HrAttendanceData>(
        insertRow(db.connection(), HrAttendanceCompanion::insert(employeeId, 1709251200)));
    EXPECT_EQ(day.status, QStringLiteral("present"));
    EXPECT_EQ(day.workedMinutes + day.overtimeMinutes + day.lateMinutes + day.earlyDepartureMinutes,
              0);
    EXPECT_EQ(day.checkIn, std::nullopt);

    const HrTimesheet sheet = read<HrTimesheet>(
        insertRow(db.connection(), HrTimesheetsCompanion::insert(employeeId, 2024, 3)));
    EXPECT_EQ(sheet.regularHours, 0.0);
    EXPECT_EQ(sheet.totalDays, 0);

    const HrCnssDeclaration declaration = read<HrCnssDeclaration>(
        insertRow(db.connection(), HrCnssDeclarationsCompanion::insert(2024, 3)));
    EXPECT_EQ(declaration.status, QStringLiteral("draft"));
    EXPECT_EQ(declaration.generatedAt, std::nullopt);

    const HrPerformanceReview review = read<HrPerformanceReview>(
        insertRow(db.connection(),
                  HrPerformanceReviewsCompanion::insert(employeeId, 1709251200, 1711929599)));
    EXPECT_EQ(review.status, QStringLiteral("draft"));
    EXPECT_EQ(review.rating, std::nullopt);

    const HrAlert alert = read<HrAlert>(insertRow(
        db.connection(), HrAlertsCompanion::insert(QStringLiteral("other"), QStringLiteral("x"))));
    EXPECT_EQ(alert.severity, QStringLiteral("info"));
    EXPECT_EQ(alert.dismissedAt, std::nullopt);

    const HrContract contract = read<HrContract>(
        insertRow(db.connection(), HrContractsCompanion::insert(employeeId, QStringLiteral("C-7"),
                                                                1709251200, 5000.0)));
    EXPECT_EQ(contract.housingAllowance, 0.0);
    EXPECT_EQ(contract.transportAllowance, 0.0);
    EXPECT_EQ(contract.status, QStringLiteral("active"));
    EXPECT_EQ(contract.endDate, std::nullopt);
}

TEST_F(HrTablesWriteTest, SyncUuidIsComputedOnlyForAnAbsentSlot)
{
    HrAlertsCompanion fromCloud = HrAlertsCompanion::insert(QStringLiteral("birthday"),
                                                            QStringLiteral("t"));
    fromCloud.syncUuid = std::optional<QString>(
        QStringLiteral("0f6c2a8e-1111-4222-8333-444455556666"));
    EXPECT_EQ(stored("hr_alerts", "sync_uuid", insertRow(db.connection(), fromCloud)).toString(),
              QStringLiteral("0f6c2a8e-1111-4222-8333-444455556666"));

    HrAlertsCompanion withNull = HrAlertsCompanion::insert(QStringLiteral("birthday"),
                                                           QStringLiteral("t"));
    withNull.syncUuid = std::optional<QString>();
    EXPECT_TRUE(stored("hr_alerts", "sync_uuid", insertRow(db.connection(), withNull)).isNull());

    // No unique index: two rows may carry the same cloud identity.
    EXPECT_NO_THROW(insertRow(db.connection(), fromCloud));
}

// --- references ---------------------------------------------------------------------------

struct ReferenceCase
{
    const char* what;
    std::function<void(SqlConnection&, qint64 employee, qint64 payroll)> write;
    bool refused;
};

TEST_F(HrTablesWriteTest, ReferencesToEmployeesAndPayrollsAreEnforced)
{
    const qint64 nobody = 9999;
    const ReferenceCase cases[] = {
        {"contract of a missing employee",
         [&](SqlConnection& c, qint64, qint64) {
             insertRow(c, HrContractsCompanion::insert(nobody, QStringLiteral("C"), 0, 1.0));
         },
         true},
        {"document of a missing employee",
         [&](SqlConnection& c, qint64, qint64) {
             insertRow(c, HrEmployeeDocumentsCompanion::insert(nobody, QStringLiteral("cv"),
                                                               QStringLiteral("a"),
                                                               QStringLiteral("b")));
         },
         true},
        {"attendance of a missing employee",
         [&](SqlConnection& c, qint64, qint64) {
             insertRow(c, HrAttendanceCompanion::insert(nobody, 0));
         },
         true},
        {"timesheet of a missing employee",
         [&](SqlConnection& c, qint64, qint64) {
             insertRow(c, HrTimesheetsCompanion::insert(nobody, 2024, 1));
         },
         true},
        {"leave of a missing employee",
         [&](SqlConnection& c, qint64, qint64) {
             insertRow(c, HrLeavesCompanion::insert(nobody, QStringLiteral("sick"), 0, 0, 1.0));
         },
         true},
        {"payroll of a missing employee",
         [&](SqlConnection& c, qint64, qint64) {
             insertRow(c, HrPayrollsCompanion::insert(nobody, 2024, 1));
         },
         true},
        {"advance of a missing employee",
         [&](SqlConnection& c, qint64, qint64) {
             insertRow(c, HrAdvancesCompanion::insert(nobody, 1.0, 1.0, 1.0));
         },
         true},
        {"bonus of a missing employee",
         [&](SqlConnection& c, qint64, qint64) {
             insertRow(c, HrBonusesCompanion::insert(nobody, QStringLiteral("eid"), 1.0));
         },
         true},
        {"commission of a missing employee",
         [&](SqlConnection& c, qint64, qint64) {
             insertRow(c, HrCommissionsCompanion::insert(nobody, 1.0, 1.0, 1.0));
         },
         true},
        {"review of a missing employee",
         [&](SqlConnection& c, qint64, qint64) {
             insertRow(c, HrPerformanceReviewsCompanion::insert(nobody, 0, 0));
         },
         true},
        {"line of a missing payroll",
         [&](SqlConnection& c, qint64, qint64) {
             insertRow(c, HrPayrollLinesCompanion::insert(nobody, QStringLiteral("x"),
                                                          QStringLiteral("y"), 1.0));
         },
         true},
        {"bonus paid in a missing payroll",
         [&](SqlConnection& c, qint64 e, qint64) {
             HrBonusesCompanion b = HrBonusesCompanion::insert(e, QStringLiteral("eid"), 1.0);
             b.payrollId = std::optional<qint64>(nobody);
             insertRow(c, b);
         },
         true},
        {"commission paid in a missing payroll",
         [&](SqlConnection& c, qint64 e, qint64) {
             HrCommissionsCompanion m = HrCommissionsCompanion::insert(e, 1.0, 1.0, 1.0);
             m.paidInPayrollId = std::optional<qint64>(nobody);
             insertRow(c, m);
         },
         true},
        {"moving a leave to a missing employee",
         [&](SqlConnection& c, qint64 e, qint64) {
             const qint64 id = insertRow(
                 c, HrLeavesCompanion::insert(e, QStringLiteral("sick"), 0, 0, 1.0));
             HrLeavesCompanion move;
             move.employeeId = nobody;
             updateRows(c, move, QStringLiteral("id = ?"), {id});
         },
         true},
        {"bonus paid in an existing payroll",
         [&](SqlConnection& c, qint64 e, qint64 p) {
             HrBonusesCompanion b = HrBonusesCompanion::insert(e, QStringLiteral("eid"), 1.0);
             b.payrollId = std::optional<qint64>(p);
             insertRow(c, b);
         },
         false},
        {"commission with a null payroll",
         [&](SqlConnection& c, qint64 e, qint64) {
             HrCommissionsCompanion m = HrCommissionsCompanion::insert(e, 1.0, 1.0, 1.0);
             m.paidInPayrollId = std::optional<qint64>();
             insertRow(c, m);
         },
         false},
        {"alert naming a missing employee",
         [&](SqlConnection& c, qint64, qint64) {
             HrAlertsCompanion a = HrAlertsCompanion::insert(QStringLiteral("birthday"),
                                                             QStringLiteral("t"));
             a.employeeId = std::optional<qint64>(nobody);
             insertRow(c, a);
         },
         false},
        {"contract renewing a missing contract",
         [&](SqlConnection& c, qint64 e, qint64) {
             HrContractsCompanion k = HrContractsCompanion::insert(e, QStringLiteral("C"), 0, 1.0);
             k.renewalOf = std::optional<qint64>(nobody);
             insertRow(c, k);
         },
         false},
        {"employee naming a missing user, branch and manager",
         [&](SqlConnection& c, qint64, qint64) {
             HrEmployeesCompanion x = HrEmployeesCompanion::insert(QStringLiteral("x"));
             x.userId = std::optional<qint64>(nobody);
             x.branchId = std::optional<qint64>(nobody);
             x.managerId = std::optional<qint64>(nobody);
             insertRow(c, x);
         },
         false},
    };
    for (const ReferenceCase& c : cases) {
        if (c.refused) {
            EXPECT_THROW(c.write(db.connection(), employeeId, payrollId), SqlError) << c.what;
        } else {
            EXPECT_NO_THROW(c.write(db.connection(), employeeId, payrollId)) << c.what;
        }
    }
    EXPECT_EQ(db.connection().select(QStringLiteral("PRAGMA foreign_key_check")).size(), 0u);
}

TEST_F(HrTablesWriteTest, ReferencedEmployeesAndPayrollsCannotBeDeleted)
{
    insertRow(db.connection(), HrPayrollLinesCompanion::insert(payrollId, QStringLiteral("earning"),
                                                               QStringLiteral("Base"), 1.0));
    EXPECT_THROW(db.connection().execute(QStringLiteral("DELETE FROM hr_payrolls WHERE id = ?"),
                                         {payrollId}),
                 SqlError);
    EXPECT_THROW(db.connection().execute(QStringLiteral("DELETE FROM hr_employees WHERE id = ?"),
                                         {employeeId}),
                 SqlError);

    // Nothing references a contract, so the one a renewal names may go.
    const qint64 old = insertRow(
        db.connection(), HrContractsCompanion::insert(employeeId, QStringLiteral("C-1"), 0, 1.0));
    HrContractsCompanion renewal = HrContractsCompanion::insert(employeeId, QStringLiteral("C-2"),
                                                                0, 1.0);
    renewal.renewalOf = std::optional<qint64>(old);
    insertRow(db.connection(), renewal);
    EXPECT_NO_THROW(
        db.connection().execute(QStringLiteral("DELETE FROM hr_contracts WHERE id = ?"), {old}));

    // An employee that no row names is deletable.
    const qint64 lone = insertRow(db.connection(),
                                  HrEmployeesCompanion::insert(QStringLiteral("lone")));
    EXPECT_NO_THROW(
        db.connection().execute(QStringLiteral("DELETE FROM hr_employees WHERE id = ?"), {lone}));
}

// --- updates, soft delete, validation -----------------------------------------------------

TEST_F(HrTablesWriteTest, SoftDeleteAndStatusChangeTouchOnlyTheirColumns)
{
    HrEmployeesCompanion full = HrEmployeesCompanion::insert(QStringLiteral("Karim"));
    full.phone = std::optional<QString>(QStringLiteral("0600000000"));
    full.baseSalary = 3500.0;
    full.managerId = std::optional<qint64>(employeeId);
    const qint64 id = insertRow(db.connection(), full);
    db.connection().execute(QStringLiteral("UPDATE hr_employees SET created_at = 1000, updated_at "
                                           "= 1000, sync_status = 'x' WHERE id = ?"),
                            {id});
    const HrEmployee before = read<HrEmployee>(id);

    HrEmployeesCompanion softDelete;
    softDelete.status = QStringLiteral("terminated");
    softDelete.updatedAt = 2000;
    softDelete.deletedAt = std::optional<qint64>(2000);
    softDelete.syncStatus = QStringLiteral("pending");
    EXPECT_TRUE(verifyIntegrity(HrEmployee::schema(), softDelete.toColumns(), false).empty());
    EXPECT_EQ(updateRows(db.connection(), softDelete, QStringLiteral("id = ?"), {id}), 1);

    HrEmployee expected = before;
    expected.status = QStringLiteral("terminated");
    expected.updatedAt = 2000;
    expected.deletedAt = 2000;
    expected.syncStatus = QStringLiteral("pending");
    EXPECT_EQ(read<HrEmployee>(id), expected);

    // A later status change keeps the deletion time.
    HrEmployeesCompanion status;
    status.status = QStringLiteral("onLeave");
    updateRows(db.connection(), status, QStringLiteral("id = ?"), {id});
    EXPECT_EQ(read<HrEmployee>(id).deletedAt, 2000);

    // Writing a loaded row back never clears a nullable column stored meanwhile.
    const HrEmployee loaded = read<HrEmployee>(id);
    db.connection().execute(QStringLiteral("UPDATE hr_employees SET iban = 'MA64' WHERE id = ?"),
                            {id});
    updateRows(db.connection(), loaded.toCompanion(HrEmployee::NullsAs::Absent),
               QStringLiteral("id = ?"), {id});
    EXPECT_EQ(read<HrEmployee>(id).iban, QStringLiteral("MA64"));
}

TEST_F(HrTablesWriteTest, DismissingAnAlertChangesOnlyTheDismissalColumns)
{
    HrAlertsCompanion entry = HrAlertsCompanion::insert(QStringLiteral("contractExpiring"),
                                                        QStringLiteral("Fin de contrat"));
    entry.employeeId = std::optional<qint64>(employeeId);
    entry.dueDate = std::optional<qint64>(1711929600);
    entry.actionUrl = std::optional<QString>(QStringLiteral("/hr/employees/1"));
    const qint64 id = insertRow(db.connection(), entry);
    db.connection().execute(QStringLiteral("UPDATE hr_alerts SET dismissed_by = 7 WHERE id = ?"),
                            {id});
    const HrAlert before = read<HrAlert>(id);

    HrAlertsCompanion dismissal;
    dismissal.dismissedAt = std::optional<qint64>(1711000000);
    dismissal.dismissedBy = std::optional<qint64>();
    dismissal.syncStatus = QStringLiteral("pending");
    updateRows(db.connection(), dismissal, QStringLiteral("id = ?"), {id});

    HrAlert expected = before;
    expected.dismissedAt = 1711000000;
    expected.dismissedBy = std::nullopt;
    EXPECT_EQ(read<HrAlert>(id), expected);
}

TEST(HrTablesIntegrityTest, NullInANotNullColumnWithADefaultIsRefused)
{
    const TableSchema& schema = HrCnssDeclaration::schema();
    ColumnValues values{{schema.indexOf(QStringLiteral("year")), qint64(2024)},
                        {schema.indexOf(QStringLiteral("month")), qint64(3)},
                        {schema.indexOf(QStringLiteral("submitted_at")), QVariant()},
                        {schema.indexOf(QStringLiteral("status")), QVariant()}};
    const auto failures = verifyIntegrity(schema, values, true);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].field, QStringLiteral("status"));
    EXPECT_EQ(failures[0].message,
              QStringLiteral("This column is not nullable and doesn't have a default value. "
                             "Null fields thus can't be inserted."));
}

TEST(HrTablesIntegrityTest, RefusedInsertNamesTheMissingFieldsInColumnOrder)
{
    testing::ScratchDatabase db;
    db.create<HrEmployee, HrLeave>();
    HrLeavesCompanion entry;
    entry.employeeId = 1;
    entry.startDate = 0;
    entry.endDate = 0;
    entry.reason = std::optional<QString>(QStringLiteral("مرض"));
    try {
        insertRow(db.connection(), entry);
        FAIL() << "a leave without kind and days must be refused";
    } catch (const InvalidDataError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Sorry, HrLeavesCompanion cannot be used for that because: \n")));
        EXPECT_TRUE(e.message().endsWith(
            QStringLiteral(" cannot be used for that because: \n"
                           "• type: This value was required, but isn't present\n"
                           "• days: This value was required, but isn't present\n")));
        EXPECT_FALSE(e.message().contains(QStringLiteral("مرض"))); // values stay out of error texts
    }
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM hr_leaves")).toInt(), 0);
}

// --- stored forms ---------------------------------------------------------------------------

TEST_F(HrTablesWriteTest, StoredFormsAreReadByKind)
{
    HrEmployeesCompanion entry = HrEmployeesCompanion::insert(QStringLiteral("أمينة بنعلي"));
    entry.notes = std::optional<QString>(QStringLiteral("ملاحظة — note"));
    entry.gender = std::optional<QString>(
        QStringLiteral("f")); // outside the listed codes: kept as is
    entry.status = QStringLiteral("ACTIVE");
    const qint64 id = insertRow(db.connection(), entry);
    HrEmployee employee = read<HrEmployee>(id);
    EXPECT_EQ(employee.fullName, QStringLiteral("أمينة بنعلي"));
    EXPECT_EQ(employee.notes, QStringLiteral("ملاحظة — note"));
    EXPECT_EQ(employee.gender, QStringLiteral("f"));
    EXPECT_EQ(employee.status, QStringLiteral("ACTIVE"));

    // A real in an integer column is cut toward zero; an integer in a real column reads as a real.
    db.connection().execute(
        QStringLiteral("UPDATE hr_employees SET dependants = 2.9, base_salary = 4000, "
                       "hire_date = -1 WHERE id = ?"),
        {id});
    employee = read<HrEmployee>(id);
    EXPECT_EQ(employee.dependants, 2);
    EXPECT_EQ(employee.baseSalary, 4000.0);
    EXPECT_EQ(employee.hireDate, -1);

    // A boolean column admits 0 and 1 only; a damaged file's 2 still reads as true.
    const qint64 leave = insertRow(
        db.connection(),
        HrLeavesCompanion::insert(employeeId, QStringLiteral("unpaid"), 0, 0, 1.0));
    EXPECT_THROW(db.connection().execute(
                     QStringLiteral("UPDATE hr_leaves SET paid = 2 WHERE id = ?"), {leave}),
                 SqlError);
    db.connection().execute(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
    db.connection().execute(QStringLiteral("UPDATE hr_leaves SET paid = 2 WHERE id = ?"), {leave});
    EXPECT_TRUE(read<HrLeave>(leave).paid);

    // NULL in a NOT NULL column gives no record.
    db.connection().execute(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
    db.connection().executeScript(
        QStringLiteral("CREATE TABLE loose_payrolls AS SELECT * FROM hr_payrolls; UPDATE "
                       "loose_payrolls SET net_salary = NULL;"));
    EXPECT_THROW(
        selectRows<HrPayroll>(db.connection(), QStringLiteral("SELECT * FROM loose_payrolls")),
        SqlError);
}

TEST(HrTablesFormsTest, TextAndJsonFormsUseTheDeclaredNames)
{
    HrBonuse bonus;
    bonus.id = 4;
    bonus.amount = 250.0;
    bonus.taxable = false;
    bonus.date = 1709251200;
    EXPECT_TRUE(bonus.toString().startsWith(
        QStringLiteral("HrBonuse(id: 4, employeeId: 0, payrollId: null, type: , amount: 250.0, ")))
        << bonus.toString().toStdString();
    EXPECT_TRUE(
        QString::fromUtf8(jsonText(bonus.toJson())).contains(QLatin1String(R"("taxable":false)")));
    EXPECT_TRUE(QString::fromUtf8(jsonText(bonus.toJson()))
                    .contains(QLatin1String(R"("date":1709251200000)")));

    const HrAlertsCompanion alert = HrAlertsCompanion::insert(QStringLiteral("birthday"),
                                                              QStringLiteral("t"));
    EXPECT_TRUE(alert.toString().startsWith(
        QStringLiteral("HrAlertsCompanion(id: Value.absent(), type: Value(birthday), ")));
    EXPECT_TRUE(HrPublicHoliday{}.toString().startsWith(
        QStringLiteral("HrPublicHoliday(id: 0, countryCode: ")));
    EXPECT_TRUE(HrAttendanceData{}.toString().startsWith(QStringLiteral("HrAttendanceData(")));
    EXPECT_TRUE(
        HrAttendanceCompanion{}.toString().startsWith(QStringLiteral("HrAttendanceCompanion(")));

    // The documents' JSON ends with the cloud identity, after the deletion time.
    HrEmployeeDocument document;
    document.deletedAt = 1709251200;
    const JsonFields fields = document.toJson();
    ASSERT_EQ(fields.size(), 14);
    EXPECT_EQ(fields.at(12).first, QStringLiteral("deletedAt"));
    EXPECT_EQ(fields.at(12).second.toDouble(), 1709251200000.0);
    EXPECT_EQ(fields.last().first, QStringLiteral("syncUuid"));
    EXPECT_TRUE(fields.last().second.isNull());

    // Rows that differ in one field only are different rows.
    HrAdvance a;
    HrAdvance b = a;
    b.remainingAmount = 0.01;
    EXPECT_NE(a, b);
    HrAttendanceData c;
    HrAttendanceData d = c;
    d.syncUuid = QStringLiteral("u");
    EXPECT_NE(c, d);
    EXPECT_NE(qHash(c), qHash(d));
}

} // namespace
} // namespace varnek
