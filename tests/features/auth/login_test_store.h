#pragma once

// A temporary shop for the login screen's tests: its own folders, a real store file with
// users, an in-memory key store, and a provider container over them with the real session
// holder. Users are added with a hashed PIN and password as the login checks them.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/database/schema_creation.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/security/password_hasher.h"
#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek::testing {

struct TestUser
{
    QString username;
    QString role = QStringLiteral("cashier");
    std::optional<QString> pin;
    QString password;
    QString loginMode = QStringLiteral("password");
    std::optional<QString> displayName;
    std::optional<qint64> lastLoginAt;
    bool active = true;
};

class LoginTestStore
{
public:
    explicit LoginTestStore(std::vector<ProviderOverride> extra = {})
    {
        std::vector<ProviderOverride> overrides = {
            databaseProvider.overrideWithValue(db),
            secureStoreProvider.overrideWithValue(secrets),
        };
        for (ProviderOverride& o : extra)
            overrides.push_back(std::move(o));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }
    ~LoginTestStore()
    {
        // Widgets built over the container go first, then the container, then the file.
        owned.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        container.reset();
        QCoro::waitFor(db->close());
    }

    qint64 addUser(const TestUser& user)
    {
        const QString hash = user.password.isEmpty() ? QString()
                                                     : PasswordHasher::hashPbkdf2(user.password);
        UsersCompanion row = UsersCompanion::insert(user.username, hash);
        row.role = user.role;
        row.loginMode = user.loginMode;
        row.active = user.active;
        if (user.pin)
            row.pinHash = std::optional<QString>(PasswordHasher::hashPin(*user.pin));
        if (user.displayName)
            row.displayName = user.displayName;
        if (user.lastLoginAt)
            row.lastLoginAt = user.lastLoginAt;
        UserQueries queries(*db);
        return QCoro::waitFor(queries.addUser(row));
    }

    AuthNotifier& auth() { return *container->notifier(authProvider); }
    bool loggedIn() { return container->read(authProvider).isLoggedIn; }

    // Keeps a widget until the store goes, before the container does.
    template <class W>
    W* own(W* widget)
    {
        owned.emplace_back(widget);
        return widget;
    }

    TempFolders folders;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(QStringLiteral("login.db"),
                                                                    storeSchemaHooks());
    std::shared_ptr<MemorySecureStore> secrets = std::make_shared<MemorySecureStore>();
    std::unique_ptr<ProviderContainer> container;
    std::vector<std::unique_ptr<QWidget>> owned;
};

// Where the login screen's pictures go for a look by eye: VARNEK_SHOTS_DIR when set, else
// a folder of the temporary tree.
inline QString loginShotsDir(const TempFolders& folders)
{
    QString dir = qEnvironmentVariable("VARNEK_SHOTS_DIR");
    if (dir.isEmpty())
        dir = folders.root() + QStringLiteral("/shots");
    QDir().mkpath(dir);
    return dir;
}

} // namespace varnek::testing
