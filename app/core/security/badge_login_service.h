#pragma once

// The badge map: badge codes (what a card reader or scanner types, trimmed, case kept)
// bound to the id of a `users` row. A scanned bound code signs its user in without a
// secret, so the map is a secret: it lives in the secure key store, not in the plain
// preferences, under a key of its own per store (users ids of one store mean nothing in
// another). The value is one JSON object of code -> user id; an unreadable value reads as
// an empty map and is replaced by the next binding.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/provider_container.h"

namespace varnek {

class Preferences;
class SecureStore;

class BadgeLoginService
{
public:
    // The old plain-preferences key; a map found there is moved into the secure store.
    static inline const QString kPrefsKey = QStringLiteral("vnk_user_badges_map_v1");

    using PreferencesGetter = std::function<std::shared_ptr<Preferences>()>;

    // `storeId` names the store the map belongs to (its database file name). `legacyPrefs`
    // gives the preferences that may still hold an old plain map (may be empty or give null).
    BadgeLoginService(std::shared_ptr<SecureStore> store, QString storeId,
                      PreferencesGetter legacyPrefs = {});

    // The secure-store key of this store's map.
    static QString secureKeyFor(const QString& storeId);

    // The user bound to the code: exact match first, then the first stored key equal when
    // both are upper-cased. Nothing for a blank or unknown code.
    QCoro::Task<std::optional<qint64>> resolveUserId(QString code);
    // Binds the code (trimmed) to the user, moving it from any other user. A blank code
    // does nothing. Throws when the map cannot be stored.
    QCoro::Task<> bindBadge(QString code, qint64 userId);
    // Removes the binding of the code (exact match after trimming); true when one was removed.
    QCoro::Task<bool> removeBadge(QString code);
    // Removes every code of the user; the number removed.
    QCoro::Task<int> removeBadgesOfUser(qint64 userId);

private:
    QCoro::Task<QString> _readRaw();
    QCoro::Task<> _writeRaw(QString json);

    std::shared_ptr<SecureStore> m_store;
    QString m_key;
    PreferencesGetter m_legacyPrefs;
};

// The badge map of the active store; rebuilt when the store or the key store changes.
extern const Provider<std::shared_ptr<BadgeLoginService>> badgeLoginServiceProvider;

} // namespace varnek
