#include "core/database/open_time/tombstone_queue.h"

#include "core/database/open_time/open_time_print.h"
#include "core/database/shared_indexes.h"
#include "core/database/sql_connection.h"

namespace varnek::open_time {

void ensureTombstoneQueue(SqlConnection& connection,
                          const EnsureAutoWritesTable& ensureAutoWritesTable)
{
    try {
        if (ensureAutoWritesTable)
            ensureAutoWritesTable();
    } catch (const std::exception& e) {
        detail::printFailure(QStringLiteral("migration autoWrites skipped: "), e);
    }

    static const char* const statements[] = {
        "CREATE TABLE IF NOT EXISTS vn_pending_tombstones (table_name TEXT NOT NULL, sync_uuid "
        "TEXT NOT NULL, "
        "queued_at INTEGER, PRIMARY KEY (table_name, sync_uuid))",

        "CREATE TABLE IF NOT EXISTS vn_volatile_drops (id INTEGER PRIMARY KEY AUTOINCREMENT, label "
        "TEXT NOT NULL, "
        "attempts INTEGER NOT NULL DEFAULT 0, reason TEXT NOT NULL, last_error TEXT, "
        "backed_elsewhere INTEGER NOT NULL DEFAULT 0, dropped_at INTEGER NOT NULL)",
        // Tables made before the column existed get it here; elsewhere this fails harmlessly.
        "ALTER TABLE vn_volatile_drops ADD COLUMN backed_elsewhere INTEGER NOT NULL DEFAULT 0",

        "ALTER TABLE batch_movements ADD COLUMN observed_count INTEGER NOT NULL DEFAULT 1",
        "ALTER TABLE batch_movements ADD COLUMN last_observed_at INTEGER",

        "CREATE TABLE IF NOT EXISTS vn_sync_exceptions (table_name TEXT NOT NULL, row_uuid TEXT "
        "NOT NULL, "
        "reason TEXT NOT NULL, decided_at INTEGER NOT NULL, PRIMARY KEY (table_name, row_uuid))",

        "CREATE TABLE IF NOT EXISTS vn_pending_pushes (table_name TEXT NOT NULL, row_id INTEGER "
        "NOT NULL, "
        "queued_at INTEGER, PRIMARY KEY (table_name, row_id))",

        "CREATE TABLE IF NOT EXISTS vn_pull_journal (wm_key TEXT NOT NULL PRIMARY KEY, prev_value "
        "TEXT, "
        "started_at INTEGER NOT NULL)",

        "CREATE TABLE IF NOT EXISTS vn_sync_inbox (table_name TEXT NOT NULL, row_uuid TEXT NOT "
        "NULL, "
        "payload TEXT NOT NULL, remote_ts TEXT, reason TEXT NOT NULL, dep_table TEXT, dep_uuid "
        "TEXT, "
        "attempts INTEGER NOT NULL DEFAULT 0, state TEXT NOT NULL DEFAULT 'parked', first_seen "
        "INTEGER NOT NULL, "
        "next_retry INTEGER NOT NULL, last_error TEXT, reason_updated_at INTEGER, "
        "PRIMARY KEY (table_name, row_uuid))",
        "CREATE INDEX IF NOT EXISTS idx_inbox_dep ON vn_sync_inbox(dep_table, dep_uuid)",
        "CREATE INDEX IF NOT EXISTS idx_inbox_state ON vn_sync_inbox(state, next_retry)",

        "CREATE TABLE IF NOT EXISTS vn_validation_metrics (day TEXT PRIMARY KEY, "
        "entered INTEGER NOT NULL DEFAULT 0, applied INTEGER NOT NULL DEFAULT 0, "
        "retries INTEGER NOT NULL DEFAULT 0, dead_new INTEGER NOT NULL DEFAULT 0, "
        "restores INTEGER NOT NULL DEFAULT 0, human_fixes INTEGER NOT NULL DEFAULT 0, "
        "residency_sum_s INTEGER NOT NULL DEFAULT 0, residency_n INTEGER NOT NULL DEFAULT 0, "
        "residency_max_s INTEGER NOT NULL DEFAULT 0, pull_ms_sum INTEGER NOT NULL DEFAULT 0, "
        "pull_n INTEGER NOT NULL DEFAULT 0, pull_ms_max INTEGER NOT NULL DEFAULT 0, "
        "startup_ms INTEGER NOT NULL DEFAULT 0, wal_frames INTEGER NOT NULL DEFAULT 0, "
        "db_pages INTEGER NOT NULL DEFAULT 0, parked_eod INTEGER NOT NULL DEFAULT 0, "
        "dead_eod INTEGER NOT NULL DEFAULT 0)",
    };
    for (const char* sql : statements)
        shared_indexes::stmtSafe(connection, QString::fromLatin1(sql));
}

void queueTombstone(SqlConnection& connection, const QString& table, qint64 id)
{
    try {
        // The table name is one of our own constants, never user text; quoting it keeps a
        // stray name from reading as SQL.
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        const SqlRows found = connection.select(
            QStringLiteral("SELECT sync_uuid FROM \"%1\" WHERE id = ?").arg(quoted), {id});
        if (found.isEmpty())
            return;
        const QVariant uuid = found.rows.front().value(0);
        if (!uuid.isValid() || uuid.isNull() || uuid.toString().isEmpty())
            return;
        connection.execute(
            QStringLiteral(
                "INSERT OR IGNORE INTO vn_pending_tombstones(table_name, sync_uuid, queued_at) "
                "VALUES (?, ?, CAST(strftime('%s','now') AS INTEGER))"),
            {table, uuid.toString()});
    } catch (const std::exception&) {
        // The delete or merge that asked for it goes on; the cloud just is not told this way.
    }
}

} // namespace varnek::open_time
