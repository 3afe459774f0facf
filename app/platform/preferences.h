#pragma once

#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnek {

// The app's key-value preferences: text, integer, double, flag and text list values, kept
// in memory and in one JSON file in the support folder ("preferences.json").
//
// The file maps each key to {"t": type, "v": value}, so 10.0 stays a double and a list
// stays a list; doubles are written with every digit they need to read back exactly.
// A value is only readable as the type it was stored as: any other getter gives nullopt.
//
// Writes: every set, remove and clear rewrites the file at once, atomically. When the file
// cannot be written the call returns false and nothing changes: memory keeps the old
// value, the file stays whole, and `changed` is not emitted. So what is in memory is always
// what the file holds. setDouble refuses NaN and infinities (JSON has no text for them).
//
// Loading: a missing file is an empty store. A damaged file (not JSON, cut short, entries
// of the wrong shape) keeps every entry that still reads; the broken ones are dropped.
// Before the first write replaces such a file, its bytes are kept beside it as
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
    bool persist(const Entries& entries);

    const QString m_path;
    mutable QMutex m_mutex;
    Entries m_entries;
    // The damaged file's bytes, until a copy of them is kept.
    std::optional<QByteArray> m_damagedBytes;
    bool m_fileUnreadable = false;
};

} // namespace varnek
