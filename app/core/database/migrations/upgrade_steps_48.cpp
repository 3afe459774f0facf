#include "core/database/migrations/upgrade_runner.h"

#include <QStringList>

namespace varnek {
namespace {

// Today's unix seconds, the default of every "when" column of these tables.
#define NOW         "(CAST(strftime('%s','now') AS INTEGER))"
#define KEY         "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT"
#define SYNC_STATUS "sync_status TEXT NOT NULL DEFAULT 'pending'"

// The human-resources tables in the shape they first had: today's declarations without
// sync_uuid, which the later steps add. A table already present is left as it is.
const char* const kEmployees = "CREATE TABLE IF NOT EXISTS hr_employees (" KEY ", "
                               "user_id INTEGER REFERENCES users(id), branch_id INTEGER, full_name "
                               "TEXT NOT NULL, photo_path TEXT, "
                               "national_id TEXT, phone TEXT, email TEXT, address TEXT, birth_date "
                               "INTEGER, gender TEXT, marital_status TEXT, "
                               "dependants INTEGER NOT NULL DEFAULT 0, position TEXT, department "
                               "TEXT, manager_id INTEGER, hire_date INTEGER, "
                               "status TEXT NOT NULL DEFAULT 'active', base_salary REAL NOT NULL "
                               "DEFAULT 0, bank_name TEXT, bank_account TEXT, "
                               "iban TEXT, social_security_number TEXT, health_insurance_number "
                               "TEXT, tax_number TEXT, notes TEXT, "
                               "created_at INTEGER NOT NULL DEFAULT " NOW
                               ", updated_at INTEGER NOT NULL DEFAULT " NOW ", " SYNC_STATUS ", "
                               "deleted_at INTEGER)";

const char* const kContracts =
    "CREATE TABLE IF NOT EXISTS hr_contracts (" KEY ", "
    "employee_id INTEGER NOT NULL REFERENCES hr_employees(id), contract_code TEXT NOT NULL, "
    "start_date INTEGER NOT NULL, "
    "end_date INTEGER, base_salary REAL NOT NULL, housing_allowance REAL NOT NULL DEFAULT 0, "
    "transport_allowance REAL NOT NULL DEFAULT 0, position TEXT, terms TEXT, signed_pdf_path TEXT, "
    "status TEXT NOT NULL DEFAULT 'active', renewal_of INTEGER, termination_reason TEXT, "
    "termination_date INTEGER, "
    "created_at INTEGER NOT NULL DEFAULT " NOW ", updated_at INTEGER NOT NULL DEFAULT " NOW
    ", " SYNC_STATUS ", "
    "deleted_at INTEGER)";

const char* const kDocuments =
    "CREATE TABLE IF NOT EXISTS hr_employee_documents (" KEY ", "
    "employee_id INTEGER NOT NULL REFERENCES hr_employees(id), type TEXT NOT NULL, name TEXT NOT "
    "NULL, "
    "file_path TEXT NOT NULL, file_size_bytes INTEGER, mime_type TEXT, uploaded_at INTEGER NOT "
    "NULL DEFAULT " NOW ", "
    "expires_at INTEGER, notes TEXT, created_at INTEGER NOT NULL DEFAULT " NOW ", " SYNC_STATUS
    ", deleted_at INTEGER)";

const char* const kAttendance =
    "CREATE TABLE IF NOT EXISTS hr_attendance (" KEY ", "
    "employee_id INTEGER NOT NULL REFERENCES hr_employees(id), branch_id INTEGER, date INTEGER NOT "
    "NULL, "
    "check_in INTEGER, check_out INTEGER, worked_minutes INTEGER NOT NULL DEFAULT 0, "
    "overtime_minutes INTEGER NOT NULL DEFAULT 0, late_minutes INTEGER NOT NULL DEFAULT 0, "
    "early_departure_minutes INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL DEFAULT 'present', "
    "check_in_method TEXT, check_in_location TEXT, notes TEXT, approved_by INTEGER, "
    "created_at INTEGER NOT NULL DEFAULT " NOW ", updated_at INTEGER NOT NULL DEFAULT " NOW
    ", " SYNC_STATUS ")";

const char* const kLeaves = "CREATE TABLE IF NOT EXISTS hr_leaves (" KEY ", "
                            "employee_id INTEGER NOT NULL REFERENCES hr_employees(id), type TEXT "
                            "NOT NULL, start_date INTEGER NOT NULL, "
                            "end_date INTEGER NOT NULL, days REAL NOT NULL, reason TEXT, status "
                            "TEXT NOT NULL DEFAULT 'pending', "
                            "approver_id INTEGER, approved_at INTEGER, attachment_path TEXT, paid "
                            "INTEGER NOT NULL DEFAULT 1, "
                            "created_at INTEGER NOT NULL DEFAULT " NOW
                            ", updated_at INTEGER NOT NULL DEFAULT " NOW ", " SYNC_STATUS ", "
                            "deleted_at INTEGER)";

const char* const kPublicHolidays =
    "CREATE TABLE IF NOT EXISTS hr_public_holidays (" KEY ", "
    "country_code TEXT NOT NULL, branch_id INTEGER, date INTEGER NOT NULL, name TEXT NOT NULL, "
    "paid INTEGER NOT NULL DEFAULT 1, type TEXT NOT NULL DEFAULT 'fixed', created_at INTEGER NOT "
    "NULL DEFAULT " NOW ", " SYNC_STATUS ")";

const char* const kPayrolls =
    "CREATE TABLE IF NOT EXISTS hr_payrolls (" KEY ", "
    "employee_id INTEGER NOT NULL REFERENCES hr_employees(id), branch_id INTEGER, year INTEGER NOT "
    "NULL, "
    "month INTEGER NOT NULL, regular_hours REAL NOT NULL DEFAULT 0, overtime_hours REAL NOT NULL "
    "DEFAULT 0, "
    "absent_days REAL NOT NULL DEFAULT 0, leave_days REAL NOT NULL DEFAULT 0, base_salary REAL NOT "
    "NULL DEFAULT 0, "
    "overtime_amount REAL NOT NULL DEFAULT 0, housing_allowance REAL NOT NULL DEFAULT 0, "
    "transport_allowance REAL NOT NULL DEFAULT 0, bonuses_total REAL NOT NULL DEFAULT 0, "
    "commissions_total REAL NOT NULL DEFAULT 0, other_earnings REAL NOT NULL DEFAULT 0, "
    "gross_salary REAL NOT NULL DEFAULT 0, cnss_employee REAL NOT NULL DEFAULT 0, cnss_employer "
    "REAL NOT NULL DEFAULT 0, "
    "amo_employee REAL NOT NULL DEFAULT 0, amo_employer REAL NOT NULL DEFAULT 0, income_tax REAL "
    "NOT NULL DEFAULT 0, "
    "advances_deduction REAL NOT NULL DEFAULT 0, absence_deduction REAL NOT NULL DEFAULT 0, "
    "other_deductions REAL NOT NULL DEFAULT 0, net_salary REAL NOT NULL DEFAULT 0, "
    "total_company_cost REAL NOT NULL DEFAULT 0, status TEXT NOT NULL DEFAULT 'draft', "
    "payment_date INTEGER, "
    "payment_method TEXT, payment_reference TEXT, payslip_pdf_path TEXT, notes TEXT, "
    "created_at INTEGER NOT NULL DEFAULT " NOW ", updated_at INTEGER NOT NULL DEFAULT " NOW
    ", " SYNC_STATUS ")";

const char* const kPayrollLines = "CREATE TABLE IF NOT EXISTS hr_payroll_lines (" KEY ", "
                                  "payroll_id INTEGER NOT NULL REFERENCES hr_payrolls(id), "
                                  "category TEXT NOT NULL, label TEXT NOT NULL, "
                                  "amount REAL NOT NULL, taxable INTEGER NOT NULL DEFAULT 1, "
                                  "social_security_base INTEGER NOT NULL DEFAULT 1, "
                                  "notes TEXT, created_at INTEGER NOT NULL DEFAULT " NOW ")";

const char* const kAdvances =
    "CREATE TABLE IF NOT EXISTS hr_advances (" KEY ", "
    "employee_id INTEGER NOT NULL REFERENCES hr_employees(id), amount REAL NOT NULL, "
    "request_date INTEGER NOT NULL DEFAULT " NOW
    ", approved_at INTEGER, approved_by INTEGER, reason TEXT, "
    "status TEXT NOT NULL DEFAULT 'pending', months_to_repay INTEGER NOT NULL DEFAULT 1, "
    "monthly_deduction REAL NOT NULL, remaining_amount REAL NOT NULL, created_at INTEGER NOT NULL "
    "DEFAULT " NOW ", "
    "updated_at INTEGER NOT NULL DEFAULT " NOW ", " SYNC_STATUS ")";

const char* const kBonuses =
    "CREATE TABLE IF NOT EXISTS hr_bonuses (" KEY ", "
    "employee_id INTEGER NOT NULL REFERENCES hr_employees(id), payroll_id INTEGER REFERENCES "
    "hr_payrolls(id), "
    "type TEXT NOT NULL, amount REAL NOT NULL, reason TEXT, date INTEGER NOT NULL DEFAULT " NOW ", "
    "status TEXT NOT NULL DEFAULT 'pending', approved_by INTEGER, taxable INTEGER NOT NULL DEFAULT "
    "1, "
    "created_at INTEGER NOT NULL DEFAULT " NOW ", " SYNC_STATUS ")";

const char* const kCommissions =
    "CREATE TABLE IF NOT EXISTS hr_commissions (" KEY ", "
    "employee_id INTEGER NOT NULL REFERENCES hr_employees(id), order_id INTEGER REFERENCES "
    "orders(id), "
    "base_amount REAL NOT NULL, percentage REAL NOT NULL, amount REAL NOT NULL, "
    "paid_in_payroll_id INTEGER REFERENCES hr_payrolls(id), status TEXT NOT NULL DEFAULT "
    "'pending', "
    "earned_at INTEGER NOT NULL DEFAULT " NOW ", created_at INTEGER NOT NULL DEFAULT " NOW
    ", " SYNC_STATUS ")";

const char* const kCnssDeclarations =
    "CREATE TABLE IF NOT EXISTS hr_cnss_declarations (" KEY ", "
    "year INTEGER NOT NULL, month INTEGER NOT NULL, employees_count INTEGER NOT NULL DEFAULT 0, "
    "total_gross_salary REAL NOT NULL DEFAULT 0, total_employee_contribution REAL NOT NULL DEFAULT "
    "0, "
    "total_employer_contribution REAL NOT NULL DEFAULT 0, total_amo_employee REAL NOT NULL DEFAULT "
    "0, "
    "total_amo_employer REAL NOT NULL DEFAULT 0, declaration_file_path TEXT, generated_at INTEGER, "
    "submitted_at INTEGER, submission_reference TEXT, status TEXT NOT NULL DEFAULT 'draft', notes "
    "TEXT, "
    "created_at INTEGER NOT NULL DEFAULT " NOW ", updated_at INTEGER NOT NULL DEFAULT " NOW
    ", " SYNC_STATUS ")";

const char* const kPerformanceReviews =
    "CREATE TABLE IF NOT EXISTS hr_performance_reviews (" KEY ", "
    "employee_id INTEGER NOT NULL REFERENCES hr_employees(id), reviewer_id INTEGER, period_start "
    "INTEGER NOT NULL, "
    "period_end INTEGER NOT NULL, sales_count INTEGER NOT NULL DEFAULT 0, sales_amount REAL NOT "
    "NULL DEFAULT 0, "
    "avg_invoice_value REAL NOT NULL DEFAULT 0, cancellation_rate REAL NOT NULL DEFAULT 0, "
    "return_rate REAL NOT NULL DEFAULT 0, hours_worked REAL NOT NULL DEFAULT 0, absence_rate REAL "
    "NOT NULL DEFAULT 0, "
    "rating INTEGER, strengths TEXT, areas_to_improve TEXT, notes TEXT, status TEXT NOT NULL "
    "DEFAULT 'draft', "
    "created_at INTEGER NOT NULL DEFAULT " NOW ", updated_at INTEGER NOT NULL DEFAULT " NOW
    ", " SYNC_STATUS ")";

const char* const kTimesheets =
    "CREATE TABLE IF NOT EXISTS hr_timesheets (" KEY ", "
    "employee_id INTEGER NOT NULL REFERENCES hr_employees(id), year INTEGER NOT NULL, month "
    "INTEGER NOT NULL, "
    "total_days INTEGER NOT NULL DEFAULT 0, present_days INTEGER NOT NULL DEFAULT 0, "
    "absent_days INTEGER NOT NULL DEFAULT 0, leave_days INTEGER NOT NULL DEFAULT 0, "
    "regular_hours REAL NOT NULL DEFAULT 0, overtime_hours REAL NOT NULL DEFAULT 0, "
    "late_minutes INTEGER NOT NULL DEFAULT 0, generated_at INTEGER NOT NULL DEFAULT " NOW
    ", " SYNC_STATUS ")";

const char* const kAlerts =
    "CREATE TABLE IF NOT EXISTS hr_alerts (" KEY ", "
    "type TEXT NOT NULL, employee_id INTEGER, title TEXT NOT NULL, message TEXT, due_date INTEGER, "
    "severity TEXT NOT NULL DEFAULT 'info', dismissed_at INTEGER, dismissed_by INTEGER, action_url "
    "TEXT, "
    "created_at INTEGER NOT NULL DEFAULT " NOW ", " SYNC_STATUS ")";

#undef NOW
#undef KEY
#undef SYNC_STATUS

struct Statement
{
    const char* sql;
    // An index goes on a table that may predate this step in another form; see below.
    bool index = false;
};

const Statement kStatements[] = {
    {kEmployees},
    {"CREATE INDEX IF NOT EXISTS idx_hr_employees_branch ON hr_employees(branch_id)", true},
    {"CREATE INDEX IF NOT EXISTS idx_hr_employees_status ON hr_employees(status)", true},
    {kContracts},
    {"CREATE INDEX IF NOT EXISTS idx_hr_contracts_employee ON hr_contracts(employee_id)", true},
    {kDocuments},
    {"CREATE INDEX IF NOT EXISTS idx_hr_docs_employee ON hr_employee_documents(employee_id)", true},
    {"CREATE INDEX IF NOT EXISTS idx_hr_docs_expires ON hr_employee_documents(expires_at)", true},
    {kAttendance},
    {"CREATE INDEX IF NOT EXISTS idx_hr_att_emp_date ON hr_attendance(employee_id, date)", true},
    {kLeaves},
    {kPublicHolidays},
    {kPayrolls},
    {kPayrollLines},
    {kAdvances},
    {kBonuses},
    {kCommissions},
    {kCnssDeclarations},
    {kPerformanceReviews},
    {kTimesheets},
    {kAlerts},
    {"CREATE INDEX IF NOT EXISTS idx_hr_alerts_due ON hr_alerts(due_date)", true},
};

void migrateToV48Hr(UpgradeContext& ctx)
{
    for (const Statement& statement : kStatements) {
        // The tables are unguarded: a failure ends the upgrade and the next opening tries
        // again. An index on an hr_ table that an earlier build made without the indexed
        // column would fail the same way on every attempt and keep the shop's file shut
        // for good, so the index statements are guarded instead.
        if (statement.index)
            ctx.stmtSafe(QLatin1String(statement.sql));
        else
            ctx.run(QLatin1String(statement.sql));
    }
}

} // namespace

std::vector<UpgradeStep> upgradeStep48() { return {{48, migrateToV48Hr}}; }

} // namespace varnek
