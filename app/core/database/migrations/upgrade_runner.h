#pragma once

// Bringing an older store file up to the current schema: the numbered steps, the guards
// that keep a failing statement from ending the upgrade, and the probes the steps use.

#include <QSet>
#include <QString>

#include <functional>
#include <vector>

#include "core/database/sql_connection.h"
#include "core/database/table_schema.h"

namespace varnek {

// What a step works with: the writer's connection, the guards and the probes.
class UpgradeContext
{
public:
    explicit UpgradeContext(SqlConnection& connection) : m_connection(connection) {}

    SqlConnection& connection() { return m_connection; }

    // Unguarded: a failure ends the whole upgrade.
    void run(const QString& sql, const SqlArgs& args = {});

    // Statement guard: a failure prints "migration stmtSafe skipped: ..." and the step goes on.
    void stmtSafe(const QString& sql);
    // Column guard: adds the declared column to an existing table that lacks it; nothing for
    // a missing table; a failure prints "migration addColumnSafe(<table>) skipped: ...".
    void addColumnSafe(const TableSchema& table, const char* column);
    // Step guard: the first failure ends the block and prints `message` followed by the error.
    void guarded(const QString& message, const std::function<void()>& block);
    // Silent guard: a failure ends the block without a trace.
    void silently(const std::function<void()>& block);

    // The schema migrator: creates a declared table when missing ("IF NOT EXISTS") from its
    // current declaration; adds a declared column (fails when it exists). Neither guards itself.
    void createTable(const TableSchema& table);
    void addColumn(const TableSchema& table, const char* column);

    // Probes. None guards itself: a failure belongs to the guard of the step that called it.
    bool tableExists(const QString& table);
    // Column names of the table; empty when the table does not exist.
    QSet<QString> existingColumns(const QString& table);
    // True when order_items has no product_id column or it may hold NULL.
    bool productIdIsNullable();
    // Adds `column` as "TEXT NULL" when missing; a failure prints `failurePrefix` + table + "." +
    // column + " failed: " + the error ("v44 add ", "v45 add ").
    void addTextColumnIfMissing(const QString& table, const QString& column,
                                const QString& failurePrefix);
    // Finishes a rebuild of order_items that an older version of the app left half done (it
    // ran without a transaction): when the old table is gone, the new one holds every line
    // and only lacks its name; an empty leftover beside the old table is dropped. A leftover
    // that holds lines beside a live order_items is left alone for a person to look at.
    // Not guarded.
    void finishInterruptedOrderItemsRebuild();
    // Adds a declared column when the table lacks it; not guarded.
    void addIfMissing(const TableSchema& table, const char* column);
    // The names of `wanted` that `present` holds, each in double quotes, joined by ", ".
    static QString quotedPresent(const QStringList& wanted, const QSet<QString>& present);

private:
    SqlConnection& m_connection;
};

struct UpgradeStep
{
    // The schema version that introduced the change; the step runs when the stored version
    // is lower.
    int version = 0;
    std::function<void(UpgradeContext&)> apply;
    // Rebuilds of tables that others refer to run with foreign keys off (a pragma that only
    // takes effect outside a transaction).
    bool foreignKeysOff = false;
};

// The steps of each range, in the files beside this one.
std::vector<UpgradeStep> upgradeSteps2To25();
std::vector<UpgradeStep> upgradeSteps26To47();
std::vector<UpgradeStep> upgradeStep48();
std::vector<UpgradeStep> upgradeSteps49To107();
std::vector<UpgradeStep> allUpgradeSteps();

// The refunded-amount repair of step 90. It reads sale-line columns that step 33 adds, which
// runs after it: the opening's pass runs it again for files that came from below 90.
QString refundedAmountRepairSql();

// The fixed order in which due steps run: 107 down to 49 (there is no 93), 2 up to 25,
// 32 to 34, 48 down to 35, 31 down to 26.
const std::vector<int>& upgradeOrder();

// Runs every step due for a file at `from`, in the fixed order. Each step runs in its own
// transaction, so a crash mid-step loses nothing: the step is rolled back and, the stored
// version not having moved, the next opening runs the upgrade again. A step whose
// unguarded statement fails ends the upgrade with that error.
void runUpgrade(SqlConnection& connection, int from,
                const std::vector<UpgradeStep>& steps = allUpgradeSteps());

} // namespace varnek
