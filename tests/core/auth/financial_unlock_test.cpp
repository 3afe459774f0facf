// The supervisor code check against the active administrators, its throttle, and the
// session-wide flag that a change of user locks again.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "core/auth/financial_unlock.h"
#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/database/schema_creation.h"
#include "core/providers/app_providers.h"
#include "core/security/login_throttle.h"
#include "core/security/password_hasher.h"
#include "platform/clock.h"
#include "shared/widgets/financial_unlock_dialog.h"
#include "support/fake_auth.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

class FinancialUnlockTest : public ::testing::Test
{
protected:
    void TearDown() override { QCoro::waitFor(db->close()); }

    void addUser(const QString& name, const QString& role, bool active, const QString& password,
                 const QString& pin)
    {
        UsersCompanion user;
        user.username = name;
        user.passwordHash = password.isEmpty() ? QString() : PasswordHasher::hashPbkdf2(password);
        user.role = role;
        user.active = active;
        if (!pin.isEmpty())
            user.pinHash = std::optional<QString>(PasswordHasher::hashPin(pin));
        QCoro::waitFor(UserQueries(*db).addUser(user));
    }
    bool check(const QString& code) { return QCoro::waitFor(verifyAdminCode(db, code)); }

    testing::TempFolders folders;
    FixedClock clock{QDateTime(QDate(2024, 6, 12), QTime(10, 0))};
    ScopedClock clockScope{clock};
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(QStringLiteral("unlock.db"),
                                                                    storeSchemaHooks());
};

TEST_F(FinancialUnlockTest, AcceptsThePasswordOrPinOfAnyActiveAdministratorOnly)
{
    addUser(QStringLiteral("owner"), QStringLiteral("admin"), true, QStringLiteral("s3cret-owner"),
            QStringLiteral("1111"));
    addUser(QStringLiteral("boss"), QStringLiteral("admin"), true, QString(),
            QStringLiteral("2222"));
    addUser(QStringLiteral("former"), QStringLiteral("admin"), false, QStringLiteral("old-pass"),
            QStringLiteral("3333"));
    addUser(QStringLiteral("admin"), QStringLiteral("cashier"), true, QStringLiteral("named-admin"),
            QStringLiteral("4444"));
    addUser(QStringLiteral("Salma"), QStringLiteral("cashier"), true, QStringLiteral("cash"),
            QStringLiteral("5555"));
    const struct
    {
        const char* code;
        bool accepted;
    } cases[] = {
        {"s3cret-owner", true}, {"  1111  ", true},     // trimmed before any check
        {"2222", true},                                 // the second administrator's PIN
        {"old-pass", false},                            // an inactive administrator
        {"3333", false},        {"named-admin", false}, // named "admin" without the role
        {"4444", false},        {"cash", false},        {"", false}, {"   ", false},
    };
    for (const auto& c : cases) {
        // Each code on a fresh window: the wrong ones together would block the key.
        clock.advanceMs((LoginThrottle::kWindowSeconds + 1) * 1000);
        EXPECT_EQ(check(QString::fromUtf8(c.code)), c.accepted) << c.code;
    }
}

TEST_F(FinancialUnlockTest, WrongCodesCountTowardTheThrottleAndAReadFailureReachesTheCaller)
{
    addUser(QStringLiteral("owner"), QStringLiteral("admin"), true, QString(),
            QStringLiteral("1111"));
    for (int i = 0; i < LoginThrottle::kMaxFailures; ++i)
        EXPECT_FALSE(check(QStringLiteral("0000")));
    EXPECT_FALSE(check(QStringLiteral("1111"))) << "blocked: the right PIN is refused too";
    clock.advanceMs((LoginThrottle::kWindowSeconds + 1) * 1000);
    EXPECT_TRUE(check(QStringLiteral("1111")));

    QCoro::waitFor(db->execute(QStringLiteral("DROP TABLE users")));
    EXPECT_FALSE(testing::errorOf(verifyAdminCode(db, QStringLiteral("1111"))).isEmpty());
}

TEST_F(FinancialUnlockTest, TheDialogUnlocksTheSessionOnTheRightCodeAndAnswersNoWhenDismissed)
{
    addUser(QStringLiteral("owner"), QStringLiteral("admin"), true, QString(),
            QStringLiteral("1111"));
    ProviderContainer container(
        {testing::fakeAuthOverride(), databaseProvider.overrideWithValue(db)});
    testing::fakeAuth(container).signIn(
        testing::loggedInAs(QStringLiteral("cashier"), QStringLiteral("debts")));
    QWidget window;
    window.show();
    std::optional<bool> answer;
    const auto open = [&]() -> QCoro::Task<> {
        auto shown = showFinancialUnlockDialog(&window, container);
        answer = co_await std::move(shown);
    };

    auto first = open();
    auto* dialog = window.findChild<FinancialUnlockDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(container.read(financialsUnlockedProvider));

    answer.reset();
    auto second = open();
    ASSERT_TRUE(
        testing::waitUntil([&] { return window.findChild<FinancialUnlockDialog*>() != nullptr; }));
    dialog = window.findChild<FinancialUnlockDialog*>();
    dialog->field()->setText(QStringLiteral("9999"));
    dialog->submit();
    ASSERT_TRUE(testing::waitUntil([&] { return dialog->wrong(); }));
    dialog->field()->setText(QStringLiteral("1111"));
    dialog->submit();
    ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_TRUE(container.read(financialsUnlockedProvider));
}

TEST(FinancialsUnlockedProviderTest, OnlyAChangeOfUserNameLocksAgain)
{
    ProviderContainer container({testing::fakeAuthOverride()});
    testing::fakeAuth(container).signIn(
        testing::loggedInAs(QStringLiteral("cashier"), QStringLiteral("pos")));
    EXPECT_FALSE(container.read(financialsUnlockedProvider));
    container.notifier(financialsUnlockedProvider)->unlock();
    EXPECT_TRUE(container.read(financialsUnlockedProvider));

    // The same user with other pages keeps the figures shown.
    testing::fakeAuth(container).signIn(
        testing::loggedInAs(QStringLiteral("cashier"), QStringLiteral("pos,debts")));
    EXPECT_TRUE(container.read(financialsUnlockedProvider));

    AuthState other = testing::loggedInAs(QStringLiteral("cashier"), QStringLiteral("pos"));
    other.username = QStringLiteral("Omar");
    testing::fakeAuth(container).signIn(other);
    EXPECT_FALSE(container.read(financialsUnlockedProvider));

    container.notifier(financialsUnlockedProvider)->unlock();
    testing::fakeAuth(container).signIn(AuthState::loggedOut());
    EXPECT_FALSE(container.read(financialsUnlockedProvider));
}

} // namespace
} // namespace varnek
