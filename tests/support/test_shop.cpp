#include "support/test_shop.h"

#include <QCoreApplication>
#include <QEvent>

#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/diagnostics/auto_writes.h"
#include "core/diagnostics/error_log.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/security/password_hasher.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "support/task_result.h"

namespace varnek::testing {
namespace {

// The current stored form at the lowest cost a stored row may carry: the real login checks
// it in a millisecond, where the program's own cost would add a tenth of a second to every
// test that opens a shop.
QString quickPasswordHash(const QString& password)
{
    const QByteArray salt = QByteArrayLiteral("test-shop-salt16");
    const int iterations = PasswordHasher::minIterations;
    const QByteArray key = PasswordHasher::pbkdf2(password.toUtf8(), salt, iterations);
    return PasswordHasher::kScheme + QLatin1Char('$') + QString::number(iterations)
           + QLatin1Char('$') + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
           + QString::fromLatin1(key.toBase64());
}

} // namespace

TestShop::TestShop(TestShopOptions options)
    : m_options(std::move(options)), m_clock(m_options.now),
      m_secrets(std::make_shared<MemorySecureStore>()),
      m_preferences(std::make_shared<Preferences>())
{
    open();
    signIn();
}

TestShop::TestShop(UserRole role) : TestShop(TestShopOptions{.role = role}) {}

TestShop::~TestShop() { close(); }

AuthNotifier& TestShop::auth() { return *m_container->notifier(authProvider); }

QString TestShop::storeFileName() const { return m_db->fileName(); }

void TestShop::open()
{
    auto preferences = m_preferences;
    std::vector<ProviderOverride> overrides = {
        // The program's own recipe for the handle, except that the shop closes it itself.
        databaseProvider.overrideWith([](Ref& ref) {
            const StoreOpenHooks hooks = ref.read(storeOpenHooksProvider);
            return std::make_shared<AppDatabase>(
                AppDatabase::defaultFileName,
                auditedStoreSchemaHooks(hooks.ownerAnswers, hooks.audit));
        }),
        secureStoreProvider.overrideWithValue(m_secrets),
        preferencesObtainerProvider.overrideWithValue(
            [preferences]() -> QCoro::Task<std::shared_ptr<Preferences>> {
                co_return preferences;
            }),
    };
    overrides.insert(overrides.end(), m_options.overrides.begin(), m_options.overrides.end());
    m_container = std::make_unique<ProviderContainer>(std::move(overrides));
    m_db = m_container->read(databaseProvider);
    // The first statement opens the file, so a store that cannot be opened fails here; the
    // path is asked of the opened file, as the folders may point elsewhere later.
    m_storePath = valueOf(m_db->write([](SqlConnection& c) { return c.path(); }));

    // As the holder does: from here on failures are written into this store's log.
    if (const ErrorLogHooks logs = m_container->read(errorLogHooksProvider); logs.installOver)
        logs.installOver(m_db);
}

void TestShop::signIn()
{
    const QString username = UserRoles::code(m_options.role);
    UserQueries users(*m_db);
    const std::optional<User> existing = valueOf(users.getUserByUsername(username));
    if (!existing) {
        UsersCompanion row = UsersCompanion::insert(username, quickPasswordHash(kPassword));
        row.role = username;
        row.loginMode = QStringLiteral("password");
        // The role's default pages as the access catalogue gives them.
        row.allowedPages = RoleDefaults::isFullAccess(username)
                               ? QStringLiteral("all")
                               : RoleDefaults::forRole(username).join(QLatin1Char(','));
        row.createdAt = m_clock.nowSeconds();
        valueOf(users.addUser(row));
    }

    // The store has a user now, so the session holder makes no first-run account of its own.
    AuthNotifier& session = auth();
    rethrowFailure(session.ready());
    if (!valueOf(session.login(username, kPassword)))
        throw std::runtime_error("the test shop could not sign in as " + username.toStdString());
    m_user = *valueOf(users.getUserByUsername(username));
}

void TestShop::close()
{
    if (!m_db)
        return;
    // What the container built may still hold the handle; it goes first.
    m_container.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (const auto log = currentErrorLog(); log && log->database() == m_db.get())
        setCurrentErrorLog(nullptr);
    QCoro::waitFor(m_db->close());
    m_db.reset();
}

void TestShop::reopen()
{
    close();
    open();
    signIn();
}

} // namespace varnek::testing
