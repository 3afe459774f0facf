#pragma once

// The one sink for failures: every part of the app files what went wrong through logError,
// and the current ErrorLog writes it into the table app_errors of the active store's
// database, where the diagnostics pages list, count, export and clear it. Repeats within
// six hours fold into one row with a counter; the table keeps its 500 newest rows.
// Logging never throws: a failure to log is dropped.

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace varnek {

class AppDatabase;

// One row of app_errors as read back.
struct AppErrorEntry
{
    qint64 id = 0;
    QDateTime time; // local time of the last occurrence
    QString kind;
    QString source;
    QString message;
    std::optional<QString> details;
    qint64 count = 1;
};

class ErrorLog
{
public:
    // Stored texts are cut to these lengths; the export cuts details further.
    static constexpr int kMessageLimit = 400;
    static constexpr int kDetailsLimit = 4000;
    static constexpr int kExportDetailsLimit = 600;
    static constexpr qint64 kFoldWindowSeconds = 21600;
    static constexpr int kKeptRows = 500;
    static constexpr int kInsertsBetweenTrims = 50;
    static constexpr int kRecentLimit = 200;

    // The handle must outlive nothing: once it is gone every operation is a no-op (or fails).
    explicit ErrorLog(AppDatabase& database);

    AppDatabase* database() const;

    // Never fails: a closed or broken database drops the entry.
    QCoro::Task<> record(QString kind, QString source, QString error,
                         std::optional<QString> stack = {});
    // The same with the time it happened (whole seconds), for entries kept while no
    // database was current.
    QCoro::Task<> recordAt(qint64 atSeconds, QString kind, QString source, QString error,
                           std::optional<QString> stack = {});

    // The 200 newest rows, of one kind when `kind` is not empty; empty on any failure.
    QCoro::Task<QList<AppErrorEntry>> recent(QString kind = {});
    // Sum of the counts of rows at or after `since`; 0 when the table is missing, any
    // other failure reaches the caller.
    QCoro::Task<qint64> countSince(QDateTime since);
    // Deletes every row; failures are ignored.
    QCoro::Task<> clear();
    // Plain text of the newest rows, for support.
    QCoro::Task<QString> exportText();

    // Trims, folds runs of three or more line breaks into two, and cuts to `limit`
    // characters followed by "…" (never between the halves of a surrogate pair).
    static QString clean(const QString& text, int limit);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The log that logError writes through; empty until a database is opened.
std::shared_ptr<ErrorLog> currentErrorLog();
// Makes `log` current (nullptr empties the slot). Entries logged while no log was current
// are written into it now, and the background error sink is pointed at logError.
void setCurrentErrorLog(std::shared_ptr<ErrorLog> log);

// Files a failure without waiting. Safe from any thread: the write is started on the
// application's thread. Before any log is current the entry is kept in memory (the 100
// most recent) and written once one becomes current.
void logError(const QString& kind, const QString& source, const QString& error,
              const std::optional<QString>& stack = {});
void logError(const QString& kind, const QString& source, const std::exception& error,
              const std::optional<QString>& stack = {});

// Files a failure after which the process ends (Qt's fatal messages): the row is written
// before this returns, on the calling thread and through a connection of its own, since a
// write handed to the application's thread would never run. False when no log is current
// or the write failed; never throws.
bool logErrorNow(const QString& kind, const QString& source, const QString& error,
                 const std::optional<QString>& stack = {}) noexcept;

// Points the platform's background error sink (detached tasks, cloud pushes) at logError.
// Called by setCurrentErrorLog; boot may call it earlier so nothing goes only to the
// debug output.
void installErrorLogSink();

// How many entries wait for a current log (for tests and the diagnostics).
int pendingErrorCount();
inline constexpr int kMaxPendingErrors = 100;

} // namespace varnek
