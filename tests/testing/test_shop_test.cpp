// The one-line test shop: the signed-in user is a stored row whose role the session grants,
// the clock stands where the shop put it and is given back, two shops keep their files apart,
// and nothing of a shop stays open after it.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/diagnostics/error_log.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "support/task_result.h"
#include "support/test_shop.h"
#include "support/wait.h"

namespace varnek {
namespace {

using testing::TestShop;

qint64 rowsOf(AppDatabase& db, const QString& table)
{
    qint64 count = -1;
    testing::rethrowFailure(db.read([&](SqlConnection& c) {
        count = c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }));
    return count;
}

TEST(TestShopTest, TheSignedInUserIsAStoredRowWhoseRoleTheSessionGrants)
{
    struct Case
    {
        UserRole role;
        const char* mayOpen;
        const char* mayNotOpen; // nullptr: the role opens everything
    };
    const Case cases[] = {
        {UserRole::admin, "settings", nullptr},       {UserRole::manager, "employees", "settings"},
        {UserRole::cashier, "pos", "employees"},      {UserRole::kitchenStaff, "kitchen", "pos"},
        {UserRole::waiter, "waiter_app", "settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(UserRoles::toString(c.role).toStdString());
        TestShop shop{c.role};
        UserQueries users(shop.db());
        const std::optional<User> stored = QCoro::waitFor(users.getUserById(shop.user().id));
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->role, UserRoles::code(c.role));
        EXPECT_TRUE(stored->active);
        EXPECT_EQ(QCoro::waitFor(users.userCount()), 1)
            << "no first-run account beside the shop's user";

        const AuthState& session = shop.container().read(authProvider);
        EXPECT_TRUE(session.isLoggedIn);
        EXPECT_EQ(session.userId, stored->id);
        EXPECT_EQ(session.username, stored->username);
        EXPECT_EQ(session.role, stored->role);
        EXPECT_TRUE(session.canAccess(QString::fromLatin1(c.mayOpen)));
        if (c.mayNotOpen) {
            EXPECT_FALSE(session.canAccess(QString::fromLatin1(c.mayNotOpen)));
        }
        // The stored secret is one the program's own checks accept.
        EXPECT_TRUE(QCoro::waitFor(shop.auth().verifyCurrentPassword(TestShop::kPassword)));
    }
}

TEST(TestShopTest, TheClockStandsWhereTheShopPutItUntilMovedAndIsGivenBack)
{
    const QDateTime start(QDate(2024, 3, 10), QTime(23, 30));
    {
        TestShop shop{{.now = start}};
        EXPECT_EQ(Clock::current().now(), start);
        EXPECT_EQ(shop.user().lastLoginAt, start.toSecsSinceEpoch())
            << "the sign-in is stamped with the shop's time";
        testing::pumpEvents(20);
        EXPECT_EQ(Clock::current().now(), start);
        shop.clock().advanceMs(90 * 60 * 1000);
        EXPECT_EQ(Clock::current().now(), start.addSecs(90 * 60));
    }
    // The system's clock again, not one that went with the shop.
    EXPECT_LE(qAbs(Clock::current().now().secsTo(QDateTime::currentDateTime())), 60);
}

TEST(TestShopTest, TwoShopsInOneTestKeepTheirOwnStores)
{
    TestShop first;
    TestShop second{UserRole::cashier};
    EXPECT_NE(first.storePath(), second.storePath());
    EXPECT_TRUE(QFileInfo::exists(first.storePath()));
    EXPECT_TRUE(QFileInfo::exists(second.storePath()));

    testing::rethrowFailure(first.db().execute(
        QStringLiteral("INSERT INTO employee_task_completions (task_id, completed_by, kind, "
                       "product_name) VALUES ('t1', 'Salma', 'checkShelf', 'Sucre')")));
    EXPECT_EQ(rowsOf(first.db(), QStringLiteral("employee_task_completions")), 1);
    EXPECT_EQ(rowsOf(second.db(), QStringLiteral("employee_task_completions")), 0);

    UserQueries secondUsers(second.db());
    EXPECT_FALSE(
        QCoro::waitFor(secondUsers.getUserByUsername(QStringLiteral("admin"))).has_value());
    EXPECT_EQ(first.container().read(authProvider).role, QStringLiteral("admin"));
    EXPECT_EQ(second.container().read(authProvider).role, QStringLiteral("cashier"));
}

TEST(TestShopTest, ReopeningKeepsTheFileAndSignsTheSameUserInAgain)
{
    TestShop shop{UserRole::cashier};
    const std::shared_ptr<AppDatabase> before = shop.database();
    const qint64 userId = shop.user().id;
    testing::rethrowFailure(shop.db().execute(
        QStringLiteral("INSERT INTO employee_task_completions (task_id, completed_by, kind, "
                       "product_name) VALUES ('t1', 'Salma', 'checkShelf', 'Sucre')")));

    shop.reopen();
    EXPECT_TRUE(before->isShutDown());
    EXPECT_NE(shop.database(), before);
    EXPECT_EQ(rowsOf(shop.db(), QStringLiteral("employee_task_completions")), 1);
    EXPECT_EQ(shop.user().id, userId);
    EXPECT_EQ(shop.container().read(authProvider).userId, userId);
}

TEST(TestShopTest, NothingOfTheShopStaysOpenAfterIt)
{
    std::shared_ptr<AppDatabase> kept;
    QString root;
    {
        TestShop shop;
        kept = shop.database();
        root = shop.root();
        ASSERT_NE(shop.container().read(errorLogProvider), nullptr);
        EXPECT_EQ(currentErrorLog()->database(), kept.get());
    }
    EXPECT_TRUE(kept->isShutDown());
    EXPECT_EQ(currentErrorLog(), nullptr) << "no log left over a closed store";
    EXPECT_FALSE(QFileInfo::exists(root));
}

} // namespace
} // namespace varnek
