// The new administrator password after a recovery code: which account gets it, what is
// written and what stays.
#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/database/schema_creation.h"
#include "core/l10n/current_language.h"
#include "core/security/password_hasher.h"
#include "features/auth/data/admin_password_recovery.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

User userRow(const QString& name, const QString& role, bool active)
{
    User user;
    user.username = name;
    user.role = role;
    user.active = active;
    return user;
}

TEST(AdminPasswordRecoveryTarget, PrefersActiveAdminThenAnyAdminThenFirstUser)
{
    const QString retired = QStringLiteral("__deleted_1700000000000__boss");
    const struct
    {
        const char* why;
        std::vector<User> users;
        std::optional<QString> expected;
    } cases[] = {
        {"active admin after an inactive one",
         {userRow("aa", "admin", false), userRow("bb", "cashier", true),
          userRow("cc", "admin", true)},
         QStringLiteral("cc")},
        {"inactive admin when no admin is active",
         {userRow("aa", "cashier", true), userRow("bb", "admin", false),
          userRow("cc", "admin", false)},
         QStringLiteral("bb")},
        {"first user when nobody is admin",
         {userRow("aa", "cashier", false), userRow("bb", "manager", true)},
         QStringLiteral("aa")},
        {"a retired administrator is never revived",
         {userRow(retired, "admin", false), userRow("zz", "cashier", true)},
         QStringLiteral("zz")},
        {"only retired accounts", {userRow(retired, "admin", false)}, std::nullopt},
        {"no users", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<User> target = AdminPasswordRecovery::chooseTarget(c.users);
        EXPECT_EQ(target ? std::optional<QString>(target->username) : std::nullopt, c.expected)
            << c.why;
    }
}

TEST(AdminPasswordRecoveryRules, RefusesShortOrMismatchedPasswords)
{
    setCurrentLanguageCode(QStringLiteral("en"));
    const QString tooShort = QStringLiteral("Password too short (4 characters minimum).");
    const QString mismatch = QStringLiteral("Passwords do not match.");
    const struct
    {
        QString password;
        QString confirmation;
        QString expected;
    } cases[] = {
        {QStringLiteral("abc"), QStringLiteral("abc"), tooShort},
        {QString(), QString(), tooShort},
        {QStringLiteral("abcd"), QStringLiteral("abcd"), QString()},
        {QStringLiteral("abcd"), QStringLiteral("abcd "), mismatch},
        {QStringLiteral("abcd"), QStringLiteral("ABCD"), mismatch},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdminPasswordRecovery::newPasswordProblem(c.password, c.confirmation), c.expected)
            << c.password.toStdString() << "/" << c.confirmation.toStdString();
}

class AdminPasswordRecoveryApply : public ::testing::Test
{
protected:
    ~AdminPasswordRecoveryApply() override { QCoro::waitFor(db->close()); }

    qint64 add(const QString& name, const QString& role, bool active,
               std::optional<QString> pinHash = {},
               const QString& loginMode = QStringLiteral("password"))
    {
        UsersCompanion user = UsersCompanion::insert(name, QStringLiteral("old-hash"));
        user.role = role;
        user.active = active;
        user.passwordSalt = std::optional<QString>(QStringLiteral("old-salt"));
        user.pinHash = pinHash;
        user.loginMode = loginMode;
        return QCoro::waitFor(queries.addUser(user));
    }
    User byName(const QString& name) { return *QCoro::waitFor(queries.getUserByUsername(name)); }
    QString apply(const QString& password)
    {
        return testing::errorOf(AdminPasswordRecovery::applyNewPassword(
            db, password, [this](const User& user) { pushed.push_back(user.username); }));
    }

    testing::TempFolders folders;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(QStringLiteral("users.db"),
                                                                    storeSchemaHooks());
    UserQueries queries{*db};
    std::vector<QString> pushed;
};

TEST_F(AdminPasswordRecoveryApply, WritesOnlyThePasswordAndActivatesTheAdmin)
{
    const QString pin = PasswordHasher::hashPin(QStringLiteral("1234"));
    add(QStringLiteral("admin"), QStringLiteral("admin"), false, pin, QStringLiteral("pin"));
    add(QStringLiteral("aicha"), QStringLiteral("cashier"), true);

    ASSERT_EQ(apply(QStringLiteral("n3w!")), QString());

    const User admin = byName(QStringLiteral("admin"));
    EXPECT_TRUE(
        PasswordHasher::verify(QStringLiteral("n3w!"), admin.passwordHash, admin.passwordSalt));
    EXPECT_FALSE(admin.passwordSalt.has_value());
    EXPECT_TRUE(admin.active);
    EXPECT_TRUE(admin.updatedAtSync.has_value());
    EXPECT_EQ(admin.pinHash, std::optional<QString>(pin));
    EXPECT_EQ(admin.loginMode, QStringLiteral("pin"));
    EXPECT_EQ(byName(QStringLiteral("aicha")).passwordHash, QStringLiteral("old-hash"));
    EXPECT_EQ(pushed, std::vector<QString>{QStringLiteral("admin")});
}

TEST_F(AdminPasswordRecoveryApply, OnlyRetiredAccountsFailAndNothingIsWritten)
{
    const QString retired = QStringLiteral("__deleted_1700000000000__admin");
    add(retired, QStringLiteral("admin"), false);

    EXPECT_FALSE(apply(QStringLiteral("n3w!")).isEmpty());
    const User row = byName(retired);
    EXPECT_EQ(row.passwordHash, QStringLiteral("old-hash"));
    EXPECT_FALSE(row.active);
    EXPECT_TRUE(pushed.empty());
}

TEST_F(AdminPasswordRecoveryApply, AnEmptyStoreFailsWithAMessage)
{
    EXPECT_FALSE(apply(QStringLiteral("n3w!")).isEmpty());
}

} // namespace
} // namespace varnek
