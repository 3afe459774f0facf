#include "core/security/badge_login_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/database/app_database.h"
#include "core/providers/app_providers.h"
#include "platform/detached_task.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"

namespace varnek {

namespace {

using BadgeMap = std::vector<std::pair<QString, qint64>>;

QString jsonKeyText(const QString& key)
{
    const QByteArray one = QJsonDocument(QJsonObject{{key, 0}}).toJson(QJsonDocument::Compact);
    // {"<key>":0} -> "<key>"
    return QString::fromUtf8(one.mid(1, one.size() - 4));
}

// The map in its stored order. QJsonObject sorts its keys, so the order is taken from where
// each key first appears in the text. Anything unreadable is an empty map.
BadgeMap parseMap(const QString& raw)
{
    if (raw.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(raw.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    const QJsonObject object = doc.object();
    std::vector<std::pair<qsizetype, std::pair<QString, qint64>>> found;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isDouble())
            return {};
        const double value = it.value().toDouble();
        if (!std::isfinite(value))
            return {};
        qsizetype at = raw.indexOf(jsonKeyText(it.key()));
        if (at < 0)
            at = raw.size();
        found.push_back({at, {it.key(), qint64(std::trunc(value))}});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    BadgeMap map;
    for (auto& entry : found)
        map.push_back(std::move(entry.second));
    return map;
}

// Written by hand so the order of the bindings is kept.
QString encodeMap(const BadgeMap& map)
{
    QString out = QStringLiteral("{");
    for (std::size_t i = 0; i < map.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += jsonKeyText(map[i].first) + QLatin1Char(':') + QString::number(map[i].second);
    }
    return out + QLatin1Char('}');
}

// The plain copy of a moved map must not stay on disk: its removal is awaited until it is
// in the file. When that fails it is logged, and the next read that finds both copies
// (at the latest after the next start) removes it again.
QCoro::Task<> dropLegacyMap(std::shared_ptr<Preferences> prefs)
{
    const QString key = BadgeLoginService::kPrefsKey;
    if (!prefs->remove(key)) {
        reportRefusedPreference(QStringLiteral("badges/move"), key);
        co_return;
    }
    QCoro::Task<bool> writing = prefs->flushed();
    if (!co_await std::move(writing))
        reportBackgroundError(QStringLiteral("platform"), QStringLiteral("prefs/badges/move"),
                              QStringLiteral("the badge map is in the secure store but its "
                                             "plain copy could not be removed from the "
                                             "preferences file yet"));
}

} // namespace

BadgeLoginService::BadgeLoginService(std::shared_ptr<SecureStore> store, QString storeId,
                                     PreferencesGetter legacyPrefs)
    : m_store(std::move(store)), m_key(secureKeyFor(storeId)), m_legacyPrefs(std::move(legacyPrefs))
{}

QString BadgeLoginService::secureKeyFor(const QString& storeId)
{
    return kPrefsKey + QLatin1Char(':') + storeId;
}

QCoro::Task<QString> BadgeLoginService::_readRaw()
{
    QCoro::Task<std::optional<QString>> reading = m_store->read(m_key);
    const std::optional<QString> stored = co_await std::move(reading);
    // A map of an older version sat in the plain preferences, for whichever store was
    // open: it is moved into this store's secure entry once and leaves the preferences.
    const std::shared_ptr<Preferences> prefs = m_legacyPrefs ? m_legacyPrefs() : nullptr;
    const std::optional<QString> legacy = prefs ? prefs->getString(kPrefsKey) : std::nullopt;
    if (stored) {
        // Moved before, but its removal never reached the file: the move ends now.
        if (legacy) {
            QCoro::Task<> dropping = dropLegacyMap(prefs);
            co_await std::move(dropping);
        }
        co_return QString(*stored);
    }
    if (!legacy)
        co_return QString();
    const QString text = *legacy;
    QCoro::Task<bool> moving = m_store->write(m_key, text);
    // Only once the secrets hold it: a failed move keeps the one copy there is.
    if (co_await std::move(moving)) {
        QCoro::Task<> dropping = dropLegacyMap(prefs);
        co_await std::move(dropping);
    }
    co_return text;
}

QCoro::Task<> BadgeLoginService::_writeRaw(QString json)
{
    QCoro::Task<bool> writing = m_store->write(m_key, json);
    if (!co_await std::move(writing))
        throw std::runtime_error("the badge map could not be stored");
}

QCoro::Task<std::optional<qint64>> BadgeLoginService::resolveUserId(QString code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    QCoro::Task<QString> reading = _readRaw();
    const BadgeMap map = parseMap(co_await std::move(reading));
    for (const auto& [key, id] : map)
        if (key == trimmed)
            co_return id;
    const QString upper = trimmed.toUpper();
    for (const auto& [key, id] : map)
        if (key.toUpper() == upper)
            co_return id;
    co_return std::nullopt;
}

QCoro::Task<> BadgeLoginService::bindBadge(QString code, qint64 userId)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QCoro::Task<QString> reading = _readRaw();
    BadgeMap map = parseMap(co_await std::move(reading));
    auto it = std::find_if(map.begin(), map.end(),
                           [&trimmed](const auto& entry) { return entry.first == trimmed; });
    if (it != map.end())
        it->second = userId;
    else
        map.emplace_back(trimmed, userId);
    QCoro::Task<> writing = _writeRaw(encodeMap(map));
    co_await std::move(writing);
}

QCoro::Task<bool> BadgeLoginService::removeBadge(QString code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    QCoro::Task<QString> reading = _readRaw();
    BadgeMap map = parseMap(co_await std::move(reading));
    const auto removed = std::erase_if(
        map, [&trimmed](const auto& entry) { return entry.first == trimmed; });
    if (removed == 0)
        co_return false;
    QCoro::Task<> writing = _writeRaw(encodeMap(map));
    co_await std::move(writing);
    co_return true;
}

QCoro::Task<int> BadgeLoginService::removeBadgesOfUser(qint64 userId)
{
    QCoro::Task<QString> reading = _readRaw();
    BadgeMap map = parseMap(co_await std::move(reading));
    const auto removed = std::erase_if(
        map, [userId](const auto& entry) { return entry.second == userId; });
    if (removed == 0)
        co_return 0;
    QCoro::Task<> writing = _writeRaw(encodeMap(map));
    co_await std::move(writing);
    co_return int(removed);
}

const Provider<std::shared_ptr<BadgeLoginService>> badgeLoginServiceProvider(
    QStringLiteral("badgeLoginServiceProvider"), [](Ref& ref) {
        std::shared_ptr<SecureStore> store = ref.watch(secureStoreProvider);
        const QString storeId = ref.watch(databaseProvider)->fileName();
        Ref reader = ref;
        auto prefs = [reader]() mutable -> std::shared_ptr<Preferences> {
            const auto& loaded = reader.container().read(sharedPreferencesProvider);
            return loaded.value ? *loaded.value : nullptr;
        };
        return std::make_shared<BadgeLoginService>(std::move(store), storeId, std::move(prefs));
    });

} // namespace varnek
