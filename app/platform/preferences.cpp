#include "platform/preferences.h"

#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "platform/detached_task.h"
#include "platform/file_lock.h"

#include <QCoreApplication>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <algorithm>

#include <cmath>

Q_LOGGING_CATEGORY(lcPreferences, "varnek.preferences", QtInfoMsg)

namespace varnek {
namespace {

// Long enough to gather a burst of changes into one write, short enough that a crash
// right after a change rarely loses it.
constexpr int kCoalesceMs = 100;

// The error log listens on the application's thread.
void reportFailure(const QString& message)
{
    const QString kind = QStringLiteral("platform");
    const QString source = QStringLiteral("preferences/write");
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        reportBackgroundError(kind, source, message);
        return;
    }
    QMetaObject::invokeMethod(
        app, [kind, source, message] { reportBackgroundError(kind, source, message); },
        Qt::QueuedConnection);
}

const QString kType = QStringLiteral("t");
const QString kValue = QStringLiteral("v");

const QString kText = QStringLiteral("string");
const QString kInt = QStringLiteral("int");
const QString kDouble = QStringLiteral("double");
const QString kFlag = QStringLiteral("bool");
const QString kTextList = QStringLiteral("list");

QJsonObject makeEntry(const QString& type, const QJsonValue& value)
{
    return QJsonObject{{kType, type}, {kValue, value}};
}

// toInteger() answers the fallback for a fraction or a number past qint64, so two
// different fallbacks agree only when the number is a whole qint64.
bool isWholeNumber(const QJsonValue& value)
{
    return value.isDouble() && value.toInteger(0) == value.toInteger(1);
}

bool isTextList(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    const QJsonArray items = value.toArray();
    return std::all_of(items.begin(), items.end(),
                       [](const QJsonValue& v) { return v.isString(); });
}

bool isReadableEntry(const QJsonValue& entry)
{
    if (!entry.isObject())
        return false;
    const QJsonObject object = entry.toObject();
    if (!object.value(kType).isString())
        return false;
    const QString type = object.value(kType).toString();
    const QJsonValue value = object.value(kValue);
    if (type == kText)
        return value.isString();
    if (type == kInt)
        return isWholeNumber(value);
    if (type == kDouble)
        return value.isDouble();
    if (type == kFlag)
        return value.isBool();
    if (type == kTextList)
        return isTextList(value);
    // Written by another version of the app: not ours to judge, so it is kept as it is.
    return true;
}

// The file is written one entry per line, so after a cut or a stray byte every whole line
// still reads on its own.
QJsonObject salvageLines(const QByteArray& bytes)
{
    QJsonObject found;
    const QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.endsWith(','))
            line.chop(1);
        const QJsonDocument doc = QJsonDocument::fromJson('{' + line + '}');
        const QJsonObject members = doc.object();
        for (auto it = members.begin(); it != members.end(); ++it)
            found.insert(it.key(), it.value());
    }
    return found;
}

struct Parsed
{
    QMap<QString, QJsonObject> entries;
    bool damaged = false;
};

Parsed parseFile(const QByteArray& bytes)
{
    Parsed parsed;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    QJsonObject root;
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        root = doc.object();
    } else {
        parsed.damaged = true;
        root = salvageLines(bytes);
    }
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (isReadableEntry(it.value()))
            parsed.entries.insert(it.key(), it.value().toObject());
        else
            parsed.damaged = true;
    }
    return parsed;
}

// Compact JSON text of any single value.
QByteArray jsonText(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The shortest text that reads back as the same double, always with a point or an
// exponent so the file shows it as a double ("10.0", not "10").
QByteArray doubleText(double value)
{
    QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains('.') && !text.contains('e'))
        text += ".0";
    return text;
}

QByteArray entryText(const QJsonObject& entry)
{
    if (entry.value(kType).toString() == kDouble)
        return "{\"t\":\"double\",\"v\":" + doubleText(entry.value(kValue).toDouble()) + '}';
    return jsonText(entry);
}

QByteArray fileText(const QMap<QString, QJsonObject>& entries)
{
    QByteArray text = "{\n";
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        text += jsonText(it.key()) + ": " + entryText(it.value());
        text += std::next(it) == entries.end() ? "\n" : ",\n";
    }
    text += "}\n";
    return text;
}

} // namespace

Preferences::Preferences(QString filePath, QObject* parent)
    : QObject(parent),
      m_path(filePath.isEmpty() ? AppFolders::support() + QStringLiteral("/preferences.json")
                                : std::move(filePath)),
      m_coalesce(new QTimer(this)), m_worker(std::make_unique<QThreadPool>())
{
    // One thread: writes reach the file in the order they were made.
    m_worker->setMaxThreadCount(1);
    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(kCoalesceMs);
    connect(m_coalesce, &QTimer::timeout, this, &Preferences::startWrite);
    // The store may outlive the event loop (the process keeps one to the end): what is
    // waiting goes to disk while the error log can still hear of a failure.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
    load();
}

Preferences::~Preferences()
{
    m_coalesce->stop();
    m_worker->waitForDone();
    Pending batch;
    {
        QMutexLocker lock(&m_mutex);
        batch = std::exchange(m_pending, {});
        m_inFlight = std::exchange(m_waiting, {});
        m_writing = !batch.isEmpty();
    }
    if (!batch.isEmpty())
        write(batch, false);
}

Preferences::Salvage Preferences::salvage(const QByteArray& bytes)
{
    const Parsed parsed = parseFile(bytes);
    return Salvage{fileText(parsed.entries), int(parsed.entries.size()), parsed.damaged};
}

void Preferences::load()
{
    const FileContents file = readWholeFile(m_path);
    switch (file.state) {
    case FileContents::State::Missing: return;
    case FileContents::State::Unreadable:
        qCWarning(lcPreferences) << "cannot read" << m_path << ":" << file.error
                                 << "- it will not be written over";
        return;
    case FileContents::State::Read: break;
    }
    Parsed parsed = parseFile(file.bytes);
    m_entries = std::move(parsed.entries);
    if (parsed.damaged)
        qCWarning(lcPreferences) << m_path << "is damaged; kept" << m_entries.size()
                                 << "readable entries";
}

std::optional<QJsonValue> Preferences::valueOf(const QString& key, const QString& type) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd() || it->value(kType).toString() != type)
        return std::nullopt;
    return it->value(kValue);
}

std::optional<QString> Preferences::getString(const QString& key) const
{
    const auto value = valueOf(key, kText);
    return value ? std::optional(value->toString()) : std::nullopt;
}

std::optional<qint64> Preferences::getInt(const QString& key) const
{
    const auto value = valueOf(key, kInt);
    return value ? std::optional(value->toInteger()) : std::nullopt;
}

std::optional<double> Preferences::getDouble(const QString& key) const
{
    const auto value = valueOf(key, kDouble);
    return value ? std::optional(value->toDouble()) : std::nullopt;
}

std::optional<bool> Preferences::getBool(const QString& key) const
{
    const auto value = valueOf(key, kFlag);
    return value ? std::optional(value->toBool()) : std::nullopt;
}

std::optional<QStringList> Preferences::getStringList(const QString& key) const
{
    const auto value = valueOf(key, kTextList);
    if (!value)
        return std::nullopt;
    QStringList list;
    const QJsonArray items = value->toArray();
    for (const QJsonValue& item : items)
        list.append(item.toString());
    return list;
}

bool Preferences::setString(const QString& key, const QString& value)
{
    return store(key, makeEntry(kText, value));
}

bool Preferences::setInt(const QString& key, qint64 value)
{
    return store(key, makeEntry(kInt, value));
}

bool Preferences::setDouble(const QString& key, double value)
{
    if (!std::isfinite(value)) {
        qCWarning(lcPreferences) << "not stored:" << key << "is not a finite number";
        return false;
    }
    return store(key, makeEntry(kDouble, value));
}

bool Preferences::setBool(const QString& key, bool value)
{
    return store(key, makeEntry(kFlag, value));
}

bool Preferences::setStringList(const QString& key, const QStringList& value)
{
    return store(key, makeEntry(kTextList, QJsonArray::fromStringList(value)));
}

bool Preferences::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.contains(key);
}

QStringList Preferences::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.keys();
}

bool Preferences::remove(const QString& key) { return store(key, std::nullopt); }

bool Preferences::clear()
{
    QStringList gone;
    {
        QMutexLocker lock(&m_mutex);
        gone = m_entries.keys();
        m_entries.clear();
        m_pending = Pending{true, {}};
    }
    scheduleWrite();
    emitChanged(gone);
    return true;
}

bool Preferences::store(const QString& key, std::optional<QJsonObject> entry)
{
    bool differs = false;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_entries.constFind(key);
        differs = entry ? (it == m_entries.constEnd() || *it != *entry)
                        : it != m_entries.constEnd();
        if (entry)
            m_entries.insert(key, *entry);
        else
            m_entries.remove(key);
        // Also when memory holds it already: the file may hold something else by now.
        m_pending.keys.insert(key, entry);
    }
    scheduleWrite();
    if (differs)
        emitChanged({key});
    return true;
}

void Preferences::Pending::applyTo(Entries& entries) const
{
    if (clearFirst)
        entries.clear();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (it.value())
            entries.insert(it.key(), *it.value());
        else
            entries.remove(it.key());
    }
}

void Preferences::Pending::add(const Pending& newer)
{
    if (newer.clearFirst) {
        *this = newer;
        return;
    }
    for (auto it = newer.keys.begin(); it != newer.keys.end(); ++it)
        keys.insert(it.key(), it.value());
}

void Preferences::emitChanged(const QStringList& keys)
{
    if (keys.isEmpty())
        return;
    if (QThread::currentThread() == thread()) {
        for (const QString& key : keys)
            Q_EMIT changed(key);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, keys] {
            for (const QString& key : keys)
                Q_EMIT changed(key);
        },
        Qt::QueuedConnection);
}

void Preferences::scheduleWrite()
{
    // A burst of changes (a form saved field by field, a slider) becomes one write.
    if (QThread::currentThread() == thread()) {
        if (!m_coalesce->isActive())
            m_coalesce->start();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_coalesce->isActive())
                m_coalesce->start();
        },
        Qt::QueuedConnection);
}

void Preferences::startWrite()
{
    Pending batch;
    {
        QMutexLocker lock(&m_mutex);
        // A write that is running starts the next one when it ends.
        if (m_writing || m_pending.isEmpty())
            return;
        batch = std::exchange(m_pending, {});
        m_inFlight = std::exchange(m_waiting, {});
        m_writing = true;
    }
    m_worker->start([this, batch] { write(batch, true); });
}

bool Preferences::flush()
{
    if (QThread::currentThread() == thread())
        m_coalesce->stop();
    m_worker->waitForDone();
    Pending batch;
    {
        QMutexLocker lock(&m_mutex);
        if (m_pending.isEmpty())
            return true;
        batch = std::exchange(m_pending, {});
        m_inFlight = std::exchange(m_waiting, {});
        m_writing = true;
    }
    return write(batch, true);
}

QCoro::Task<bool> Preferences::flushed()
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> done = promise->future();
    bool startNow = false;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_pending.isEmpty()) {
            m_waiting.append(promise);
            startNow = !m_writing;
        } else if (m_writing) {
            m_inFlight.append(promise);
        } else {
            promise->addResult(true);
            promise->finish();
        }
    }
    if (startNow) {
        m_coalesce->stop();
        startWrite();
    }
    co_return co_await done;
}

namespace {

// Keys whose entry is not the same in both.
QStringList differingKeys(const QMap<QString, QJsonObject>& before,
                          const QMap<QString, QJsonObject>& after)
{
    QStringList keys;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const auto other = after.constFind(it.key());
        if (other == after.cend() || *other != it.value())
            keys.append(it.key());
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            keys.append(it.key());
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

namespace {

struct WriteOutcome
{
    bool ok = false;
    bool wrote = false;
    QString error;
    QMap<QString, QJsonObject> result; // what the file holds afterwards
};

// Re-reads the file under its lock, applies `batch` to what it holds and writes the result
// when it differs.
template <typename Apply>
WriteOutcome writeMerged(const QString& path, const Apply& apply)
{
    WriteOutcome outcome;
    // Another process or another object over this file may have written since we last
    // looked: the changes go into what the file holds now, never into an old copy.
    const FileWriteLock fileLock(path);
    if (!fileLock.acquired()) {
        outcome.error = fileLock.error();
        return outcome;
    }
    const FileContents file = readWholeFile(path);
    QMap<QString, QJsonObject> current;
    std::optional<QByteArray> damagedBytes;
    switch (file.state) {
    case FileContents::State::Missing: break;
    case FileContents::State::Unreadable:
        outcome.error = QStringLiteral("%1 cannot be read (%2), so it is not written over")
                            .arg(path, file.error);
        return outcome;
    case FileContents::State::Read: {
        Parsed parsed = parseFile(file.bytes);
        current = std::move(parsed.entries);
        if (parsed.damaged)
            damagedBytes = file.bytes;
        break;
    }
    }

    QMap<QString, QJsonObject> next = current;
    apply(next);
    if (next != current) {
        if (damagedBytes) {
            const QString copy = keepDamagedCopy(path, *damagedBytes, FileAccess::OwnerOnly);
            if (copy.isEmpty()) {
                outcome.error = QStringLiteral("no copy of the damaged %1 could be kept, so it "
                                               "is not written over")
                                    .arg(path);
                return outcome;
            }
            qCWarning(lcPreferences) << "damaged" << path << "kept as" << copy;
        }
        if (!writeFileAtomically(path, fileText(next), FileAccess::OwnerOnly, &outcome.error))
            return outcome;
        outcome.wrote = true;
    }
    outcome.ok = true;
    outcome.result = std::move(next);
    return outcome;
}

} // namespace

bool Preferences::write(const Pending& batch, bool emitSignals)
{
    const WriteOutcome outcome = writeMerged(
        m_path, [&batch](Entries& entries) { batch.applyTo(entries); });
    if (outcome.wrote)
        m_fileWrites.fetchAndAddRelaxed(1);

    QStringList changedKeys;
    Waiters waiters;
    bool again = false;
    {
        QMutexLocker lock(&m_mutex);
        m_writing = false;
        waiters = std::exchange(m_inFlight, {});
        // What was changed while the file was being written gets its own write; after a
        // failure it waits for the next change or the exit rather than hammering a full
        // disk, unless someone is waiting for an answer.
        again = (outcome.ok && !m_pending.isEmpty()) || !m_waiting.isEmpty();
        if (outcome.ok) {
            Entries next = outcome.result;
            m_pending.applyTo(next);
            changedKeys = differingKeys(m_entries, next);
            m_entries = std::move(next);
        } else {
            // Memory keeps the new values; the file gets them with the next write.
            Pending waiting = batch;
            waiting.add(m_pending);
            m_pending = std::move(waiting);
        }
    }
    for (const auto& waiter : std::as_const(waiters)) {
        waiter->addResult(outcome.ok);
        waiter->finish();
    }
    if (!outcome.ok) {
        const QString message = QStringLiteral("not written: %1").arg(outcome.error);
        qCWarning(lcPreferences).noquote() << message;
        reportFailure(message);
    }
    if (emitSignals) {
        emitChanged(changedKeys);
        if (again)
            QMetaObject::invokeMethod(this, &Preferences::startWrite, Qt::QueuedConnection);
    }
    return outcome.ok;
}

void reportRefusedPreference(const QString& where, const QString& key)
{
    reportBackgroundError(QStringLiteral("platform"), QStringLiteral("prefs/") + where,
                          QStringLiteral("the preference %1 was not stored").arg(key));
}

} // namespace varnek
