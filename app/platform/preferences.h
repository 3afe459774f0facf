#pragma once

#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace varnek {

// The app's key-value preferences: text, integer, double, flag and text list values, kept
// in memory and in one JSON file in the support folder ("preferences.json").
//
// The file maps each key to {"t": type, "v": value}, so 10.0 stays a double and a list
// stays a list; doubles are written with every digit they need to read back exactly.
// A value is only readable as the type it was stored as: any other getter gives nullopt.
//
// Writes: every set, remove and clear re-reads the file, applies its one change to what the
// file holds at that moment and rewrites it atomically, all under "preferences.json.lock".
// So a key written by anyone else (another process, another object over the same file)
// is never dropped, and the in-memory view is refreshed from the file at each write;
// `changed` is emitted for every key whose value differs from the view before. Setting
// what the file already holds writes nothing. When the file cannot be written (or its lock
// cannot be had within a few seconds) the call returns false and nothing changes: memory
// keeps its old view, the file stays whole, and `changed` is not emitted. setDouble
// refuses NaN and infinities (JSON has no text for them).
//
// Loading: a missing file is an empty store. A damaged file (not JSON, cut short, entries
// of the wrong shape) keeps every entry that still reads; the broken ones are dropped.
// Before a write replaces such a file, its bytes are kept beside it as
// "preferences.json.damaged-<local time>"; if that copy cannot be written, the write fails.
// A file that exists but cannot be read at all is never written over: every write fails.
// Entries with a type from another version are kept and written back unchanged.
//
// Meant for the UI thread; a mutex keeps a read from another thread safe.
class Preferences : public QObject
{
    Q_OBJECT
public:
    // An empty path means AppFolders::support() + "/preferences.json". The file's folder
    // must exist. Loads the file before returning.
    explicit Preferences(QString filePath = {}, QObject* parent = nullptr);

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

    // True once the value is in memory and on disk.
    bool setString(const QString& key, const QString& value);
    bool setInt(const QString& key, qint64 value);
    bool setDouble(const QString& key, double value);
    bool setBool(const QString& key, bool value);
    bool setStringList(const QString& key, const QStringList& value);

    bool contains(const QString& key) const;
    QStringList keys() const;
    // True when the key is gone from memory and disk (a missing key is already gone).
    bool remove(const QString& key);
    bool clear();

Q_SIGNALS:
    // After a key was set or removed; emitted on the thread that made the change.
    void changed(const QString& key);

private:
    using Entries = QMap<QString, QJsonObject>;

    void load();
    std::optional<QJsonValue> valueOf(const QString& key, const QString& type) const;
    bool store(const QString& key, std::optional<QJsonObject> entry);
    // Re-reads the file under its lock, applies `change` to what it holds and writes the
    // result when it differs; then takes the result as the in-memory view.
    bool update(const QString& what, const std::function<void(Entries&)>& change);

    const QString m_path;
    mutable QMutex m_mutex;
    Entries m_entries;
};

} // namespace varnek
