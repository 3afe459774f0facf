#include "platform/preferences.h"

#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "platform/file_lock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>

#include <algorithm>

#include <cmath>

Q_LOGGING_CATEGORY(lcPreferences, "varnek.preferences", QtInfoMsg)

namespace varnek {
namespace {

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
                                : std::move(filePath))
{
    load();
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

bool Preferences::remove(const QString& key)
{
    return update(key, [&key](Entries& entries) { entries.remove(key); });
}

bool Preferences::clear()
{
    return update(QStringLiteral("every key"), [](Entries& entries) { entries.clear(); });
}

bool Preferences::store(const QString& key, std::optional<QJsonObject> entry)
{
    return update(key, [&key, &entry](Entries& entries) {
        if (entry)
            entries.insert(key, *entry);
        else
            entries.remove(key);
    });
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

bool Preferences::update(const QString& what, const std::function<void(Entries&)>& change)
{
    QStringList changedKeys;
    {
        QMutexLocker lock(&m_mutex);
        // Another process or another object over this file may have written since we last
        // looked: the change goes into what the file holds now, never into an old copy.
        const FileWriteLock fileLock(m_path);
        if (!fileLock.acquired()) {
            qCWarning(lcPreferences).noquote() << "not stored:" << what << "-" << fileLock.error();
            return false;
        }
        const FileContents file = readWholeFile(m_path);
        Entries current;
        std::optional<QByteArray> damagedBytes;
        switch (file.state) {
        case FileContents::State::Missing: break;
        case FileContents::State::Unreadable:
            qCWarning(lcPreferences)
                << "not writing" << m_path << "because it cannot be read:" << file.error;
            return false;
        case FileContents::State::Read: {
            Parsed parsed = parseFile(file.bytes);
            current = std::move(parsed.entries);
            if (parsed.damaged)
                damagedBytes = file.bytes;
            break;
        }
        }

        Entries next = current;
        change(next);
        // Saving what is already stored costs a disk write and wakes every listener for
        // nothing (carts are saved after each change, often unchanged).
        if (next != current) {
            if (damagedBytes) {
                const QString copy = keepDamagedCopy(m_path, *damagedBytes, FileAccess::Shared);
                if (copy.isEmpty()) {
                    qCWarning(lcPreferences) << "cannot keep a copy of the damaged" << m_path
                                             << "so it is not written over";
                    return false;
                }
                qCWarning(lcPreferences) << "damaged" << m_path << "kept as" << copy;
            }
            QString error;
            if (!writeFileAtomically(m_path, fileText(next), FileAccess::Shared, &error)) {
                qCWarning(lcPreferences).noquote() << "not stored:" << what << "-" << error;
                return false;
            }
        }
        changedKeys = differingKeys(m_entries, next);
        m_entries = std::move(next);
    }
    for (const QString& key : std::as_const(changedKeys))
        Q_EMIT changed(key);
    return true;
}

} // namespace varnek
