#pragma once

#include <QAtomicInteger>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QThreadPool;
class QTimer;
template <typename T>
class QPromise;

namespace varnek {

// The app's key-value preferences: text, integer, double, flag and text list values, kept
// in memory and in one JSON file in the support folder ("preferences.json"), readable by
// its owner alone.
//
// The file maps each key to {"t": type, "v": value}, so 10.0 stays a double and a list
// stays a list; doubles are written with every digit they need to read back exactly.
// A value is only readable as the type it was stored as: any other getter gives nullopt.
//
// Writes: a set, remove or clear changes the in-memory view at once (and emits `changed`
// for a key whose value it changed); the file follows shortly after, off the calling
// thread. Changes made within a short moment of each other go to the file in one write.
// Each write re-reads the file, applies every change still waiting to what the file holds
// at that moment and rewrites it atomically (flushed to disk), all under
// "preferences.json.lock". So a key written by anyone else (another process, another
// object over the same file) is never dropped, and the in-memory view is refreshed from
// the file at each write: `changed` is then emitted, on this object's thread, for every key
// whose value someone else changed. When what the file holds already equals the result,
// nothing is written (carts are saved after each change, often unchanged).
//
// Refused writes: a value that can never be stored is refused at once: the call returns
// false and nothing changes (setDouble refuses NaN and infinities; JSON has no text for
// them). Everything the disk decides comes later: when the file cannot be written (a full
// disk, its lock not had within a few seconds, a file that cannot be read, a damaged file
// whose copy cannot be kept) the file stays whole as it was, the failure goes to the
// background error sink (kind "platform", source "preferences/write"), memory keeps the new
// values and the changes wait for the next write: the next set, a flush, or the exit.
// flush() and flushed() tell a caller who must know whether its change is on disk.
//
// Everything waiting is written when the application quits and when the object goes away.
//
// Loading: a missing file is an empty store. A damaged file (not JSON, cut short, entries
// of the wrong shape) keeps every entry that still reads; the broken ones are dropped.
// Before a write replaces such a file, its bytes are kept beside it as
// "preferences.json.damaged-<local time>"; if that copy cannot be written, the write fails.
// A file that exists but cannot be read at all is never written over: every write fails.
// Entries with a type from another version are kept and written back unchanged.
//
// Meant for the UI thread; a mutex keeps a read or a set from another thread safe.
class Preferences : public QObject
{
    Q_OBJECT
public:
    // An empty path means AppFolders::support() + "/preferences.json". The file's folder
    // must exist. Loads the file before returning.
    explicit Preferences(QString filePath = {}, QObject* parent = nullptr);
    // Writes what is still waiting, blocking until it is on disk or failed.
    ~Preferences() override;

    // What a preferences file's bytes still hold, the way the loader reads them: every
    // readable entry written back as this class writes its file, and whether anything in
    // the bytes was damaged (a valid file gives damaged false and the same entries).
    struct Salvage
    {
        QByteArray fileBytes;
        int keptEntries = 0;
        bool damaged = false;
    };
    static Salvage salvage(const QByteArray& bytes);

    const QString& filePath() const { return m_path; }

    std::optional<QString> getString(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    // True once the value is in memory and on its way to the file; false when it was
    // refused and nothing changed (see "Refused writes" above).
    bool setString(const QString& key, const QString& value);
    bool setInt(const QString& key, qint64 value);
    bool setDouble(const QString& key, double value);
    bool setBool(const QString& key, bool value);
    bool setStringList(const QString& key, const QStringList& value);

    bool contains(const QString& key) const;
    QStringList keys() const;
    // True once the key is gone from memory (a missing key is already gone); the file
    // follows as for a set.
    bool remove(const QString& key);
    bool clear();

    // Writes every change made so far now, on the calling thread, and waits for it: true
    // when they are all on disk. For the exit and for tests; the UI thread uses flushed().
    bool flush();
    // The same without blocking: the write runs off this thread and the task ends with it.
    QCoro::Task<bool> flushed();

    // How many times this object replaced the file, for diagnostics.
    quint64 fileWrites() const { return m_fileWrites.loadRelaxed(); }

Q_SIGNALS:
    // After a key was set or removed; emitted on the thread that made the change.
    void changed(const QString& key);

private:
    using Entries = QMap<QString, QJsonObject>;

    // Changes not yet in the file, in the order they apply: a clear first (when there was
    // one), then each key's last value (nullopt: removed).
    struct Pending
    {
        bool clearFirst = false;
        QMap<QString, std::optional<QJsonObject>> keys;

        bool isEmpty() const { return !clearFirst && keys.isEmpty(); }
        void applyTo(Entries& entries) const;
        // `newer` on top of this.
        void add(const Pending& newer);
    };
    using Waiters = QList<std::shared_ptr<QPromise<bool>>>;

    void load();
    std::optional<QJsonValue> valueOf(const QString& key, const QString& type) const;
    bool store(const QString& key, std::optional<QJsonObject> entry);
    void scheduleWrite();
    // Starts a write of what is waiting on the worker, unless one is running.
    void startWrite();
    // One write of `batch`; then takes the file's content as the in-memory view, or puts
    // the batch back to wait when it failed. Runs on the worker or, from flush, here.
    bool write(const Pending& batch, bool emitSignals);
    void emitChanged(const QStringList& keys);

    const QString m_path;
    mutable QMutex m_mutex;
    Entries m_entries;
    Pending m_pending;
    bool m_writing = false;
    Waiters m_waiting;  // for the changes in m_pending
    Waiters m_inFlight; // for the write running now
    QAtomicInteger<quint64> m_fileWrites;
    QTimer* m_coalesce = nullptr;
    // Last, so that its destructor waits for a running write while the rest is still alive.
    std::unique_ptr<QThreadPool> m_worker;
};

// For a caller whose set or remove was refused (it returned false): the background error
// sink hears of it under "prefs/<where>", naming the key, never the value.
void reportRefusedPreference(const QString& where, const QString& key);

} // namespace varnek
