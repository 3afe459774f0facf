// The session against a real store file: the three logins as a table of cases, the
// throttle, the upgrades of old hashes, the first-run account, password changes and
// re-checks, the refresh after an edit, and the hand-over at a store switch.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QHash>

#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/database/schema_creation.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/security/badge_login_service.h"
#include "core/security/login_throttle.h"
#include "core/security/password_hasher.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/secure_store.h"
#include "support/fake_auth.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

template <class T>
QCoro::Task<> storeResult(QCoro::Task<T> task, std::optional<T>* out)
{
    *out = co_await std::move(task);
}

// The task's value; its failure fails the test instead of hanging it.
template <class T>
T result(QCoro::Task<T> task)
{
    std::optional<T> out;
    testing::rethrowFailure(storeResult(std::move(task), &out));
    return *out;
}

// PBKDF2 costs tens of milliseconds: each secret of the shop is hashed once per run.
QString hashedPassword(const QString& password)
{
    static QHash<QString, QString> done;
    if (!done.contains(password))
        done.insert(password, PasswordHasher::hashPbkdf2(password));
    return done.value(password);
}

QString hashedPin(const QString& pin)
{
    static QHash<QString, QString> done;
    if (!done.contains(pin))
        done.insert(pin, PasswordHasher::hashPin(pin));
    return done.value(pin);
}

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

struct Account
{
    QString name;
    QString role = QStringLiteral("cashier");
    QString passwordHash;
    std::optional<QString> pinHash;
    QString pages = QStringLiteral("pos,customers");
    bool active = true;
    std::optional<qint64> warehouse;
    QString loginMode = QStringLiteral("password");
};

class AuthNotifierTest : public ::testing::Test
{
protected:
    AuthNotifierTest()
    {
        AuthNotifier::pendingAdminUsername.reset();
        prefs = std::make_shared<Preferences>(folders.root() + QStringLiteral("/prefs.json"));
    }
    ~AuthNotifierTest() override
    {
        notifier.reset();
        QCoro::waitFor(db->close());
    }

    qint64 add(const Account& a)
    {
        UsersCompanion row = UsersCompanion::insert(a.name, a.passwordHash);
        row.role = a.role;
        row.allowedPages = a.pages;
        row.active = a.active;
        row.pinHash = a.pinHash;
        row.defaultWarehouseId = a.warehouse;
        row.loginMode = a.loginMode;
        return result(UserQueries(*db).addUser(row));
    }
    User user(qint64 id) { return *result(UserQueries(*db).getUserById(id)); }
    bool blocked(const QString& key) { return result(LoginThrottle::isBlocked(db, key)); }

    // The shop most cases log into.
    void seed()
    {
        salma = add({QStringLiteral("Salma"), QStringLiteral("cashier"),
                     hashedPassword(QStringLiteral("s3cret!")), hashedPin(QStringLiteral("1234")),
                     QStringLiteral("pos,customers"), true, 7});
        youssef = add({QStringLiteral("Youssef"), QStringLiteral("manager"),
                       sha256Hex(QStringLiteral("password")),
                       sha256Hex(PasswordHasher::kDefaultPinPrefix + QStringLiteral("2468")),
                       QStringLiteral("products")});
        retired = add({QStringLiteral("Retired"), QStringLiteral("cashier"),
                       hashedPassword(QStringLiteral("pw")), hashedPin(QStringLiteral("9999")),
                       QStringLiteral("pos"), false});
        twinA = add({QStringLiteral("TwinA"), QStringLiteral("waiter"), QStringLiteral("pin-only"),
                     hashedPin(QStringLiteral("4321")), QStringLiteral("waiter_app")});
        twinB = add({QStringLiteral("TwinB"), QStringLiteral("waiter"), QStringLiteral("pin-only"),
                     hashedPin(QStringLiteral("4321")), QStringLiteral("waiter_app")});
        namedAdmin = add({QStringLiteral("admin"), QStringLiteral("cashier"),
                          hashedPassword(QStringLiteral("adminpw")), std::nullopt,
                          QStringLiteral("pos")});
        boss = add({QStringLiteral("Boss"), QStringLiteral("admin"),
                    hashedPassword(QStringLiteral("b0ss")), std::nullopt, QStringLiteral("pos")});
    }

    AuthNotifier& start()
    {
        AuthNotifier::Services services;
        services.db = db;
        services.pushUser = [this](const User& u) { pushed.push_back(u.id); };
        services.preferences = [this] { return prefs; };
        services.badges = badges;
        notifier = std::make_unique<AuthNotifier>(std::move(services));
        testing::rethrowFailure(notifier->ready());
        return *notifier;
    }
    const AuthState& session() const { return notifier->state(); }

    testing::TempFolders folders;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(QStringLiteral("auth.db"),
                                                                    storeSchemaHooks());
    std::shared_ptr<Preferences> prefs;
    std::shared_ptr<MemorySecureStore> secrets = std::make_shared<MemorySecureStore>();
    std::shared_ptr<BadgeLoginService> badges = std::make_shared<BadgeLoginService>(
        secrets, QStringLiteral("auth.db"));
    std::unique_ptr<AuthNotifier> notifier;
    std::vector<qint64> pushed;
    FixedClock clock{QDateTime::fromSecsSinceEpoch(1'750'000'000)};
    ScopedClock scopedClock{clock};
    qint64 salma = 0, youssef = 0, retired = 0, twinA = 0, twinB = 0, namedAdmin = 0, boss = 0;
};

enum class Way { password, pin, badge };

struct LoginCase
{
    const char* name;
    Way way;
    QString who; // a user name (also for a PIN login: its id is looked up)
    QString secret;
    QString loggedInAs; // empty: refused
    QString role = {};
};

class AuthNotifierLoginTest : public AuthNotifierTest,
                              public ::testing::WithParamInterface<LoginCase>
{};

TEST_P(AuthNotifierLoginTest, AnswersAndSession)
{
    seed();
    AuthNotifier& auth = start();
    const LoginCase& c = GetParam();
    bool ok = false;
    switch (c.way) {
    case Way::password: ok = result(auth.login(c.who, c.secret)); break;
    case Way::pin: {
        const std::optional<User> row = result(UserQueries(*db).getUserByUsername(c.who));
        ok = result(auth.loginWithPin(row ? row->id : 999, c.secret));
        break;
    }
    case Way::badge: ok = result(auth.loginWithBadge(c.secret)); break;
    }
    EXPECT_EQ(ok, !c.loggedInAs.isEmpty());
    EXPECT_EQ(session().isLoggedIn, ok);
    if (ok) {
        EXPECT_EQ(session().username, c.loggedInAs);
        EXPECT_EQ(session().role, c.role);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AuthNotifierLoginTest,
    ::testing::Values(
        LoginCase{"rightPassword", Way::password, "Salma", "s3cret!", "Salma", "cashier"},
        LoginCase{"wrongPassword", Way::password, "Salma", "s3cret", ""},
        LoginCase{"nameInOtherCase", Way::password, "salma", "s3cret!", ""},
        LoginCase{"blankPassword", Way::password, "Salma", "", ""},
        LoginCase{"blankName", Way::password, "", "s3cret!", ""},
        LoginCase{"unknownUser", Way::password, "Nobody", "s3cret!", ""},
        LoginCase{"retiredUser", Way::password, "Retired", "pw", ""},
        LoginCase{"legacyPassword", Way::password, "Youssef", "password", "Youssef", "manager"},
        LoginCase{"namedAdminIsACashier", Way::password, "admin", "adminpw", "admin", "cashier"},
        LoginCase{"adminRole", Way::password, "Boss", "b0ss", "Boss", "admin"},
        LoginCase{"rightPin", Way::pin, "Salma", "1234", "Salma", "cashier"},
        LoginCase{"wrongPin", Way::pin, "Salma", "1243", ""},
        LoginCase{"pinWithBlanks", Way::pin, "Salma", " 1234", ""},
        LoginCase{"legacyPin", Way::pin, "Youssef", "2468", "Youssef", "manager"},
        LoginCase{"noPinStored", Way::pin, "Boss", "1234", ""},
        LoginCase{"retiredPin", Way::pin, "Retired", "9999", ""},
        LoginCase{"badgeBlank", Way::badge, "", "   ", ""},
        LoginCase{"badgeCredentialPin", Way::badge, "", "vnk-login: Salma :1234", "Salma",
                  "cashier"},
        LoginCase{"badgeCredentialPassword", Way::badge, "", "VNK-LOGIN:Salma:s3cret!", "Salma",
                  "cashier"},
        LoginCase{"badgeCredentialWithoutPrefix", Way::badge, "", "Boss:b0ss", "Boss", "admin"},
        LoginCase{"badgeCredentialWrong", Way::badge, "", "Salma:nope", ""},
        LoginCase{"badgeCredentialRetired", Way::badge, "", "Retired:pw", ""},
        LoginCase{"badgeBarePinOneUser", Way::badge, "", " 1234 ", "Salma", "cashier"},
        LoginCase{"badgeBarePinSharedByTwo", Way::badge, "", "4321", ""},
        LoginCase{"badgeBarePinNobody", Way::badge, "", "0000", ""},
        LoginCase{"badgeBarePinTooLong", Way::badge, "", "1234567", ""},
        LoginCase{"badgeUnknownCode", Way::badge, "", "CARD-77", ""}),
    [](const ::testing::TestParamInfo<LoginCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

TEST_F(AuthNotifierTest, TheFirstRunAccountSignsInWithoutPasswordAndMustSetOne)
{
    AuthNotifier& auth = start();
    std::vector<User> users = result(UserQueries(*db).getAllUsers());
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].username, QStringLiteral("admin"));
    EXPECT_EQ(users[0].passwordHash, QString());
    EXPECT_EQ(users[0].role, QStringLiteral("admin"));
    EXPECT_EQ(users[0].allowedPages, QStringLiteral("all"));
    EXPECT_EQ(users[0].loginMode, QStringLiteral("password"));
    EXPECT_EQ(users[0].avatarColor, QStringLiteral("blue"));

    EXPECT_FALSE(result(auth.login(QStringLiteral("admin"), QStringLiteral("x"))));
    // Without a password the administrator re-check refuses everything.
    EXPECT_FALSE(result(auth.verifyAdminPassword(QString())));
    EXPECT_TRUE(result(auth.login(QStringLiteral("admin"), QString())));
    EXPECT_TRUE(session().mustSetPassword);
    EXPECT_EQ(session().role, QStringLiteral("admin"));

    EXPECT_FALSE(result(auth.changePassword(QStringLiteral("ignored"), QStringLiteral("abc"))));
    EXPECT_TRUE(result(auth.changePassword(QStringLiteral("ignored"), QStringLiteral("abcd"))));
    EXPECT_FALSE(session().mustSetPassword);
    const User admin = user(users[0].id);
    EXPECT_TRUE(admin.passwordHash.startsWith(QLatin1String("pbkdf2-sha256$120000$")));
    EXPECT_EQ(admin.passwordSalt->size(), 64);
    EXPECT_EQ(pushed, std::vector<qint64>{users[0].id});
    EXPECT_FALSE(result(auth.login(QStringLiteral("admin"), QString())));
    EXPECT_TRUE(result(auth.verifyAdminPassword(QStringLiteral("abcd"))));

    // A second holder over the same store adds nobody.
    start();
    EXPECT_EQ(result(UserQueries(*db).userCount()), 1);
}

TEST_F(AuthNotifierTest, FiveWrongPasswordsBlockTheAccountForTheWindow)
{
    const qint64 id = add({QStringLiteral("SaLMa"), QStringLiteral("cashier"),
                           PasswordHasher::hashPbkdf2(QStringLiteral("right"))});
    AuthNotifier& auth = start();
    EXPECT_FALSE(result(auth.login(QStringLiteral("Nobody"), QStringLiteral("x"))));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(result(auth.login(QStringLiteral("SaLMa"), QStringLiteral("wrong"))));
    EXPECT_TRUE(blocked(LoginThrottle::passwordKey(id)));
    EXPECT_FALSE(result(auth.login(QStringLiteral("SaLMa"), QStringLiteral("right"))));
    // The re-check of the same account is throttled too.
    EXPECT_FALSE(result(auth.verifyCurrentPassword(QStringLiteral("right"))));
    clock.advanceMs(901'000);
    EXPECT_TRUE(result(auth.login(QStringLiteral("SaLMa"), QStringLiteral("right"))));
    EXPECT_FALSE(blocked(LoginThrottle::passwordKey(id)));
}

// The login matches names with their letter case: "Admin" and "admin" are two accounts,
// and guessing one's password leaves the other's alone.
TEST_F(AuthNotifierTest, NamesThatDifferOnlyInCaseHaveACounterEach)
{
    seed();
    const qint64 upper = add({QStringLiteral("Admin"), QStringLiteral("cashier"),
                              hashedPassword(QStringLiteral("upper-pw"))});
    AuthNotifier& auth = start();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(result(auth.login(QStringLiteral("Admin"), QStringLiteral("guess"))));
    EXPECT_FALSE(result(auth.login(QStringLiteral("Admin"), QStringLiteral("upper-pw"))));
    EXPECT_TRUE(blocked(LoginThrottle::passwordKey(upper)));
    EXPECT_FALSE(blocked(LoginThrottle::passwordKey(namedAdmin)));
    EXPECT_TRUE(result(auth.login(QStringLiteral("admin"), QStringLiteral("adminpw"))));
    EXPECT_EQ(session().userId, namedAdmin);
}

TEST_F(AuthNotifierTest, PinAndBadgeGuessesAreThrottled)
{
    seed();
    AuthNotifier& auth = start();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(result(auth.loginWithPin(salma, QStringLiteral("0000"))));
    EXPECT_TRUE(blocked(LoginThrottle::pinKey(salma)));
    EXPECT_FALSE(result(auth.loginWithPin(salma, QStringLiteral("1234"))));
    // A user without a PIN is refused without counting.
    EXPECT_FALSE(result(auth.loginWithPin(boss, QStringLiteral("1"))));
    EXPECT_FALSE(blocked(LoginThrottle::pinKey(boss)));

    for (const char* guess : {"1111", "2222", "3333", "4444", "5555"})
        EXPECT_FALSE(result(auth.loginWithBadge(QLatin1String(guess))));
    // Trying every PIN through the badge field stops here, even the right one.
    EXPECT_FALSE(result(auth.loginWithBadge(QStringLiteral("2468"))));
    EXPECT_FALSE(session().isLoggedIn);
}

// A cashier guesses a colleague's PIN through the bare-PIN badge form, signing in with
// their own PIN between guesses, and the app is restarted half-way: the guesses still add
// up to a block.
TEST_F(AuthNotifierTest, GuessesBetweenOwnGoodLoginsAndARestartStillEndInABlock)
{
    seed();
    AuthNotifier* auth = &start();
    const char* guesses[] = {"1111", "2222", "3333", "5555", "6666"};
    for (int i = 0; i < 5; ++i) {
        if (i == 2) {
            notifier.reset();
            QCoro::waitFor(db->close());
            LoginThrottle::startNewProcessForTesting();
            db = std::make_shared<AppDatabase>(QStringLiteral("auth.db"), storeSchemaHooks());
            auth = &start();
        }
        EXPECT_FALSE(result(auth->loginWithBadge(QLatin1String(guesses[i]))));
        if (i == 4)
            break;
        ASSERT_TRUE(result(auth->loginWithBadge(QStringLiteral("1234"))));
        EXPECT_EQ(session().userId, salma);
    }
    // Youssef's PIN is refused now, through the badge form...
    EXPECT_FALSE(result(auth->loginWithBadge(QStringLiteral("2468"))));
    EXPECT_EQ(session().userId, salma);
    // ...while the PIN pad of each account still works for its owner.
    EXPECT_TRUE(result(auth->loginWithPin(youssef, QStringLiteral("2468"))));
    clock.advanceMs(901'000);
    EXPECT_TRUE(result(auth->loginWithBadge(QStringLiteral("2468"))));
}

// Only the account the first opening made signs in with an empty password; any other row
// without a password hash is refused, whatever its name or role.
TEST_F(AuthNotifierTest, OnlyTheFirstRunAdministratorSignsInWithoutAPassword)
{
    struct Case
    {
        const char* name;
        bool ownerFirst; // a real account exists before the blank "admin" row
        QString blankName;
        QString blankRole;
        bool signsIn;
    };
    const Case cases[] = {
        {"the first-run administrator", false, QStringLiteral("admin"), QStringLiteral("admin"),
         true},
        {"a synced administrator row", true, QStringLiteral("admin"), QStringLiteral("admin"),
         false},
        {"a synced cashier row", true, QStringLiteral("Rachid"), QStringLiteral("cashier"), false},
        {"a first row of another name", false, QStringLiteral("Rachid"), QStringLiteral("admin"),
         false},
    };
    int store = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notifier.reset();
        QCoro::waitFor(db->close());
        db = std::make_shared<AppDatabase>(QStringLiteral("blank-%1.db").arg(++store),
                                           storeSchemaHooks());
        if (c.ownerFirst)
            add({QStringLiteral("Owner"), QStringLiteral("admin"),
                 hashedPassword(QStringLiteral("owner-pw"))});
        add({c.blankName, c.blankRole, QString()});
        AuthNotifier& auth = start();
        EXPECT_EQ(result(auth.login(c.blankName, QString())), c.signsIn);
        EXPECT_EQ(session().isLoggedIn, c.signsIn);
        EXPECT_EQ(session().mustSetPassword, c.signsIn);
    }
}

TEST_F(AuthNotifierTest, OldHashesAreRewrittenAtTheNextGoodLogin)
{
    seed();
    AuthNotifier& auth = start();
    ASSERT_TRUE(result(auth.login(QStringLiteral("Youssef"), QStringLiteral("password"))));
    const User afterPassword = user(youssef);
    EXPECT_TRUE(afterPassword.passwordHash.startsWith(QLatin1String("pbkdf2-sha256$120000$")));
    EXPECT_EQ(afterPassword.updatedAtSync, clock.nowSeconds());
    EXPECT_EQ(afterPassword.lastLoginAt, clock.nowSeconds());
    ASSERT_TRUE(result(auth.loginWithPin(youssef, QStringLiteral("2468"))));
    const User afterPin = user(youssef);
    EXPECT_TRUE(afterPin.pinHash->startsWith(QLatin1String("pbkdf2-sha256$120000$")));
    EXPECT_TRUE(PasswordHasher::verifyPin(QStringLiteral("2468"), *afterPin.pinHash));
    EXPECT_TRUE(result(auth.login(QStringLiteral("Youssef"), QStringLiteral("password"))));
    EXPECT_EQ(pushed, (std::vector<qint64>{youssef, youssef}));
    // A current hash is left as it is.
    const QString salmaHash = user(salma).passwordHash;
    ASSERT_TRUE(result(auth.login(QStringLiteral("Salma"), QStringLiteral("s3cret!"))));
    EXPECT_EQ(user(salma).passwordHash, salmaHash);
}

TEST_F(AuthNotifierTest, ALoginSetsTheDeviceWarehouseWhenTheUserHasOne)
{
    seed();
    AuthNotifier& auth = start();
    prefs->setInt(AuthNotifier::kDeviceWarehouseKey, 3);
    ASSERT_TRUE(result(auth.login(QStringLiteral("Boss"), QStringLiteral("b0ss"))));
    EXPECT_EQ(prefs->getInt(QStringLiteral("device_warehouse_id_v1")), 3);
    ASSERT_TRUE(result(auth.loginWithPin(salma, QStringLiteral("1234"))));
    EXPECT_EQ(prefs->getInt(QStringLiteral("device_warehouse_id_v1")), 7);
}

TEST_F(AuthNotifierTest, BoundBadgesSignInOnlyInTheirOwnStore)
{
    seed();
    AuthNotifier& auth = start();
    testing::rethrowFailure(badges->bindBadge(QStringLiteral("card-s"), salma));
    testing::rethrowFailure(badges->bindBadge(QStringLiteral("card-r"), retired));
    BadgeLoginService elsewhere(secrets, QStringLiteral("branch.db"));
    testing::rethrowFailure(elsewhere.bindBadge(QStringLiteral("card-b"), boss));

    EXPECT_FALSE(result(auth.loginWithBadge(QStringLiteral("card-b"))));
    EXPECT_FALSE(result(auth.loginWithBadge(QStringLiteral("card-r"))));
    EXPECT_TRUE(result(auth.loginWithBadge(QStringLiteral(" CARD-S"))));
    EXPECT_EQ(session().userId, salma);
    auth.logout();
    EXPECT_EQ(session(), AuthState::loggedOut());
    EXPECT_TRUE(result(badges->removeBadge(QStringLiteral("card-s"))));
    EXPECT_FALSE(result(auth.loginWithBadge(QStringLiteral("card-s"))));
}

TEST_F(AuthNotifierTest, ReChecksFollowTheLoginModeAndTheRole)
{
    seed();
    AuthNotifier& auth = start();
    EXPECT_FALSE(result(auth.verifyCurrentPassword(QStringLiteral("s3cret!"))));
    ASSERT_TRUE(result(auth.loginWithPin(salma, QStringLiteral("1234"))));
    EXPECT_TRUE(result(auth.verifyCurrentPassword(QStringLiteral("s3cret!"))));
    EXPECT_FALSE(result(auth.verifyCurrentPassword(QStringLiteral("1234"))));
    testing::rethrowFailure(UserQueries(*db).updateUserColumns(salma, [] {
        UsersCompanion mode;
        mode.loginMode = QStringLiteral("pin");
        return mode;
    }()));
    EXPECT_TRUE(result(auth.verifyCurrentPassword(QStringLiteral("1234"))));
    // The account named "admin" is a cashier here: its password proves nothing.
    EXPECT_FALSE(result(auth.verifyAdminPassword(QStringLiteral("adminpw"))));
    EXPECT_FALSE(result(auth.changePassword(QStringLiteral("wrong"), QStringLiteral("new-one"))));
    EXPECT_TRUE(result(auth.changePassword(QStringLiteral("s3cret!"), QStringLiteral("new-one"))));
    EXPECT_TRUE(result(auth.login(QStringLiteral("Salma"), QStringLiteral("new-one"))));
}

TEST_F(AuthNotifierTest, RefreshTakesTheStoredRoleAndLogsOutARetiredUser)
{
    seed();
    AuthNotifier& auth = start();
    ASSERT_TRUE(result(auth.login(QStringLiteral("Salma"), QStringLiteral("s3cret!"))));
    testing::rethrowFailure(auth.refreshFromDb(youssef));
    EXPECT_EQ(session().permissions, QStringLiteral("pos,customers"));

    UsersCompanion edit;
    edit.role = QStringLiteral("manager");
    edit.allowedPages = QStringLiteral("orders");
    result(UserQueries(*db).updateUserColumns(salma, edit));
    testing::rethrowFailure(auth.refreshFromDb(salma));
    EXPECT_EQ(session().role, QStringLiteral("manager"));
    EXPECT_EQ(session().permissions, QStringLiteral("orders"));

    UsersCompanion retire;
    retire.active = false;
    result(UserQueries(*db).updateUserColumns(salma, retire));
    testing::rethrowFailure(auth.refreshFromDb(salma));
    EXPECT_FALSE(session().isLoggedIn);
}

struct HandOverCase
{
    const char* name;
    std::optional<Account> sameNameInNextStore;
    bool staysLoggedIn;
    QString role;
};

class AuthNotifierHandOverTest : public AuthNotifierTest,
                                 public ::testing::WithParamInterface<HandOverCase>
{};

TEST_P(AuthNotifierHandOverTest, AnAdministratorGoesOnOnlyAsTheNextStoresUser)
{
    const HandOverCase& c = GetParam();
    add({QStringLiteral("other"), QStringLiteral("cashier"), QStringLiteral("x")});
    std::optional<qint64> id;
    if (c.sameNameInNextStore)
        id = add(*c.sameNameInNextStore);
    AuthState leaving = testing::loggedInAs(QStringLiteral("admin"), QStringLiteral("all"));
    leaving.username = QStringLiteral("Boss");
    AuthNotifier::handOverBeforeStoreSwitch(leaving);
    EXPECT_EQ(AuthNotifier::pendingAdminUsername, QStringLiteral("Boss"));
    start();
    EXPECT_EQ(AuthNotifier::pendingAdminUsername, std::nullopt);
    EXPECT_EQ(session().isLoggedIn, c.staysLoggedIn);
    if (c.staysLoggedIn) {
        EXPECT_EQ(session().userId, id);
        EXPECT_EQ(session().role, c.role);
    } else {
        EXPECT_EQ(session(), AuthState::loggedOut());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stores, AuthNotifierHandOverTest,
    ::testing::Values(
        HandOverCase{"noSuchUser", std::nullopt, false, ""},
        HandOverCase{"managerThere",
                     Account{QStringLiteral("Boss"), QStringLiteral("manager"), QStringLiteral("x"),
                             std::nullopt, QStringLiteral("orders")},
                     true, "manager"},
        HandOverCase{"adminThere",
                     Account{QStringLiteral("Boss"), QStringLiteral("admin"), QStringLiteral("x")},
                     true, "admin"},
        HandOverCase{"retiredThere",
                     Account{QStringLiteral("Boss"), QStringLiteral("admin"), QStringLiteral("x"),
                             std::nullopt, QStringLiteral("all"), false},
                     false, ""}),
    [](const ::testing::TestParamInfo<HandOverCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

TEST_F(AuthNotifierTest, OnlyAnAdministratorsSessionIsHandedOver)
{
    AuthNotifier::handOverBeforeStoreSwitch(
        testing::loggedInAs(QStringLiteral("manager"), QStringLiteral("all")));
    EXPECT_EQ(AuthNotifier::pendingAdminUsername, std::nullopt);
    AuthNotifier::handOverBeforeStoreSwitch(AuthState::loggedOut());
    EXPECT_EQ(AuthNotifier::pendingAdminUsername, std::nullopt);
}

TEST_F(AuthNotifierTest, TheProvidersServeTheActiveStore)
{
    seed();
    ProviderContainer container{
        {databaseProvider.overrideWithValue(db),
         secureStoreProvider.overrideWithValue(std::shared_ptr<SecureStore>(secrets))}};
    const auto users = [&container] { return container.read(activeUsersProvider); };
    ASSERT_TRUE(testing::waitUntil([&] { return users().hasValue(); }));
    QStringList names;
    const AsyncValue<std::vector<User>> listed = users();
    for (const User& u : *listed.value)
        names.append(u.username);
    EXPECT_EQ(names, (QStringList{"Salma", "Youssef", "TwinA", "TwinB", "admin", "Boss"}));

    std::shared_ptr<AuthNotifier> auth = container.notifier(authProvider);
    testing::rethrowFailure(auth->ready());
    testing::rethrowFailure(
        container.read(badgeLoginServiceProvider)->bindBadge(QStringLiteral("card"), boss));
    EXPECT_EQ(
        QCoro::waitFor(secrets->read(BadgeLoginService::secureKeyFor(QStringLiteral("auth.db")))),
        QStringLiteral("{\"card\":%1}").arg(boss));
    EXPECT_TRUE(result(auth->loginWithBadge(QStringLiteral("card"))));
    EXPECT_TRUE(container.read(authProvider).canAccess(QStringLiteral("settings")));
}

TEST(AuthStateTest, CopyWithNeverClearsAndSaltsAreFresh)
{
    AuthState state = testing::loggedInAs(QStringLiteral("cashier"), QStringLiteral("pos"));
    state.kitchenStationId = 4;
    const AuthState next = state.copyWith(
        {.role = QStringLiteral("waiter"), .kitchenStationId = std::nullopt});
    EXPECT_EQ(next.role, QStringLiteral("waiter"));
    EXPECT_EQ(next.kitchenStationId, 4);
    EXPECT_EQ(next.username, state.username);
    EXPECT_TRUE(next.isLoggedIn);
    const QString salt = AuthNotifier::_generateSalt();
    EXPECT_EQ(salt.size(), 64);
    EXPECT_EQ(salt, salt.toLower());
    EXPECT_NE(salt, AuthNotifier::_generateSalt());
}

} // namespace
} // namespace varnek
