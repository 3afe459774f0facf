#pragma once

// The one handle to the active store's SQLite file. Statements are issued from the UI
// thread and awaited there; they run on three worker threads, each with its own
// connection to the file: one writer (writes, transactions, selects with RETURNING, the
// opening with its schema hooks) and two readers (plain reads). Nothing touches the disk
// until the first statement, which opens the file once for everybody.
//
//   co_await db.execute("UPDATE orders SET status = ? WHERE id = ?", {status, id}, {"orders"});
//   int total = co_await db.transaction([=](Transaction& tx) { ...; return n; });
//   auto rows = co_await db.select("SELECT id, name FROM customers");

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/database/sql_connection.h"

namespace varnek {

// The opening refuses a file that a newer version of the app has written: its schema is
// unknown to us and any write could damage it. The file is left as it was found.
class SchemaDowngradeRefused : public SqlError
{
public:
    SchemaDowngradeRefused(int stored, int code);
    int stored() const { return m_stored; }
    int code() const { return m_code; }
    // The text for the user: "fr", "en", anything else gets Arabic.
    QString userMessage(const QString& languageCode) const;

private:
    int m_stored;
    int m_code;
};

// What the opening runs on the writer's connection. Every hook may be empty.
struct SchemaHooks
{
    // A new file (stored version 0). Runs inside one transaction with the open hook and the
    // writing of the version, so a crash half-way leaves a file that the next opening
    // creates again from nothing.
    std::function<void(SqlConnection&)> onCreate;
    // An older file: its stored version and the one this build writes.
    std::function<void(SqlConnection&, int from, int to)> onUpgrade;
    // Every opening, after either of the others; `from` is empty for a new file.
    std::function<void(SqlConnection&, std::optional<int> from, int to)> onOpen;
};

// Something that keeps delivering until cancelled: a watch, a timer.
class Subscription
{
public:
    virtual ~Subscription() = default;
    virtual void cancel() = 0;
};

// Where a stream's events go, on the UI thread. Any of them may be empty.
template <class T>
struct StreamListener
{
    std::function<void(T)> onData;
    std::function<void(QString)> onError;
    std::function<void()> onDone;
};

// Starts a fresh stream each time it is called; cancelling the answer stops it.
template <class T>
using StreamSource = std::function<std::shared_ptr<Subscription>(StreamListener<T>)>;

// Handed to a transaction's function on the writer. Everything on it runs synchronously
// on the writer's thread; the function must not wait for anything else.
class Transaction
{
public:
    SqlConnection& connection() { return m_connection; }

    // Tables whose watches should run again once the outermost transaction commits.
    void markChanged(const QStringList& tables);
    // Runs on the UI thread after the outermost commit; dropped when this (nested)
    // transaction or an outer one rolls back.
    void afterCommit(std::function<void()> callback);

    // A nested transaction on a savepoint: it joins the outer one when `fn` returns, and
    // when `fn` throws its own work is undone and the error goes on to the caller.
    template <class Fn>
    auto transaction(Fn&& fn) -> std::invoke_result_t<Fn&, Transaction&>
    {
        Transaction inner(m_connection, m_depth + 1);
        inner.beginSavepoint();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Fn&, Transaction&>>) {
                fn(inner);
                inner.releaseSavepoint();
                absorb(std::move(inner));
            } else {
                auto result = fn(inner);
                inner.releaseSavepoint();
                absorb(std::move(inner));
                return result;
            }
        } catch (...) {
            inner.rollbackSavepoint();
            throw;
        }
    }

private:
    friend class AppDatabase;
    Transaction(SqlConnection& connection, int depth) : m_connection(connection), m_depth(depth) {}

    void beginSavepoint();
    void releaseSavepoint();
    void rollbackSavepoint() noexcept;
    void absorb(Transaction&& inner);

    SqlConnection& m_connection;
    int m_depth;
    QSet<QString> m_changed;
    std::vector<std::function<void()>> m_afterCommit;
};

class AppDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr int schemaVersion = 107;
    static inline const QString defaultFileName = QStringLiteral("pos_tarvel.db");

    // A blank name (the default) opens the default store's file.
    explicit AppDatabase(QString fileName = {}, SchemaHooks hooks = {}, QObject* parent = nullptr);
    // Waits for the statements still running; call close() first to wait without blocking.
    ~AppDatabase() override;

    // The trimmed name, or the default for a blank one; not checked yet.
    const QString& fileName() const { return m_fileName; }
    // The file's absolute path; touches the disk (creates the support folder), so call it
    // off the UI thread or in tests.
    QString path() const;

    QCoro::Task<SqlRows> select(QString sql, SqlArgs args = {});
    // Returns the number of rows changed. A raw writer names the tables it changed.
    QCoro::Task<int> execute(QString sql, SqlArgs args = {}, QStringList changedTables = {});

    // Runs `fn` on a reader (typed selects build their row records there).
    template <class Fn>
    auto read(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn&, SqlConnection&>>
    {
        return runTyped<std::invoke_result_t<Fn&, SqlConnection&>>(Route::Reader, std::move(fn),
                                                                   {});
    }
    // Runs `fn` on the writer, outside a transaction.
    template <class Fn>
    auto write(Fn fn, QStringList changedTables = {})
        -> QCoro::Task<std::invoke_result_t<Fn&, SqlConnection&>>
    {
        return runTyped<std::invoke_result_t<Fn&, SqlConnection&>>(Route::Writer, std::move(fn),
                                                                   std::move(changedTables));
    }

    // Runs `fn` on the writer between BEGIN IMMEDIATE and COMMIT. When anything in it
    // throws, all of it is rolled back and the error reaches the caller.
    template <class Fn>
    auto transaction(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn&, Transaction&>>
    {
        using R = std::invoke_result_t<Fn&, Transaction&>;
        return transactionTyped<R>(std::move(fn));
    }

    // Wakes the watches of tables changed behind the handle's back (raw SQL in a write()).
    void markTablesUpdated(const QStringList& tables);

    // A query together with the tables it reads: `listener` gets its result now and
    // again after every committed write that names one of those tables. Changes that
    // come while a run is in flight cause one more run after it, not one each.
    std::shared_ptr<Subscription> watchRows(QString sql, SqlArgs args, QStringList tables,
                                            StreamListener<SqlRows> listener);
    // The same with a typed query run on a reader.
    template <class Fn, class T = std::invoke_result_t<Fn&, SqlConnection&>>
    std::shared_ptr<Subscription> watch(QStringList tables, Fn query, StreamListener<T> listener)
    {
        QPointer<AppDatabase> self(this);
        auto runOnce = [self, query = std::move(query),
                        listener](std::shared_ptr<const bool> stopped) {
            return deliverOnce<T>(self, query, listener, std::move(stopped));
        };
        return startWatch(std::move(tables), std::move(runOnce));
    }

    // Waits for the opening, starting it on first use. A failed opening throws its error,
    // the same one on every call; the file is then left as it was found.
    QCoro::Task<> opened() { return ready(); }

    // Waits for the work already issued, then closes the connections. Every later
    // statement fails. A handle is never opened again.
    QCoro::Task<> close();
    bool isClosed() const { return m_closed; }
    // True once close() has finished: its opening is over and its threads have stopped.
    bool isShutDown() const { return m_shutDown; }

Q_SIGNALS:
    // After each committed write that named tables; on the UI thread.
    void tablesChanged(const QSet<QString>& tables);

private:
    enum class Route { Reader, Writer };
    using Job = std::function<void(SqlConnection&)>;

    struct Private;
    // Every task below is awaited from a named local: GCC 12 destroys a temporary lambda
    // inside a co_await expression twice.

    // Waits for the opening (starting it on first use) and runs `job` where `route` says.
    QCoro::Task<> run(Route route, Job job);
    QCoro::Task<> ready();
    void announce(const QSet<QString>& tables);

    struct CommitOutcome
    {
        QSet<QString> changed;
        std::vector<std::function<void()>> afterCommit;
    };
    // Runs `body` inside BEGIN IMMEDIATE .. COMMIT on `connection`, rolling back on error.
    static void runTransaction(SqlConnection& connection, CommitOutcome& outcome,
                               const std::function<void(Transaction&)>& body);
    void finishCommit(CommitOutcome outcome);

    template <class T, class Fn>
    QCoro::Task<T> runTyped(Route route, Fn fn, QStringList changedTables)
    {
        if constexpr (std::is_void_v<T>) {
            Job job = [fn = std::move(fn)](SqlConnection& c) mutable { fn(c); };
            auto done = run(route, std::move(job));
            co_await std::move(done);
            announce(QSet<QString>(changedTables.begin(), changedTables.end()));
        } else {
            auto slot = std::make_shared<std::optional<T>>();
            Job job = [fn = std::move(fn), slot](SqlConnection& c) mutable {
                slot->emplace(fn(c));
            };
            auto done = run(route, std::move(job));
            co_await std::move(done);
            announce(QSet<QString>(changedTables.begin(), changedTables.end()));
            co_return std::move(**slot);
        }
    }

    template <class T, class Fn>
    QCoro::Task<T> transactionTyped(Fn fn)
    {
        auto outcome = std::make_shared<CommitOutcome>();
        if constexpr (std::is_void_v<T>) {
            Job job = [fn = std::move(fn), outcome](SqlConnection& c) mutable {
                runTransaction(c, *outcome, [&fn](Transaction& tx) { fn(tx); });
            };
            auto done = run(Route::Writer, std::move(job));
            co_await std::move(done);
            finishCommit(std::move(*outcome));
        } else {
            auto slot = std::make_shared<std::optional<T>>();
            Job job = [fn = std::move(fn), outcome, slot](SqlConnection& c) mutable {
                runTransaction(c, *outcome,
                               [&fn, &slot](Transaction& tx) { slot->emplace(fn(tx)); });
            };
            auto done = run(Route::Writer, std::move(job));
            co_await std::move(done);
            finishCommit(std::move(*outcome));
            co_return std::move(**slot);
        }
    }

    // One run of a typed watch: the result or the error goes to the listener unless the
    // watch was stopped meanwhile.
    template <class T, class Fn>
    static QCoro::Task<> deliverOnce(QPointer<AppDatabase> db, Fn query, StreamListener<T> listener,
                                     std::shared_ptr<const bool> stopped)
    {
        std::optional<T> value;
        QString error;
        try {
            if (!db)
                throw SqlError(QStringLiteral("the database handle is gone"));
            auto done = db->read(std::move(query));
            value.emplace(co_await std::move(done));
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (*stopped)
            co_return;
        if (value) {
            if (listener.onData)
                listener.onData(std::move(*value));
        } else if (listener.onError) {
            listener.onError(error);
        }
    }

    std::shared_ptr<Subscription> startWatch(
        QStringList tables,
        std::function<QCoro::Task<>(std::shared_ptr<const bool> stopped)> runOnce);

    QString m_fileName;
    SchemaHooks m_hooks;
    bool m_closed = false;
    bool m_shutDown = false;
    std::unique_ptr<Private> d;
};

} // namespace varnek
