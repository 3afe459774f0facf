#include "core/database/app_database.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/database/kill_points.h"
#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "platform/detached_task.h"

namespace varnek {
namespace {

SqlError closedError() { return SqlError(QStringLiteral("the database is closed"), SQLITE_MISUSE); }

// ---- Worker threads ----

// What one worker thread keeps between jobs.
struct WorkerSlot
{
    std::unique_ptr<SqlConnection> connection;

    SqlConnection& require()
    {
        if (!connection)
            throw closedError();
        return *connection;
    }
};

// Threads that take jobs from one queue in the order they came. With two threads, a job
// waits until either is free; the writer is a pool of one, so its jobs run one by one in
// order.
class WorkerPool
{
public:
    using Task = std::function<void(WorkerSlot&)>;

    // `init` runs first on each thread (opening its connection); its error is kept for
    // waitUntilStarted().
    WorkerPool(int count, Task init)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, init] { loop(init); });
    }

    ~WorkerPool()
    {
        shutdown();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False once the pool is shutting down; the job is dropped then.
    bool post(Task task)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return false;
            m_queue.push_back({std::move(task), false});
        }
        // All, not one: the same condition also wakes whoever waits for the threads to
        // start, and a wake-up spent on that waiter would leave the job with no worker.
        m_wake.notify_all();
        return true;
    }

    // Lets the queued jobs finish, then closes each thread's connection and ends the
    // threads. The futures finish when every connection is closed.
    QList<QFuture<void>> shutdown()
    {
        QList<QFuture<void>> closed;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return closed;
            m_stopping = true;
            for (std::size_t i = 0; i < m_threads.size(); ++i) {
                auto promise = std::make_shared<QPromise<void>>();
                promise->start();
                closed.append(promise->future());
                m_queue.push_back({[promise](WorkerSlot& slot) {
                                       slot.connection.reset();
                                       promise->finish();
                                   },
                                   true});
            }
        }
        m_wake.notify_all();
        return closed;
    }

    // Blocks until every thread has run `init`; rethrows the first failure.
    void waitUntilStarted()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_started == m_threads.size(); });
        if (m_initError)
            std::rethrow_exception(m_initError);
    }

private:
    struct Item
    {
        Task task;
        bool last;
    };

    void loop(const Task& init)
    {
        WorkerSlot slot;
        try {
            if (init)
                init(slot);
        } catch (...) {
            std::lock_guard lock(m_mutex);
            if (!m_initError)
                m_initError = std::current_exception();
        }
        {
            std::lock_guard lock(m_mutex);
            ++m_started;
        }
        m_wake.notify_all();
        for (;;) {
            Item item;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_queue.empty(); });
                item = std::move(m_queue.front());
                m_queue.pop_front();
            }
            item.task(slot);
            if (item.last)
                return;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    bool m_stopping = false;
    std::size_t m_started = 0;
    std::exception_ptr m_initError;
    std::vector<std::thread> m_threads; // last: the threads start once the rest exists
};

// ---- The file ----

// A name with a folder part could reach outside the support folder, so it is refused
// instead of being joined to it.
void requireSafeName(const QString& name)
{
    const bool unsafe = name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
                        || name.contains(QChar(0)) || name == QLatin1String(".")
                        || name == QLatin1String("..") || QDir::isAbsolutePath(name);
    if (unsafe) {
        // A NUL would cut the message short wherever it is read as a C string.
        QString shown = name;
        shown.replace(QChar(0), QChar::ReplacementCharacter);
        throw SqlError(
            QStringLiteral("the database file name \"%1\" is not a plain file name").arg(shown),
            SQLITE_CANTOPEN);
    }
}

QString supportPathOf(const QString& name)
{
    return AppFolders::support() + QLatin1Char('/') + name;
}

qint64 sizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

// Says whether a file and its WAL are still as they were: size and modification time.
QByteArray stampOf(const QString& path)
{
    QByteArray stamp;
    for (const QString& file : QStringList{path, path + QStringLiteral("-wal")}) {
        const QFileInfo info(file);
        if (info.exists())
            stamp += QByteArray::number(info.size()) + ':'
                     + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ';';
        else
            stamp += "-;";
    }
    return stamp;
}

// Remembers, beside the copy, which state of the documents folder's file was copied: the
// older file is only ever deleted when it is still exactly what we copied.
QString copyMarkerPath()
{
    return supportPathOf(AppDatabase::defaultFileName) + QStringLiteral(".documents-copy");
}

// Copies a database whole, WAL frames included, through SQLite itself; a plain file copy
// would leave behind what a hot "-wal" still holds.
void backupInto(const QString& from, const QString& to)
{
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    auto closeBoth = [&] {
        sqlite3_close_v2(target);
        sqlite3_close_v2(source);
    };
    int rc = sqlite3_open_v2(from.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        // The older file must stay as it is: no checkpoint of its WAL when we let go.
        sqlite3_db_config(source, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Made owner-only first: the copy and its journal hold the whole shop.
        prepareOwnerOnlyFile(to);
        rc = sqlite3_open_v2(to.toUtf8().constData(), &target,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        if (!backup) {
            rc = sqlite3_errcode(target);
        } else {
            const int stepped = sqlite3_backup_step(backup, -1);
            rc = sqlite3_backup_finish(backup);
            if (stepped != SQLITE_DONE && rc == SQLITE_OK)
                rc = stepped;
        }
    }
    closeBoth();
    if (rc != SQLITE_OK)
        throw SqlError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
}

void removeWithCompanions(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

// An older installation kept the default store's file in the documents folder. It is
// copied once into the support folder, and deleted at a later opening only when it is
// still what was copied and the copy is in place, so the only copy of a shop's data is
// never the one that goes.
void moveOlderCopy(const QString& name, const QString& path)
{
    const QString older = AppFolders::documents() + QLatin1Char('/') + AppDatabase::defaultFileName;
    if (!QFileInfo::exists(older))
        return;
    const QString marker = copyMarkerPath();
    if (name != AppDatabase::defaultFileName || QFileInfo::exists(path)) {
        if (sizeOf(path) <= 0 || sizeOf(supportPathOf(AppDatabase::defaultFileName)) <= 0)
            return;
        QFile markerFile(marker);
        if (!markerFile.open(QIODevice::ReadOnly) || markerFile.readAll() != stampOf(older))
            return;
        markerFile.close();
        removeWithCompanions(older);
        QFile::remove(marker);
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray stamp = stampOf(older);
    // Copied under another name first: a copy cut short must never pass for the store.
    const QString partial = path + QStringLiteral(".part");
    removeWithCompanions(partial);
    QFile::remove(partial + QStringLiteral("-journal"));
    try {
        backupInto(older, partial);
    } catch (const SqlError&) {
        removeWithCompanions(partial);
        return;
    }
    if (!QFile::rename(partial, path)) {
        removeWithCompanions(partial);
        return;
    }
    writeFileAtomically(marker, stamp, FileAccess::OwnerOnly);
}

// ---- Connection settings ----

// A failing setting leaves SQLite's default in force; the store still opens.
bool tryExecute(SqlConnection& connection, const QString& sql)
{
    try {
        connection.execute(sql);
        return true;
    } catch (const SqlError&) {
        return false;
    }
}

QString tryScalarText(SqlConnection& connection, const QString& sql)
{
    try {
        return connection.scalar(sql).toString();
    } catch (const SqlError&) {
        return {};
    }
}

// Text times that older versions left in `users` become Unix seconds.
const QString kUsersTimeRepair = QStringLiteral(
    "UPDATE users SET "
    "created_at = CASE WHEN CAST(created_at AS TEXT) LIKE '20%' "
    "THEN CAST(strftime('%s', substr(replace(created_at, 'T', ' '), 1, 19)) AS INTEGER) "
    "WHEN CAST(created_at AS INTEGER) > 0 THEN CAST(created_at AS INTEGER) "
    "ELSE CAST(strftime('%s', 'now') AS INTEGER) END, "
    "updated_at_sync = CASE WHEN CAST(updated_at_sync AS TEXT) LIKE '20%' "
    "THEN CAST(strftime('%s', substr(replace(updated_at_sync, 'T', ' '), 1, 19)) AS INTEGER) "
    "WHEN CAST(updated_at_sync AS INTEGER) > 0 THEN CAST(updated_at_sync AS INTEGER) "
    "ELSE NULL END, "
    "last_login_at = CASE WHEN CAST(last_login_at AS TEXT) LIKE '20%' "
    "THEN CAST(strftime('%s', substr(replace(last_login_at, 'T', ' '), 1, 19)) AS INTEGER) "
    "WHEN CAST(last_login_at AS INTEGER) > 0 THEN CAST(last_login_at AS INTEGER) "
    "ELSE NULL END "
    "WHERE typeof(created_at) = 'text' OR typeof(updated_at_sync) = 'text' "
    "OR typeof(last_login_at) = 'text'");

// Everything after the busy timeout. Run on the writer only once its stored version has
// been accepted: switching the journal mode or checkpointing writes to the file.
void applySettings(SqlConnection& connection)
{
    if (tryScalarText(connection, QStringLiteral("PRAGMA journal_mode = WAL;"))
            .compare(QLatin1String("wal"), Qt::CaseInsensitive)
        != 0)
        tryExecute(connection, QStringLiteral("PRAGMA journal_mode = TRUNCATE;"));
    tryExecute(connection, QStringLiteral("PRAGMA journal_size_limit = 16777216;"));
    tryExecute(connection, QStringLiteral("PRAGMA wal_autocheckpoint = 500;"));
    tryExecute(connection, QStringLiteral("PRAGMA synchronous = NORMAL;"));
    tryExecute(connection, QStringLiteral("PRAGMA temp_store = MEMORY;"));
    tryExecute(connection, QStringLiteral("PRAGMA cache_size = -8000;"));
    tryExecute(connection, QStringLiteral("PRAGMA foreign_keys = ON;"));
    bool truncated = false;
    try {
        // The first column says whether the checkpoint had to give up on a busy reader.
        truncated = connection.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")).toInt()
                    == 0;
    } catch (const SqlError&) {}
    if (!truncated)
        tryExecute(connection, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"));
    tryExecute(connection, QStringLiteral("PRAGMA mmap_size = 67108864;"));
    tryExecute(connection, QStringLiteral("PRAGMA threads = 2;"));
}

void openReader(WorkerSlot& slot, const QString& path)
{
    slot.connection = std::make_unique<SqlConnection>(path);
    tryExecute(*slot.connection, QStringLiteral("PRAGMA busy_timeout = 8000;"));
    applySettings(*slot.connection);
}

} // namespace

// ---- Errors ----

SchemaDowngradeRefused::SchemaDowngradeRefused(int stored, int code)
    : SqlError(QStringLiteral("SchemaDowngradeRefused(stored=%1, code=%2)").arg(stored).arg(code),
               SQLITE_CANTOPEN),
      m_stored(stored), m_code(code)
{}

QString SchemaDowngradeRefused::userMessage(const QString& languageCode) const
{
    const QString stored = QString::number(m_stored);
    const QString code = QString::number(m_code);
    if (languageCode == QLatin1String("fr"))
        return QStringLiteral("Cette base de données a été créée par une version plus récente de "
                              "Varnek POS (format ")
               + stored + QStringLiteral(") et cette version ne connaît que le format ") + code
               + QStringLiteral(
                   ".\n\nVos données sont intactes et n'ont PAS été modifiées. Installez la "
                   "dernière "
                   "version de Varnek POS pour continuer, ou restaurez une sauvegarde antérieure.");
    if (languageCode == QLatin1String("en"))
        return QStringLiteral("This database was created by a newer version of Varnek POS (format ")
               + stored + QStringLiteral("); this version only knows format ") + code
               + QStringLiteral(".\n\nYour data is intact and has NOT been modified. Install the "
                                "latest Varnek POS "
                                "to continue, or restore an earlier backup.");
    return QStringLiteral("هذه القاعدة أنشأتها نسخةٌ أحدثُ من Varnek POS (الشكل ") + stored
           + QStringLiteral(")، وهذه النسخةُ لا تعرف إلّا الشكل ") + code
           + QStringLiteral(
               ".\n\nبياناتُك سليمةٌ ولم تُمَسّ. ثبّت أحدثَ نسخةٍ من Varnek POS للمتابعة، أو استعِد "
               "نسخةً احتياطيّةً أقدم.");
}

// ---- Transactions ----

void Transaction::markChanged(const QStringList& tables)
{
    for (const QString& table : tables)
        m_changed.insert(table);
}

void Transaction::afterCommit(std::function<void()> callback)
{
    m_afterCommit.push_back(std::move(callback));
}

void Transaction::beginSavepoint()
{
    m_connection.execute(QStringLiteral("SAVEPOINT varnek_sp%1").arg(m_depth));
}

void Transaction::releaseSavepoint()
{
    m_connection.execute(QStringLiteral("RELEASE varnek_sp%1").arg(m_depth));
}

void Transaction::rollbackSavepoint() noexcept
{
    try {
        m_connection.execute(QStringLiteral("ROLLBACK TO varnek_sp%1").arg(m_depth));
        m_connection.execute(QStringLiteral("RELEASE varnek_sp%1").arg(m_depth));
    } catch (...) {
        // The caller gets the error that made us roll back, not this one.
    }
}

void Transaction::absorb(Transaction&& inner)
{
    m_changed.unite(inner.m_changed);
    for (auto& callback : inner.m_afterCommit)
        m_afterCommit.push_back(std::move(callback));
}

void AppDatabase::runTransaction(SqlConnection& connection, CommitOutcome& outcome,
                                 const std::function<void(Transaction&)>& body)
{
    connection.begin();
    Transaction tx(connection, 0);
    try {
        body(tx);
        killPoint(KillPoints::beforeCommit);
        connection.commit();
        killPoint(KillPoints::afterCommit);
    } catch (...) {
        connection.rollback();
        throw;
    }
    outcome.changed = std::move(tx.m_changed);
    outcome.afterCommit = std::move(tx.m_afterCommit);
}

void AppDatabase::finishCommit(CommitOutcome outcome)
{
    announce(outcome.changed);
    for (auto& callback : outcome.afterCommit) {
        try {
            callback();
        } catch (const std::exception& e) {
            // The rows are committed; a failing follow-up is logged, never reported as a
            // failed transaction.
            reportBackgroundError(QStringLiteral("database/afterCommit"),
                                  QString::fromUtf8(e.what()));
        } catch (...) {
            reportBackgroundError(QStringLiteral("database/afterCommit"),
                                  QStringLiteral("unknown error"));
        }
    }
}

// ---- The handle ----

struct AppDatabase::Private
{
    // Declared first so they go last: the readers are made by the opening on the writer.
    std::unique_ptr<WorkerPool> readers;
    std::unique_ptr<WorkerPool> writer;
    QFuture<void> opening;
    bool openingStarted = false;

    ~Private()
    {
        // The writer may still be making the readers; let it finish first.
        writer.reset();
        readers.reset();
    }

    // The opening, on the writer's thread. Nothing of it runs on the UI thread.
    void open(WorkerSlot& slot, const QString& name, const SchemaHooks& hooks)
    {
        requireSafeName(name);
        const QString path = supportPathOf(name);
        try {
            moveOlderCopy(name, path);
        } catch (...) {
            // Moving an old copy is a courtesy; the store opens without it.
        }

        // A refused file leaves no companions of ours behind (reading a WAL-mode file
        // makes them); ones that were there before may hold data and are never touched.
        const QString wal = path + QStringLiteral("-wal");
        const QString shm = path + QStringLiteral("-shm");
        const bool hadWal = QFileInfo::exists(wal);
        const bool hadShm = QFileInfo::exists(shm);
        slot.connection = std::make_unique<SqlConnection>(path);
        SqlConnection& connection = *slot.connection;
        // A file we may refuse must not change when we let go of it.
        sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        tryExecute(connection, QStringLiteral("PRAGMA busy_timeout = 8000;"));
        int stored = 0;
        try {
            stored = connection.scalar(QStringLiteral("PRAGMA user_version;")).toInt();
            if (stored > schemaVersion)
                throw SchemaDowngradeRefused(stored, schemaVersion);
            // The version sits in the header; a damaged file may still have a readable
            // one. Its schema must read too before anything is written to it.
            connection.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master;"));
        } catch (...) {
            slot.connection.reset();
            if (!hadWal && sizeOf(wal) == 0)
                QFile::remove(wal);
            if (!hadShm && !QFileInfo::exists(wal))
                QFile::remove(shm);
            throw;
        }
        sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        applySettings(connection);
        tryExecute(connection, kUsersTimeRepair);

        try {
            if (stored == 0) {
                // The schema, what the open hook adds to it (its marker included) and the
                // version land together or not at all: a file left at version 0 with a
                // committed schema would be created over again at the next opening.
                connection.begin();
                try {
                    if (hooks.onCreate)
                        hooks.onCreate(connection);
                    if (hooks.onOpen)
                        hooks.onOpen(connection, std::nullopt, schemaVersion);
                    connection.execute(
                        QStringLiteral("PRAGMA user_version = %1;").arg(schemaVersion));
                    connection.commit();
                } catch (...) {
                    connection.rollback();
                    throw;
                }
            } else {
                if (stored != schemaVersion && hooks.onUpgrade)
                    hooks.onUpgrade(connection, stored, schemaVersion);
                if (hooks.onOpen)
                    hooks.onOpen(connection, std::optional<int>(stored), schemaVersion);
                if (stored != schemaVersion)
                    connection.execute(
                        QStringLiteral("PRAGMA user_version = %1;").arg(schemaVersion));
            }

            readers = std::make_unique<WorkerPool>(
                2, [path](WorkerSlot& readerSlot) { openReader(readerSlot, path); });
            readers->waitUntilStarted();
        } catch (...) {
            slot.connection.reset();
            throw;
        }
    }
};

AppDatabase::AppDatabase(QString fileName, SchemaHooks hooks, QObject* parent)
    : QObject(parent), m_fileName(fileName.trimmed()), m_hooks(std::move(hooks)),
      d(std::make_unique<Private>())
{
    if (m_fileName.isEmpty())
        m_fileName = defaultFileName;
}

AppDatabase::~AppDatabase() = default;

QString AppDatabase::path() const { return supportPathOf(m_fileName); }

QCoro::Task<> AppDatabase::ready()
{
    if (m_closed)
        throw closedError();
    if (!d->openingStarted) {
        d->openingStarted = true;
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        d->opening = promise->future();
        d->writer = std::make_unique<WorkerPool>(1, WorkerPool::Task{});
        Private* p = d.get();
        d->writer->post([p, promise, name = m_fileName, hooks = m_hooks](WorkerSlot& slot) {
            try {
                p->open(slot, name, hooks);
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    }
    QFuture<void> opening = d->opening;
    // Rethrows the remembered error of a failed opening, the same one every time.
    co_await opening;
    if (m_closed)
        throw closedError();
}

QCoro::Task<> AppDatabase::run(Route route, Job job)
{
    auto opened = ready();
    co_await std::move(opened);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    WorkerPool* pool = route == Route::Writer ? d->writer.get() : d->readers.get();
    const bool posted = pool && pool->post([promise, job = std::move(job)](WorkerSlot& slot) {
        try {
            job(slot.require());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    if (!posted)
        throw closedError();
    co_await done;
    if (done.isCanceled())
        throw closedError();
}

void AppDatabase::announce(const QSet<QString>& tables)
{
    if (!tables.isEmpty())
        Q_EMIT tablesChanged(tables);
}

void AppDatabase::markTablesUpdated(const QStringList& tables)
{
    announce(QSet<QString>(tables.begin(), tables.end()));
}

QCoro::Task<SqlRows> AppDatabase::select(QString sql, SqlArgs args)
{
    // A select with RETURNING writes, so it belongs to the writer.
    const Route route = sql.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive)
                            ? Route::Writer
                            : Route::Reader;
    auto rows = std::make_shared<SqlRows>();
    Job job = [sql, args, rows](SqlConnection& c) { *rows = c.select(sql, args); };
    auto done = run(route, std::move(job));
    co_await std::move(done);
    co_return std::move(*rows);
}

QCoro::Task<int> AppDatabase::execute(QString sql, SqlArgs args, QStringList changedTables)
{
    auto changed = std::make_shared<int>(0);
    Job job = [sql, args, changed](SqlConnection& c) { *changed = c.execute(sql, args); };
    auto done = run(Route::Writer, std::move(job));
    co_await std::move(done);
    announce(QSet<QString>(changedTables.begin(), changedTables.end()));
    co_return *changed;
}

QCoro::Task<> AppDatabase::close()
{
    if (m_closed)
        co_return;
    m_closed = true;
    if (d->openingStarted) {
        QFuture<void> opening = d->opening;
        try {
            co_await opening;
        } catch (...) {
            // A failed opening leaves nothing open but the threads.
        }
    }
    QList<QFuture<void>> closing;
    if (d->readers)
        closing += d->readers->shutdown();
    if (d->writer)
        closing += d->writer->shutdown();
    for (QFuture<void>& future : closing)
        co_await future;
    // The threads have nothing left to do; joining them returns at once.
    d->writer.reset();
    d->readers.reset();
    m_shutDown = true;
}

// ---- Watches ----

namespace {

class WatchLoop final : public Subscription, public std::enable_shared_from_this<WatchLoop>
{
public:
    using RunOnce = std::function<QCoro::Task<>(std::shared_ptr<const bool>)>;

    WatchLoop(QSet<QString> tables, RunOnce runOnce)
        : m_tables(std::move(tables)), m_runOnce(std::move(runOnce))
    {}
    ~WatchLoop() override { cancel(); }

    void connectTo(AppDatabase* db)
    {
        std::weak_ptr<WatchLoop> weak = weak_from_this();
        m_connection = QObject::connect(
            db, &AppDatabase::tablesChanged, db, [weak](const QSet<QString>& tables) {
                if (auto self = weak.lock(); self && self->m_tables.intersects(tables))
                    self->poke();
            });
    }

    void cancel() override
    {
        *m_stopped = true;
        QObject::disconnect(m_connection);
    }

    // Runs the query now, or once more after the run in flight.
    void poke()
    {
        if (*m_stopped)
            return;
        if (m_running) {
            m_dirty = true;
            return;
        }
        m_running = true;
        runDetached(QStringLiteral("database/watch"), loop(shared_from_this()));
    }

private:
    static QCoro::Task<> loop(std::shared_ptr<WatchLoop> self)
    {
        do {
            self->m_dirty = false;
            auto once = self->m_runOnce(self->m_stopped);
            co_await std::move(once);
        } while (self->m_dirty && !*self->m_stopped);
        self->m_running = false;
    }

    QSet<QString> m_tables;
    RunOnce m_runOnce;
    std::shared_ptr<bool> m_stopped = std::make_shared<bool>(false);
    bool m_running = false;
    bool m_dirty = false;
    QMetaObject::Connection m_connection;
};

} // namespace

std::shared_ptr<Subscription> AppDatabase::startWatch(
    QStringList tables, std::function<QCoro::Task<>(std::shared_ptr<const bool> stopped)> runOnce)
{
    auto watch = std::make_shared<WatchLoop>(QSet<QString>(tables.begin(), tables.end()),
                                             std::move(runOnce));
    watch->connectTo(this);
    watch->poke();
    return watch;
}

std::shared_ptr<Subscription> AppDatabase::watchRows(QString sql, SqlArgs args, QStringList tables,
                                                     StreamListener<SqlRows> listener)
{
    return watch(
        std::move(tables), [sql, args](SqlConnection& c) { return c.select(sql, args); },
        std::move(listener));
}

} // namespace varnek
