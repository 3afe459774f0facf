#include "core/database/migrations/upgrade_runner.h"

#include <QDebug>

#include <QStringList>

#include <algorithm>
#include <map>

#include "core/database/shared_indexes.h"

namespace varnek {
namespace {

void print(const QString& line) { qDebug().noquote() << line; }

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

void UpgradeContext::run(const QString& sql, const SqlArgs& args)
{
    m_connection.execute(sql, args);
}

void UpgradeContext::stmtSafe(const QString& sql) { shared_indexes::stmtSafe(m_connection, sql); }

void UpgradeContext::addColumnSafe(const TableSchema& table, const char* column)
{
    const QString name = table.name();
    try {
        if (!m_connection
                 .scalar(
                     QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='%1'")
                         .arg(name))
                 .isValid())
            return;
        QSet<QString> present;
        for (const QVariantList& row :
             m_connection.select(QStringLiteral("PRAGMA table_info(%1)").arg(name)).rows)
            present.insert(row.value(1).toString());
        if (present.contains(QLatin1String(column)))
            return;
        addColumn(table, column);
    } catch (const std::exception& e) {
        print(QStringLiteral("migration addColumnSafe(%1) skipped: %2").arg(name, errorText(e)));
    }
}

void UpgradeContext::guarded(const QString& message, const std::function<void()>& block)
{
    try {
        block();
    } catch (const std::exception& e) {
        print(message + errorText(e));
    }
}

void UpgradeContext::silently(const std::function<void()>& block)
{
    try {
        block();
    } catch (const std::exception&) {
        // A silent guard: what it skipped leaves no trace by design.
    }
}

void UpgradeContext::createTable(const TableSchema& table)
{
    m_connection.execute(table.createTableSql());
}

void UpgradeContext::addColumn(const TableSchema& table, const char* column)
{
    const int index = table.indexOf(QLatin1String(column));
    if (index < 0)
        throw SqlError(
            QStringLiteral("%1 declares no column %2").arg(table.name(), QLatin1String(column)));
    m_connection.execute(table.addColumnSql(index));
}

bool UpgradeContext::tableExists(const QString& table)
{
    return m_connection
        .scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
                {table})
        .isValid();
}

QSet<QString> UpgradeContext::existingColumns(const QString& table)
{
    QString quoted = table;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    QSet<QString> names;
    for (const QVariantList& row :
         m_connection.select(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted)).rows) {
        const QString name = row.value(1).toString();
        if (!name.isEmpty())
            names.insert(name);
    }
    return names;
}

bool UpgradeContext::productIdIsNullable()
{
    const SqlRows info = m_connection.select(QStringLiteral("PRAGMA table_info(order_items)"));
    for (std::size_t i = 0; i < info.size(); ++i) {
        if (info.value(i, QStringLiteral("name")).toString() == QLatin1String("product_id"))
            return info.value(i, QStringLiteral("notnull")).toInt() == 0;
    }
    return true;
}

void UpgradeContext::addTextColumnIfMissing(const QString& table, const QString& column,
                                            const QString& failurePrefix)
{
    try {
        if (existingColumns(table).contains(column))
            return;
        m_connection.execute(
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT NULL;").arg(table, column));
    } catch (const std::exception& e) {
        print(failurePrefix + table + QLatin1Char('.') + column + QStringLiteral(" failed: ")
              + errorText(e));
    }
}

void UpgradeContext::addIfMissing(const TableSchema& table, const char* column)
{
    if (!existingColumns(table.name()).contains(QLatin1String(column)))
        addColumn(table, column);
}

QString UpgradeContext::quotedPresent(const QStringList& wanted, const QSet<QString>& present)
{
    QStringList kept;
    for (const QString& name : wanted) {
        if (present.contains(name))
            kept.append(QLatin1Char('"') + name + QLatin1Char('"'));
    }
    return kept.join(QStringLiteral(", "));
}

const std::vector<int>& upgradeOrder()
{
    static const std::vector<int> order = [] {
        std::vector<int> o;
        for (int v = 107; v >= 49; --v) {
            if (v != 93)
                o.push_back(v);
        }
        for (int v = 2; v <= 25; ++v)
            o.push_back(v);
        for (int v = 32; v <= 34; ++v)
            o.push_back(v);
        for (int v = 48; v >= 35; --v)
            o.push_back(v);
        for (int v = 31; v >= 26; --v)
            o.push_back(v);
        return o;
    }();
    return order;
}

std::vector<UpgradeStep> allUpgradeSteps()
{
    std::vector<UpgradeStep> steps;
    for (auto group :
         {&upgradeSteps2To25, &upgradeSteps26To47, &upgradeStep48, &upgradeSteps49To107}) {
        for (UpgradeStep& step : group())
            steps.push_back(std::move(step));
    }
    return steps;
}

void UpgradeContext::finishInterruptedOrderItemsRebuild()
{
    if (!tableExists(QStringLiteral("order_items_new")))
        return;
    if (!tableExists(QStringLiteral("order_items"))) {
        run(QStringLiteral("ALTER TABLE order_items_new RENAME TO order_items"));
        return;
    }
    if (!m_connection.scalar(QStringLiteral("SELECT 1 FROM order_items_new LIMIT 1")).isValid())
        run(QStringLiteral("DROP TABLE order_items_new"));
}

namespace {

// Lookups the steps' set-based repairs make once per row of another table: without them a
// repair over a large shop reads the whole inner table for every outer row (the refunded
// amount reads the lines of every order). A rebuild of the sale lines by an older version
// dropped their indexes, and the opening makes them again only after the upgrade. Each is
// made when its table and columns are there, under its own guard.
struct StepIndex
{
    const char* name;
    const char* table;
    std::initializer_list<const char*> columns;
};

const StepIndex kStepIndexes[] = {
    {"idx_order_items_order_id", "order_items", {"order_id"}},
    {"idx_ledger_product", "stock_ledger", {"product_id"}},
    {"idx_batches_product", "product_batches", {"product_id", "deleted_at"}},
};

void createStepIndexes(UpgradeContext& ctx)
{
    for (const StepIndex& index : kStepIndexes) {
        ctx.guarded(
            QStringLiteral("upgrade index %1 skipped: ").arg(QLatin1String(index.name)), [&] {
                const QSet<QString> present = ctx.existingColumns(QLatin1String(index.table));
                QStringList columns;
                for (const char* column : index.columns) {
                    if (!present.contains(QLatin1String(column)))
                        return;
                    columns.append(QLatin1String(column));
                }
                ctx.run(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
                            .arg(QLatin1String(index.name), QLatin1String(index.table),
                                 columns.join(QStringLiteral(", "))));
            });
    }
}

} // namespace

void runUpgrade(SqlConnection& connection, int from, const std::vector<UpgradeStep>& steps)
{
    std::map<int, const UpgradeStep*> byVersion;
    for (const UpgradeStep& step : steps)
        byVersion[step.version] = &step;

    UpgradeContext context(connection);
    // A sale-line rebuild an older version left between its DROP and its RENAME leaves no
    // order_items: every step that touches the lines (from the very first) would fail on it,
    // some unguarded, and the file would never open. It is finished before any step runs.
    // Nothing at all is done to a file no step is due for (one from a newer version).
    const bool anyDue = std::any_of(upgradeOrder().begin(), upgradeOrder().end(),
                                    [from](int version) { return version > from; });
    if (anyDue) {
        context.guarded(QStringLiteral("upgrade order_items rebuild finish failed: "),
                        [&] { context.finishInterruptedOrderItemsRebuild(); });
        createStepIndexes(context);
    }
    for (int version : upgradeOrder()) {
        if (from >= version)
            continue;
        const auto found = byVersion.find(version);
        if (found == byVersion.end())
            continue;
        const UpgradeStep& step = *found->second;
        if (step.foreignKeysOff)
            connection.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        connection.begin();
        try {
            step.apply(context);
            // A guarded statement that hit a full disk or an I/O error may have rolled the
            // whole transaction back behind the guard (every statement of the step after it
            // failed too): that is a failed step, not a done one.
            if (connection.transactionLost())
                throw SqlError(QStringLiteral("upgrade step %1 lost its transaction").arg(version));
            connection.commit();
        } catch (...) {
            connection.rollback();
            if (step.foreignKeysOff)
                connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
            throw;
        }
        if (step.foreignKeysOff)
            connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    // Tables the steps created, or rebuilt without their indexes, get them too: a second
    // run of the upgrade (after a failure further on) then finds the file as the first left it.
    if (anyDue)
        createStepIndexes(context);
}

} // namespace varnek
