#include "core/diagnostics/auto_writes.h"

#include "core/database/repairs/store_repair_hooks.h"
#include "core/database/schema_creation.h"
#include "core/diagnostics/error_log.h"
#include "platform/clock.h"

#include <QPointer>

#include <memory>

namespace varnek {
namespace {

const QString kTable = QStringLiteral("vn_auto_writes");

// The per-connection marker is a temporary table: it lives exactly as long as the
// connection, so a new connection to the same file (a store switch, the next run) is
// ensured and pruned again, and a rolled-back opening takes the marker with the table.
const QString kMarkerCheck = QStringLiteral(
    "SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = 'vn_auto_writes_ready'");
const QString kMarkerSet = QStringLiteral(
    "CREATE TEMP TABLE IF NOT EXISTS vn_auto_writes_ready (done INTEGER)");

QVariant optionalText(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

std::optional<QString> textOrNothing(const SqlRows& rows, std::size_t i, const QString& column)
{
    const QVariant value = rows.value(i, column);
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<QString> textOfAny(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? std::optional<QString>(value.toString())
                                              : std::nullopt;
}

} // namespace

void ensureAutoWritesTable(SqlConnection& c)
{
    if (c.scalar(kMarkerCheck).isValid())
        return;
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS vn_auto_writes (id INTEGER PRIMARY KEY "
                             "AUTOINCREMENT, at INTEGER NOT NULL, "
                             "writer TEXT NOT NULL, kind TEXT NOT NULL, table_name TEXT NOT NULL, "
                             "row_ref TEXT, field TEXT, "
                             "before_value TEXT, after_value TEXT, amount REAL, reason TEXT NOT "
                             "NULL, seen_at INTEGER)"));
    c.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_vn_auto_writes_kind ON vn_auto_writes (kind, seen_at)"));
    pruneAutoWrites(c);
    c.execute(kMarkerSet);
}

int pruneAutoWrites(SqlConnection& c)
{
    return c.execute(
        QStringLiteral("DELETE FROM vn_auto_writes WHERE kind NOT IN ('money', 'money_held') "
                       "AND at < CAST(strftime('%s','now') AS INTEGER) - ?"),
        {kAutoWritePruneAgeSeconds});
}

void recordAutoWrites(SqlConnection& c, const QList<AutoWrite>& writes)
{
    if (writes.isEmpty())
        return;
    try {
        ensureAutoWritesTable(c);
        const qint64 at = Clock::current().nowSeconds();
        for (const AutoWrite& w : writes) {
            c.execute(
                QStringLiteral(
                    "INSERT INTO vn_auto_writes (at, writer, kind, table_name, row_ref, field, "
                    "before_value, after_value, amount, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "?)"),
                {at, w.writer, w.kind, w.tableName, optionalText(w.rowRef), optionalText(w.field),
                 optionalText(w.before), optionalText(w.after),
                 w.amount ? QVariant(*w.amount) : QVariant(), w.reason});
        }
    } catch (const std::exception& e) {
        // The correction itself is already made; losing its audit row must not undo it.
        logError(QStringLiteral("app"), QStringLiteral("autoWrites/record"), e);
    }
}

void recordAutoWriteOnce(SqlConnection& c, const AutoWrite& write)
{
    try {
        ensureAutoWritesTable(c);
        const QVariant found = c.scalar(
            QStringLiteral("SELECT 1 FROM vn_auto_writes WHERE writer = ? AND COALESCE(row_ref, "
                           "'') = ? AND reason = ? "
                           "LIMIT 1"),
            {write.writer, write.rowRef.value_or(QString()), write.reason});
        if (found.isValid())
            return;
    } catch (const std::exception& e) {
        logError(QStringLiteral("app"), QStringLiteral("autoWrites/recordOnce"), e);
        return;
    }
    recordAutoWrites(c, {write});
}

QList<AutoWriterSummary> readAutoWriteSummary(SqlConnection& c)
{
    ensureAutoWritesTable(c);
    const SqlRows rows = c.select(
        QStringLiteral("SELECT writer, kind, COUNT(*) AS n, MAX(at) AS last_at, "
                       "COALESCE(SUM(amount), 0) AS total, "
                       "SUM(CASE WHEN seen_at IS NULL THEN 1 ELSE 0 END) AS unseen FROM "
                       "vn_auto_writes GROUP BY writer, kind "
                       "ORDER BY (kind LIKE 'money%') DESC, last_at DESC"));
    QList<AutoWriterSummary> groups;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        AutoWriterSummary g;
        g.writer = rows.value(i, QStringLiteral("writer")).toString();
        g.kind = rows.value(i, QStringLiteral("kind")).toString();
        g.count = rows.value(i, QStringLiteral("n")).toLongLong();
        g.lastAt = QDateTime::fromSecsSinceEpoch(
            rows.value(i, QStringLiteral("last_at")).toLongLong());
        g.totalAmount = rows.value(i, QStringLiteral("total")).toDouble();
        g.unseen = rows.value(i, QStringLiteral("unseen")).toLongLong();
        groups.append(g);
    }
    return groups;
}

int markMoneyAutoWritesSeen(SqlConnection& c)
{
    ensureAutoWritesTable(c);
    return c.execute(
        QStringLiteral("UPDATE vn_auto_writes SET seen_at = CAST(strftime('%s','now') AS INTEGER) "
                       "WHERE kind IN ('money', 'money_held') AND seen_at IS NULL"));
}

QList<AutoWriteRow> readAutoWrites(SqlConnection& c, const QString& writer)
{
    ensureAutoWritesTable(c);
    const SqlRows rows = c.select(
        QStringLiteral(
            "SELECT * FROM vn_auto_writes WHERE writer = ? ORDER BY at DESC, id DESC LIMIT ?"),
        {writer, 50});
    QList<AutoWriteRow> result;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        AutoWriteRow r;
        r.id = rows.value(i, QStringLiteral("id")).toLongLong();
        r.time = QDateTime::fromSecsSinceEpoch(rows.value(i, QStringLiteral("at")).toLongLong());
        r.writer = rows.value(i, QStringLiteral("writer")).toString();
        r.kind = rows.value(i, QStringLiteral("kind")).toString();
        r.tableName = rows.value(i, QStringLiteral("table_name")).toString();
        r.rowRef = textOrNothing(rows, i, QStringLiteral("row_ref"));
        r.field = textOrNothing(rows, i, QStringLiteral("field"));
        r.before = textOrNothing(rows, i, QStringLiteral("before_value"));
        r.after = textOrNothing(rows, i, QStringLiteral("after_value"));
        const QVariant amount = rows.value(i, QStringLiteral("amount"));
        if (amount.isValid())
            r.amount = amount.toDouble();
        r.reason = rows.value(i, QStringLiteral("reason")).toString();
        result.append(r);
    }
    return result;
}

// ---- on the store's handle -------------------------------------------------------------

namespace {

QCoro::Task<> recordThrough(QPointer<AppDatabase> db, QList<AutoWrite> writes, bool once)
{
    if (writes.isEmpty())
        co_return;
    try {
        if (!db)
            throw SqlError(QStringLiteral("the database handle is gone"));
        auto done = db->write(
            [writes, once](SqlConnection& c) {
                if (once)
                    recordAutoWriteOnce(c, writes.first());
                else
                    recordAutoWrites(c, writes);
            },
            {kTable});
        co_await std::move(done);
    } catch (const std::exception& e) {
        logError(QStringLiteral("app"),
                 once ? QStringLiteral("autoWrites/recordOnce")
                      : QStringLiteral("autoWrites/record"),
                 e);
    }
}

template <class Fn>
auto onWriter(QPointer<AppDatabase> db, Fn fn, QStringList changed = {})
    -> QCoro::Task<std::invoke_result_t<Fn&, SqlConnection&>>
{
    if (!db)
        throw SqlError(QStringLiteral("the database handle is gone"));
    auto done = db->write(std::move(fn), std::move(changed));
    co_return co_await std::move(done);
}

} // namespace

QCoro::Task<> ensureAutoWritesTable(AppDatabase& db)
{
    return onWriter(QPointer<AppDatabase>(&db), [](SqlConnection& c) { ensureAutoWritesTable(c); });
}

QCoro::Task<int> pruneAutoWrites(AppDatabase& db)
{
    return onWriter(QPointer<AppDatabase>(&db), [](SqlConnection& c) { return pruneAutoWrites(c); },
                    {kTable});
}

QCoro::Task<> recordAutoWrite(AppDatabase& db, QString kind, QString reason, QString tableName,
                              QString writer, AutoWriteDetails details)
{
    AutoWrite write;
    write.writer = std::move(writer);
    write.kind = std::move(kind);
    write.tableName = std::move(tableName);
    write.rowRef = std::move(details.rowRef);
    write.field = std::move(details.field);
    write.before = textOfAny(details.before);
    write.after = textOfAny(details.after);
    write.amount = details.amount;
    write.reason = std::move(reason);
    return recordThrough(QPointer<AppDatabase>(&db), {write}, false);
}

QCoro::Task<> recordAutoWrites(AppDatabase& db, QList<AutoWrite> writes)
{
    return recordThrough(QPointer<AppDatabase>(&db), std::move(writes), false);
}

QCoro::Task<> recordAutoWriteOnce(AppDatabase& db, AutoWrite write)
{
    return recordThrough(QPointer<AppDatabase>(&db), {std::move(write)}, true);
}

QCoro::Task<QList<AutoWriterSummary>> readAutoWriteSummary(AppDatabase& db)
{
    return onWriter(QPointer<AppDatabase>(&db),
                    [](SqlConnection& c) { return readAutoWriteSummary(c); });
}

QCoro::Task<int> markMoneyAutoWritesSeen(AppDatabase& db)
{
    return onWriter(QPointer<AppDatabase>(&db),
                    [](SqlConnection& c) { return markMoneyAutoWritesSeen(c); }, {kTable});
}

QCoro::Task<QList<AutoWriteRow>> readAutoWrites(AppDatabase& db, QString writer)
{
    return onWriter(QPointer<AppDatabase>(&db),
                    [writer](SqlConnection& c) { return readAutoWrites(c, writer); });
}

// ---- the opening -----------------------------------------------------------------------

open_time::OpenTimeOptions withAutoWriteHooks(SqlConnection& connection,
                                              open_time::OpenTimeOptions options)
{
    SqlConnection* c = &connection;
    if (!options.ensureAutoWritesTable)
        options.ensureAutoWritesTable = [c] { ensureAutoWritesTable(*c); };
    if (!options.recordAutoWrite)
        options.recordAutoWrite = [c](const AutoWrite& write) { recordAutoWrites(*c, {write}); };
    return options;
}

SchemaHooks auditedStoreSchemaHooks(OwnerAnswerLookup answers, open_time::OpenTimeOptions options)
{
    // The options are made before any connection exists, and the repairs keep their own
    // copy of the recording hook; so the hooks go through a slot that the opening points
    // at its connection for as long as it runs.
    auto target = std::make_shared<SqlConnection*>(nullptr);
    if (!options.ensureAutoWritesTable)
        options.ensureAutoWritesTable = [target] {
            if (*target)
                ensureAutoWritesTable(**target);
        };
    if (!options.recordAutoWrite)
        options.recordAutoWrite = [target](const AutoWrite& write) {
            if (*target)
                recordAutoWrites(**target, {write});
        };
    options = storeRepairHooks(std::move(options), std::move(answers));
    SchemaHooks hooks = storeSchemaHooks(options);
    hooks.onOpen = [target, inner = std::move(hooks.onOpen)](SqlConnection& c,
                                                             std::optional<int> from, int to) {
        struct Bound
        {
            std::shared_ptr<SqlConnection*> slot;
            ~Bound() { *slot = nullptr; }
        } bound{target};
        *target = &c;
        inner(c, from, to);
    };
    return hooks;
}

} // namespace varnek
