#pragma once

// The active store's database file name. The store workspaces (their list, the switcher
// and the saved choice) build on this holder; until they exist the default store is the
// only one, and a store switch is a new file name handed to `select`.

#include <QString>

#include "platform/provider_container.h"

namespace varnek {

class ActiveStoreDbFileNameNotifier final : public Notifier<QString>
{
public:
    // The built-in default store's file.
    static inline const QString kDefaultFileName = QStringLiteral("pos_tarvel.db");

    ActiveStoreDbFileNameNotifier() : Notifier<QString>(kDefaultFileName) {}

    // Makes the store with this database file the active one; a blank name is the default
    // store's file.
    void select(const QString& fileName)
    {
        const QString trimmed = fileName.trimmed();
        setState(trimmed.isEmpty() ? kDefaultFileName : trimmed);
    }
};

extern const NotifierProvider<ActiveStoreDbFileNameNotifier> activeStoreDbFileNameProvider;

} // namespace varnek
