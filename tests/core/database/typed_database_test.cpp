// The table layer on the real handle: typed writes in a transaction wake typed watches.
#include <gtest/gtest.h>

#include "core/database/table_ops.h"
#include "core/database/tables/app_settings_table.h"
#include "core/database/tables/users_table.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

SchemaHooks settingsAndUsers()
{
    SchemaHooks hooks;
    hooks.onCreate = [](SqlConnection& connection) {
        connection.executeScript(
            QStringLiteral("CREATE TABLE kitchen_stations (id INTEGER PRIMARY KEY);"));
        connection.executeScript(User::schema().createTableSql());
        connection.executeScript(AppSettingRow::schema().createTableSql());
    };
    return hooks;
}

TEST(TypedDatabaseTest, TransactionWritesWakeTheWatchOfTheirTableOnly)
{
    testing::TempFolders folders;
    AppDatabase db(QStringLiteral("typed.db"), settingsAndUsers());

    std::vector<std::vector<User>> seen;
    auto watch = db.watch(
        QStringList{QStringLiteral("users")},
        [](SqlConnection& c) {
            return selectRows<User>(c, QStringLiteral("SELECT * FROM users ORDER BY id"));
        },
        StreamListener<std::vector<User>>{
            [&](std::vector<User> users) { seen.push_back(std::move(users)); }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen[0].empty());

    const qint64 id = QCoro::waitFor(db.transaction([](Transaction& tx) {
        insertRow(tx, AppSettingsCompanion::insert(QStringLiteral("kitchen_mode")));
        return insertRow(tx, UsersCompanion::insert(QStringLiteral("amina"), QStringLiteral("h")));
    }));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
    ASSERT_EQ(seen[1].size(), 1u);
    EXPECT_EQ(seen[1][0].id, id);
    EXPECT_EQ(seen[1][0].username, QStringLiteral("amina"));

    // A write to another table leaves the users watch alone.
    QCoro::waitFor(db.transaction([](Transaction& tx) {
        return insertRow(tx, AppSettingsCompanion::insert(QStringLiteral("whatsapp_bot")));
    }));
    testing::pumpEvents(100);
    EXPECT_EQ(seen.size(), 2u);

    // A refused entry rolls the whole transaction back and reaches the caller.
    const QString error = testing::errorOf(db.transaction([](Transaction& tx) {
        insertRow(tx, AppSettingsCompanion::insert(QStringLiteral("screen_cam")));
        return insertRow(tx, UsersCompanion{});
    }));
    EXPECT_TRUE(
        error.contains(QStringLiteral("• username: This value was required, but isn't present")));
    EXPECT_EQ(QCoro::waitFor(db.select(QStringLiteral("SELECT COUNT(*) FROM app_settings")))
                  .rows.at(0)
                  .at(0)
                  .toInt(),
              2);
    watch->cancel();
    QCoro::waitFor(db.close());
}

} // namespace
} // namespace varnek
