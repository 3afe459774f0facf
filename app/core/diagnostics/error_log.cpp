#include "core/diagnostics/error_log.h"

#include "core/database/app_database.h"
#include "core/database/sql_connection.h"
#include "platform/clock.h"
#include "platform/detached_task.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <deque>

namespace varnek {

struct ErrorLog::State
{
    QPointer<AppDatabase> db;
    // Both are only touched inside jobs on the database's writer, which runs one at a time.
    bool ready = false;
    int inserts = 0;
};

namespace {

const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS app_errors (id INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER NOT "
    "NULL, "
    "kind TEXT NOT NULL, source TEXT NOT NULL DEFAULT '', message TEXT NOT NULL, details TEXT, "
    "count INTEGER NOT NULL DEFAULT 1)");
const QString kCreateIndex = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_app_errors_at ON app_errors(at DESC)");
const QString kRule = QString(46, QChar(0x2500));

void ensureTable(ErrorLog::State& state, SqlConnection& c)
{
    if (state.ready)
        return;
    c.execute(kCreateTable);
    c.execute(kCreateIndex);
    state.ready = true;
}

// The whole of one record, on the writer: the lookup and the write cannot interleave with
// another record, so two identical failures never both insert.
void recordOn(ErrorLog::State& state, SqlConnection& c, qint64 at, const QString& kind,
              const QString& source, const QString& message, const QString& details)
{
    ensureTable(state, c);
    const QVariant earlier = c.scalar(
        QStringLiteral(
            "SELECT id FROM app_errors WHERE kind = ? AND source = ? AND message = ? AND at >= ? "
            "ORDER BY at DESC LIMIT 1"),
        {kind, source, message, at - ErrorLog::kFoldWindowSeconds});
    if (earlier.isValid()) {
        c.execute(QStringLiteral("UPDATE app_errors SET count = count + 1, at = ? WHERE id = ?"),
                  {at, earlier});
        return;
    }
    c.execute(
        QStringLiteral(
            "INSERT INTO app_errors(at, kind, source, message, details) VALUES (?, ?, ?, ?, ?)"),
        {at, kind, source, message, details.isEmpty() ? QVariant() : QVariant(details)});
    if (++state.inserts >= ErrorLog::kInsertsBetweenTrims) {
        state.inserts = 0;
        c.execute(QStringLiteral("DELETE FROM app_errors WHERE id NOT IN "
                                 "(SELECT id FROM app_errors ORDER BY at DESC, id DESC LIMIT ?)"),
                  {ErrorLog::kKeptRows});
    }
}

QCoro::Task<> recordIn(std::shared_ptr<ErrorLog::State> state, qint64 at, QString kind,
                       QString source, QString error, std::optional<QString> stack)
{
    try {
        AppDatabase* db = state->db.data();
        if (!db || db->isClosed())
            co_return;
        const QString message = ErrorLog::clean(error, ErrorLog::kMessageLimit);
        const QString details = ErrorLog::clean(stack.value_or(QString()), ErrorLog::kDetailsLimit);
        auto done = db->write([state, at, kind, source, message, details](SqlConnection& c) {
            recordOn(*state, c, at, kind, source, message, details);
        });
        co_await std::move(done);
    } catch (...) {
        // The log has nowhere to report its own failure; the entry is dropped.
    }
}

AppErrorEntry entryOf(const SqlRows& rows, std::size_t i)
{
    AppErrorEntry entry;
    entry.id = rows.value(i, QStringLiteral("id")).toLongLong();
    entry.time = QDateTime::fromSecsSinceEpoch(rows.value(i, QStringLiteral("at")).toLongLong());
    const QVariant kind = rows.value(i, QStringLiteral("kind"));
    entry.kind = kind.isValid() ? kind.toString() : QStringLiteral("app");
    entry.source = rows.value(i, QStringLiteral("source")).toString();
    entry.message = rows.value(i, QStringLiteral("message")).toString();
    const QVariant details = rows.value(i, QStringLiteral("details"));
    if (details.isValid())
        entry.details = details.toString();
    const QVariant count = rows.value(i, QStringLiteral("count"));
    entry.count = count.isValid() ? count.toLongLong() : 1;
    return entry;
}

QCoro::Task<QList<AppErrorEntry>> recentIn(std::shared_ptr<ErrorLog::State> state, QString kind)
{
    QList<AppErrorEntry> entries;
    try {
        AppDatabase* db = state->db.data();
        if (!db)
            co_return entries;
        auto done = db->write([state, kind](SqlConnection& c) {
            ensureTable(*state, c);
            QString sql = QStringLiteral("SELECT * FROM app_errors ");
            SqlArgs args;
            if (!kind.isEmpty()) {
                sql += QStringLiteral("WHERE kind = ?");
                args.append(kind);
            }
            sql += QStringLiteral(" ORDER BY at DESC, id DESC LIMIT ?");
            args.append(ErrorLog::kRecentLimit);
            return c.select(sql, args);
        });
        const SqlRows rows = co_await std::move(done);
        for (std::size_t i = 0; i < rows.size(); ++i)
            entries.append(entryOf(rows, i));
    } catch (...) {
        entries.clear();
    }
    co_return entries;
}

QCoro::Task<qint64> countSinceIn(std::shared_ptr<ErrorLog::State> state, QDateTime since)
{
    AppDatabase* db = state->db.data();
    if (!db)
        throw SqlError(QStringLiteral("the database handle is gone"));
    const qint64 from = since.toSecsSinceEpoch();
    try {
        auto done = db->write([state, from](SqlConnection& c) {
            ensureTable(*state, c);
            return c.scalar(
                QStringLiteral("SELECT COALESCE(SUM(count), 0) AS n FROM app_errors WHERE at >= ?"),
                {from});
        });
        const QVariant n = co_await std::move(done);
        co_return n.isValid() ? n.toLongLong() : 0;
    } catch (const SqlError& e) {
        // A database that never had the table has had no failures.
        if (e.message().contains(QStringLiteral("no such table")))
            co_return 0;
        throw;
    }
}

QCoro::Task<> clearIn(std::shared_ptr<ErrorLog::State> state)
{
    try {
        AppDatabase* db = state->db.data();
        if (!db)
            co_return;
        auto done = db->write([state](SqlConnection& c) {
            ensureTable(*state, c);
            c.execute(QStringLiteral("DELETE FROM app_errors"));
        });
        co_await std::move(done);
    } catch (...) {
        // Clearing is a convenience of the diagnostics page; a failure leaves the rows.
    }
}

// ---- the process-wide log ------------------------------------------------------------

struct PendingError
{
    qint64 at;
    QString kind;
    QString source;
    QString error;
    std::optional<QString> stack;
};

QMutex g_mutex;
std::shared_ptr<ErrorLog> g_current;
std::deque<PendingError> g_pending;

// Database handles are used from the application's thread; work reported from elsewhere
// is handed over to it.
void onAppThread(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void startRecord(std::shared_ptr<ErrorLog> log, PendingError entry)
{
    onAppThread([log = std::move(log), entry = std::move(entry)] {
        // Started eagerly and freed when it ends; nobody waits for a log write.
        [[maybe_unused]] auto running = log->recordAt(entry.at, entry.kind, entry.source,
                                                      entry.error, entry.stack);
    });
}

} // namespace

ErrorLog::ErrorLog(AppDatabase& database) : m_state(std::make_shared<State>())
{
    m_state->db = &database;
}

AppDatabase* ErrorLog::database() const { return m_state->db.data(); }

QCoro::Task<> ErrorLog::record(QString kind, QString source, QString error,
                               std::optional<QString> stack)
{
    return recordIn(m_state, Clock::current().nowSeconds(), std::move(kind), std::move(source),
                    std::move(error), std::move(stack));
}

QCoro::Task<> ErrorLog::recordAt(qint64 atSeconds, QString kind, QString source, QString error,
                                 std::optional<QString> stack)
{
    return recordIn(m_state, atSeconds, std::move(kind), std::move(source), std::move(error),
                    std::move(stack));
}

QCoro::Task<QList<AppErrorEntry>> ErrorLog::recent(QString kind)
{
    return recentIn(m_state, std::move(kind));
}

QCoro::Task<qint64> ErrorLog::countSince(QDateTime since)
{
    return countSinceIn(m_state, std::move(since));
}

QCoro::Task<> ErrorLog::clear() { return clearIn(m_state); }

QCoro::Task<QString> ErrorLog::exportText()
{
    auto reading = recent();
    const QList<AppErrorEntry> entries = co_await std::move(reading);
    if (entries.isEmpty())
        co_return QStringLiteral("لا أخطاء مسجّلة.");
    QString text;
    text += QStringLiteral("سجلّ أخطاء Varnek — ") + QString::number(entries.size())
            + QStringLiteral(" مدخلاً\n");
    text += kRule + QLatin1Char('\n');
    for (const AppErrorEntry& entry : entries) {
        text += QLatin1Char('[') + entry.kind + QStringLiteral("] ") + entry.source
                + QLatin1Char('\n');
        text += entry.time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
                + QStringLiteral("  ×") + QString::number(entry.count) + QLatin1Char('\n');
        text += entry.message + QLatin1Char('\n');
        if (entry.details && !entry.details->isEmpty())
            text += clean(*entry.details, kExportDetailsLimit) + QLatin1Char('\n');
        text += kRule + QLatin1Char('\n');
    }
    co_return text;
}

QString ErrorLog::clean(const QString& text, int limit)
{
    static const QRegularExpression manyBreaks(QStringLiteral("\\n{3,}"));
    QString cleaned = text.trimmed();
    cleaned.replace(manyBreaks, QStringLiteral("\n\n"));
    if (cleaned.size() <= limit)
        return cleaned;
    qsizetype cut = limit;
    if (cut > 0 && cleaned.at(cut - 1).isHighSurrogate())
        --cut;
    return cleaned.left(cut) + QChar(0x2026);
}

std::shared_ptr<ErrorLog> currentErrorLog()
{
    QMutexLocker lock(&g_mutex);
    return g_current;
}

void setCurrentErrorLog(std::shared_ptr<ErrorLog> log)
{
    std::deque<PendingError> waiting;
    {
        QMutexLocker lock(&g_mutex);
        g_current = log;
        if (log)
            waiting.swap(g_pending);
    }
    if (!log)
        return;
    installErrorLogSink();
    for (PendingError& entry : waiting)
        startRecord(log, std::move(entry));
}

void logError(const QString& kind, const QString& source, const QString& error,
              const std::optional<QString>& stack)
{
    PendingError entry{Clock::current().nowSeconds(), kind, source, error, stack};
    std::shared_ptr<ErrorLog> log;
    {
        QMutexLocker lock(&g_mutex);
        log = g_current;
        if (!log) {
            // Failures of the boot come before any database is open: keep the latest few
            // so they still reach the first store's log.
            if (g_pending.size() >= std::size_t(kMaxPendingErrors))
                g_pending.pop_front();
            g_pending.push_back(std::move(entry));
            qDebug().noquote() << "[ErrorLog] kept until a store is open:" << kind << source
                               << error;
            return;
        }
    }
    startRecord(std::move(log), std::move(entry));
}

bool logErrorNow(const QString& kind, const QString& source, const QString& error,
                 const std::optional<QString>& stack) noexcept
{
    try {
        const std::shared_ptr<ErrorLog> log = currentErrorLog();
        AppDatabase* db = log ? log->database() : nullptr;
        if (!db || db->isClosed())
            return false;
        SqlConnection connection(db->path());
        // The handle's writer may hold the file for a moment; waiting is better than losing
        // the last words of the process.
        connection.execute(QStringLiteral("PRAGMA busy_timeout = 3000"));
        ErrorLog::State state;
        recordOn(state, connection, Clock::current().nowSeconds(), kind, source,
                 ErrorLog::clean(error, ErrorLog::kMessageLimit),
                 ErrorLog::clean(stack.value_or(QString()), ErrorLog::kDetailsLimit));
        return true;
    } catch (...) {
        return false;
    }
}

void logError(const QString& kind, const QString& source, const std::exception& error,
              const std::optional<QString>& stack)
{
    logError(kind, source, QString::fromUtf8(error.what()), stack);
}

void installErrorLogSink()
{
    setBackgroundErrorKindSink([](const QString& kind, const QString& source,
                                  const QString& message) { logError(kind, source, message); });
}

int pendingErrorCount()
{
    QMutexLocker lock(&g_mutex);
    return int(g_pending.size());
}

} // namespace varnek
