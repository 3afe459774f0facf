#include "support/auto_lock_fixture.h"

#include <qcoro/qcorotimer.h>

#include "core/auth/auto_lock_service.h"
#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/security/password_hasher.h"
#include "platform/preferences.h"
#include "support/task_result.h"
#include "support/wait.h"

namespace varnek::testing {

AutoLockFixture::AutoLockFixture()
{
    resetAppPreferencesForTesting();
    m_prefs = std::make_shared<Preferences>(m_dir.filePath(QStringLiteral("preferences.json")));
}

AutoLockFixture::~AutoLockFixture()
{
    if (m_container && m_container->exists(databaseProvider)) {
        if (const auto db = m_container->read(databaseProvider))
            QCoro::waitFor(db->close());
    }
    m_container.reset();
    resetAppPreferencesForTesting();
}

ProviderContainer& AutoLockFixture::container(PreferencesState state)
{
    if (m_container)
        return *m_container;
    auto prefs = m_prefs;
    PreferencesObtainer obtain;
    if (state == PreferencesState::loads) {
        obtain = [prefs]() -> QCoro::Task<std::shared_ptr<Preferences>> { co_return prefs; };
    } else {
        obtain = [prefs]() -> QCoro::Task<std::shared_ptr<Preferences>> {
            // Longer than any test: the store stays "loading".
            QCoro::Task<> never = QCoro::sleepFor(std::chrono::hours(24));
            co_await std::move(never);
            co_return prefs;
        };
    }
    std::vector<ProviderOverride> overrides;
    overrides.push_back(preferencesObtainerProvider.overrideWithValue(std::move(obtain)));
    overrides.push_back(autoLockTimersProvider.overrideWithValue(m_timers.factory()));
    for (ProviderOverride& o : m_extraOverrides)
        overrides.push_back(std::move(o));
    m_container = std::make_unique<ProviderContainer>(std::move(overrides));
    return *m_container;
}

void AutoLockFixture::waitForPreferences()
{
    ProviderContainer& c = container();
    ASSERT_TRUE(waitUntil([&] { return c.read(sharedPreferencesProvider).hasValue(); }));
}

void AutoLockFixture::pass(std::chrono::milliseconds duration)
{
    m_clock.advanceMs(duration.count());
    m_timers.advance(duration);
}

User AutoLockFixture::addUser(const QString& username, const std::optional<QString>& password,
                              const std::optional<QString>& pin, const QString& loginMode)
{
    const auto db = container().read(databaseProvider);
    UserQueries users(*db);
    if (const auto existing = QCoro::waitFor(users.getUserByUsername(username)))
        return *existing;
    UsersCompanion entry = UsersCompanion::insert(
        username, password ? PasswordHasher::hashPbkdf2(*password) : QString());
    entry.pinHash = pin ? std::optional<QString>(PasswordHasher::hashPin(*pin)) : std::nullopt;
    entry.loginMode = loginMode;
    entry.role = QStringLiteral("cashier");
    QCoro::waitFor(users.addUser(entry));
    return *QCoro::waitFor(users.getUserByUsername(username));
}

User AutoLockFixture::signIn(const User& user, const QString& secret)
{
    const auto auth = container().notifier(authProvider);
    bool ok = false;
    if (user.loginMode == QLatin1String("pin"))
        ok = QCoro::waitFor(auth->loginWithPin(user.id, secret));
    else
        ok = QCoro::waitFor(auth->login(user.username, secret));
    EXPECT_TRUE(ok) << "could not log in as " << user.username.toStdString();
    return user;
}

User AutoLockFixture::signInWithPassword()
{
    return signIn(
        addUser(QStringLiteral("amina"), kPassword, std::nullopt, QStringLiteral("password")),
        kPassword);
}

User AutoLockFixture::signInWithPin()
{
    return signIn(addUser(QStringLiteral("youssef"), std::nullopt, kPin, QStringLiteral("pin")),
                  kPin);
}

User AutoLockFixture::signInWithoutSecret()
{
    // Only the first-run administrator, made by the session holder of an empty store, has
    // neither PIN nor password and still signs in.
    QCoro::waitFor(container().notifier(authProvider)->ready());
    return signIn(
        addUser(QStringLiteral("admin"), std::nullopt, std::nullopt, QStringLiteral("password")),
        QString());
}

} // namespace varnek::testing
