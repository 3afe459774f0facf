#pragma once

// A whole shop for a test in one line:
//
//   TestShop shop;                                   // signed in as the administrator
//   TestShop shop{UserRole::cashier};                // ... as a cashier
//   TestShop shop{{.role = UserRole::manager, .now = QDateTime(...), .overrides = {...}}};
//
// It gives the test its own temporary folders (the program's support folder points into
// them), the default store file there, created and opened as the program opens a store
// (schema at the current version, the seeds and the open-time pass), the error log over
// it, a provider container whose database is this store (with an in-memory key store and
// a preferences file of its own; further overrides go in the options), a user of the
// chosen role signed in through the real login, and the process clock pinned to `now`.
//
// The folders and the clock are the process's own: while two shops live, both read those
// of the one made last. Each shop still keeps its own store file.

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

#include "core/auth/permission_catalog.h"
#include "core/database/tables/users_table.h"
#include "platform/clock.h"
#include "platform/provider_container.h"
#include "support/temp_folders.h"

namespace varnek {
class AppDatabase;
class AuthNotifier;
class MemorySecureStore;
class Preferences;
} // namespace varnek

namespace varnek::testing {

struct TestShopOptions
{
    UserRole role = UserRole::admin;
    // Where the clock stands when the shop opens; a weekday morning far from the days
    // Morocco moves its clocks.
    QDateTime now = QDateTime(QDate(2025, 6, 11), QTime(10, 0));
    // Put in the container after the shop's own, so they win over them.
    std::vector<ProviderOverride> overrides;
};

class TestShop
{
public:
    // The signed-in user's password; the user name is the role's code ("cashier").
    static inline const QString kPassword = QStringLiteral("shop-pass-2025");

    explicit TestShop(TestShopOptions options = {});
    explicit TestShop(UserRole role);
    // The container goes first, then the store is closed, then the clock and the folders
    // are given back.
    ~TestShop();
    TestShop(const TestShop&) = delete;
    TestShop& operator=(const TestShop&) = delete;

    AppDatabase& db() { return *m_db; }
    const std::shared_ptr<AppDatabase>& database() const { return m_db; }
    ProviderContainer& container() { return *m_container; }
    AuthNotifier& auth();
    // The signed-in user's row as stored after the sign-in.
    const User& user() const { return m_user; }
    FixedClock& clock() { return m_clock; }
    Preferences& preferences() { return *m_preferences; }
    // The root of the temporary folders.
    QString root() const { return m_folders.root(); }
    QString storeFileName() const;
    // The file the store's handle opened.
    QString storePath() const { return m_storePath; }

    // Closes the store and opens the file again as the program does at its next start,
    // with a new container over it and the same user signed in again: what a test needs
    // after something else (a killed process) wrote to the file.
    void reopen();

private:
    void open();
    void close();
    void signIn();

    TestShopOptions m_options;
    TempFolders m_folders;
    FixedClock m_clock;
    ScopedClock m_clockScope{m_clock};
    std::shared_ptr<MemorySecureStore> m_secrets;
    std::shared_ptr<Preferences> m_preferences;
    std::shared_ptr<AppDatabase> m_db;
    std::unique_ptr<ProviderContainer> m_container;
    QString m_storePath;
    User m_user;
};

} // namespace varnek::testing
