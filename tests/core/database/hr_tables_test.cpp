#include <gtest/gtest.h>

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

// --- what every HR table shares -----------------------------------------------------------

std::vector<const TableSchema*> hrTables()
{
    std::vector<const TableSchema*> tables;
    for (const TableSchema* table : declaredTables()) {
        if (table->name().startsWith(QLatin1String("hr_")))
            tables.push_back(table);
    }
    return tables;
}

TEST(HrTablesSchemaTest, EveryHrTableIsKeyedByItsIdAndOnlyItsSyncUuidIsFilledByTheProgram)
{
    ASSERT_FALSE(hrTables().empty());
    testing::ScratchDatabase db;
    for (const TableSchema* table : hrTables()) {
        // The key is the auto-increment id in first place, with no separate key clause.
        EXPECT_EQ(table->columns.front().definitionSql(),
                  QStringLiteral(R"("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT)"))
            << table->sqlName;
        EXPECT_EQ(table->primaryKey, std::vector<int>{0}) << table->sqlName;
        EXPECT_FALSE(table->hasRowId) << table->sqlName;
        // No HR column is hidden or bounded in length.
        for (const ColumnSchema& column : table->columns) {
            const bool isSyncUuid = QLatin1String(column.sqlName) == QLatin1String("sync_uuid");
            EXPECT_EQ(column.clientDefault == ClientDefault::UuidV4, isSyncUuid)
                << table->sqlName << "." << column.sqlName;
            EXPECT_FALSE(column.secret) << table->sqlName << "." << column.sqlName;
            EXPECT_EQ(column.maxLength, -1) << table->sqlName << "." << column.sqlName;
        }
        EXPECT_GE(table->indexOf(QStringLiteral("sync_uuid")), 0) << table->sqlName;
        db.connection().executeScript(table->createTableSql());
    }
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

TEST_F(HrTablesWriteTest, ABareRowWritesOnlyItsNotNullColumnsButKeepsEveryJsonKey)
{
    const HrEmployee employee = read<HrEmployee>(employeeId);
    // A row with every nullable field null (the cloud identity too) writes back only its
    // eight NOT NULL columns, while its JSON keeps every key.
    HrEmployee bare = employee;
    bare.syncUuid = std::nullopt;
    EXPECT_EQ(employee.toColumns().size(), 9u);
    EXPECT_EQ(bare.toColumns().size(), 8u);
    EXPECT_EQ(bare.toJson().size(), 31);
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
