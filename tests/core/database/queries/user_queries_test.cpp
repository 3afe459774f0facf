// Users on a real store file: lookups, writes, the full list and the login list, with the
// repair of text dates that older files hold.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "core/database/queries/user_queries.h"
#include "core/database/schema_creation.h"
#include "platform/clock.h"
#include "support/printed_lines.h"
#include "support/scratch_database.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

const QString kSecretHash = QStringLiteral("hash-that-must-stay-secret");

qint64 utcSeconds(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toSecsSinceEpoch();
}

class UserQueriesTest : public ::testing::Test
{
protected:
    ~UserQueriesTest() override { QCoro::waitFor(db.close()); }

    void run(const QString& sql, const SqlArgs& args = {})
    {
        QCoro::waitFor(db.execute(sql, args, {QStringLiteral("users")}));
    }
    qint64 addUser(const QString& name, qint64 sortOrder = 0, bool active = true)
    {
        UsersCompanion user = UsersCompanion::insert(name, kSecretHash);
        user.sortOrder = sortOrder;
        user.active = active;
        return QCoro::waitFor(queries.addUser(user));
    }
    QVariant stored(qint64 id, const char* column)
    {
        return QCoro::waitFor(db.select(QStringLiteral("SELECT %1 FROM users WHERE id = ?")
                                            .arg(QString::fromLatin1(column)),
                                        {id}))
            .rows.at(0)
            .at(0);
    }

    testing::TempFolders folders;
    AppDatabase db{QStringLiteral("users.db"), storeSchemaHooks()};
    UserQueries queries{db};
};

QStringList namesOf(const std::vector<User>& users)
{
    QStringList names;
    for (const User& user : users)
        names.append(user.username);
    return names;
}

// Collects a stream's lists; an error delivered is a failure of the login list.
struct Seen
{
    StreamListener<std::vector<User>> listener()
    {
        return {[this](std::vector<User> users) { lists.push_back(std::move(users)); },
                [this](QString error) { errors.append(error); }};
    }
    std::vector<std::vector<User>> lists;
    QStringList errors;
};

TEST_F(UserQueriesTest, LoginListIsActiveNonRetiredUsersBySortOrderThenId)
{
    addUser(QStringLiteral("zineb"), 2);
    addUser(QStringLiteral("__deleted_omar"), 0);
    addUser(QStringLiteral("karim"), 1);
    addUser(QStringLiteral("inactive"), 0, false);
    addUser(QStringLiteral("Amal"), 1);
    addUser(QStringLiteral("__deletedX"),
            0); // the login list drops the prefix without the underscore too
    addUser(QStringLiteral("a__deleted"), 3); // only a prefix retires a user
    const QStringList expected{QStringLiteral("karim"), QStringLiteral("Amal"),
                               QStringLiteral("zineb"), QStringLiteral("a__deleted")};

    Seen seen;
    auto watch = queries.watchActiveUsersForLogin(seen.listener());
    ASSERT_TRUE(testing::waitUntil([&] { return seen.lists.size() == 1; }));
    EXPECT_EQ(namesOf(seen.lists[0]), expected);
    EXPECT_EQ(namesOf(QCoro::waitFor(queries.getSafeActiveUsersFallback())), expected);

    // Every other list keeps retired and inactive users, in byte order of the name.
    const QStringList everybody{QStringLiteral("Amal"),           QStringLiteral("__deletedX"),
                                QStringLiteral("__deleted_omar"), QStringLiteral("a__deleted"),
                                QStringLiteral("inactive"),       QStringLiteral("karim"),
                                QStringLiteral("zineb")};
    EXPECT_EQ(namesOf(QCoro::waitFor(queries.getAllUsers())), everybody);
    Seen all;
    auto allWatch = queries.watchUsers(all.listener());
    ASSERT_TRUE(testing::waitUntil([&] { return all.lists.size() == 1; }));
    EXPECT_EQ(namesOf(all.lists[0]), everybody);

    // Retiring a user changes the table and takes it off the login list.
    run(QStringLiteral("UPDATE users SET username = '__deleted_karim' WHERE username = 'karim'"));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.lists.size() == 2; }));
    EXPECT_EQ(namesOf(seen.lists[1]), (QStringList{QStringLiteral("Amal"), QStringLiteral("zineb"),
                                                   QStringLiteral("a__deleted")}));
    EXPECT_TRUE(seen.errors.isEmpty());
    watch->cancel();
    allWatch->cancel();
}

TEST_F(UserQueriesTest, LoginListOnAnEmptyTableIsEmpty)
{
    Seen seen;
    auto watch = queries.watchActiveUsersForLogin(seen.listener());
    ASSERT_TRUE(testing::waitUntil([&] { return seen.lists.size() == 1; }));
    EXPECT_TRUE(seen.lists[0].empty());
    EXPECT_TRUE(QCoro::waitFor(queries.getSafeActiveUsersFallback()).empty());
    EXPECT_EQ(QCoro::waitFor(queries.userCount()), 0);
    watch->cancel();
}

TEST_F(UserQueriesTest, TextDateIsRepairedAndTheLoginListGoesOnWithoutAnError)
{
    testing::PrintedLines printed;
    const qint64 good = addUser(QStringLiteral("samira"), 0);
    const qint64 broken = addUser(QStringLiteral("hassan"), 1);
    run(QStringLiteral(
            "UPDATE users SET created_at = '2024-05-01T10:20:30.000Z', pin_hash = ? WHERE id = ?"),
        {kSecretHash, broken});
    const qint64 moment = utcSeconds(2024, 5, 1, 10, 20, 30);

    // The typed read cannot take the text; the list comes from the tolerant query.
    Seen seen;
    auto watch = queries.watchActiveUsersForLogin(seen.listener());
    ASSERT_TRUE(testing::waitUntil([&] { return !seen.lists.empty(); }));
    ASSERT_EQ(seen.lists[0].size(), 2u);
    EXPECT_EQ(seen.lists[0][0].id, good);
    EXPECT_EQ(seen.lists[0][1].id, broken);
    EXPECT_EQ(seen.lists[0][1].createdAt, moment);
    EXPECT_EQ(seen.lists[0][1].pinHash, std::optional<QString>(kSecretHash));
    EXPECT_EQ(printed.startingWith(QStringLiteral("⚠️ watchActiveUsersForLogin Stream error: "))
                  .size(),
              1);
    EXPECT_TRUE(printed.lines.filter(QStringLiteral(" — Healing table...")).size() == 1);

    // The repair stored the seconds; the typed read works again and follows later changes.
    ASSERT_TRUE(testing::waitUntil([&] {
        return stored(broken, "typeof(created_at)").toString() == QStringLiteral("integer");
    }));
    EXPECT_EQ(stored(broken, "created_at").toLongLong(), moment);
    const std::size_t before = seen.lists.size();
    run(QStringLiteral("UPDATE users SET display_name = 'Hassan' WHERE id = ?"), {broken});
    ASSERT_TRUE(testing::waitUntil([&] {
        return seen.lists.size() > before && seen.lists.back().size() == 2
               && seen.lists.back()[1].displayName
                      == std::optional<QString>(QStringLiteral("Hassan"));
    }));
    EXPECT_EQ(seen.lists.back()[1].createdAt, moment);
    EXPECT_TRUE(seen.errors.isEmpty());
    EXPECT_EQ(printed.startingWith(QStringLiteral("⚠️ watchActiveUsersForLogin Stream error: "))
                  .size(),
              1);
    // Secrets stay out of what is printed.
    for (const QString& line : printed.lines)
        EXPECT_FALSE(line.contains(kSecretHash)) << line.toStdString();
    watch->cancel();
}

// Damage the repair cannot mend (a text where a number belongs, no date involved): the
// login list still gets the tolerant list, once, and does not spin through the repair.
TEST_F(UserQueriesTest, DamageOutsideTheDatesEndsInOneFallbackList)
{
    testing::PrintedLines printed;
    const qint64 id = addUser(QStringLiteral("youssef"));
    run(QStringLiteral("UPDATE users SET sort_order = 'first' WHERE id = ?"), {id});
    Seen seen;
    auto watch = queries.watchActiveUsersForLogin(seen.listener());
    ASSERT_TRUE(testing::waitUntil([&] { return !seen.lists.empty(); }));
    testing::pumpEvents(300);
    ASSERT_EQ(seen.lists.size(), 1u);
    ASSERT_EQ(seen.lists[0].size(), 1u);
    EXPECT_EQ(seen.lists[0][0].id, id);
    EXPECT_TRUE(seen.errors.isEmpty());
    EXPECT_EQ(printed.startingWith(QStringLiteral("⚠️ watchActiveUsersForLogin Stream error: "))
                  .size(),
              1);
    watch->cancel();
}

// The repair's rules, on a file of its own so the clock is fixed.
TEST(UserQueriesRepairTest, TextDatesBecomeSecondsAndOtherRowsStayUntouched)
{
    FixedClock clock(QDateTime(QDate(2025, 3, 2), QTime(12, 0), QTimeZone::utc()));
    ScopedClock useClock(clock);
    const qint64 now = clock.nowSeconds();
    testing::ScratchDatabase scratch;
    SqlConnection& c = scratch.connection();
    c.executeScript(QStringLiteral("CREATE TABLE kitchen_stations (id INTEGER PRIMARY KEY);"));
    scratch.create<User>();

    struct Case
    {
        const char* name;
        QVariant createdAt, updatedAtSync, lastLoginAt; // as stored
        QVariant wantCreatedAt, wantUpdatedAtSync, wantLastLoginAt;
    };
    const QVariant null;
    const qint64 may = utcSeconds(2024, 5, 1, 10, 20, 30);
    const Case cases[] = {
        {"iso with T", QStringLiteral("2024-05-01T10:20:30Z"), null, null, may, null, null},
        {"iso with blank and fraction", QStringLiteral("2024-05-01 10:20:30.123"),
         QStringLiteral("2024-05-01T10:20:30"), qint64(5), may, may, qint64(5)},
        // The columns' integer affinity stores a plain number text as an integer, so only a
        // text with something after the number stays text.
        {"seconds leading a text", QStringLiteral("1714558830 s"), qint64(77),
         QStringLiteral("1714558831 s"), may, qint64(77), qint64(1714558831)},
        {"text that is no date", QStringLiteral("yesterday"), QStringLiteral("0"),
         QStringLiteral("never"), now, null, null},
        {"text only in another column", qint64(100), QStringLiteral("junk"), null, qint64(100),
         null, null},
        {"all numbers", qint64(100), qint64(200), qint64(300), qint64(100), qint64(200),
         qint64(300)},
    };
    for (const Case& k : cases) {
        c.execute(QStringLiteral("INSERT INTO users (username, password_hash, created_at, "
                                 "updated_at_sync, last_login_at) "
                                 "VALUES (?, 'h', ?, ?, ?)"),
                  {QString::fromUtf8(k.name), k.createdAt, k.updatedAtSync, k.lastLoginAt});
    }
    EXPECT_EQ(UserQueries::healUsersTable(c), 5);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const SqlRows row = c.select(
            QStringLiteral(
                "SELECT created_at, updated_at_sync, last_login_at FROM users WHERE username = ?"),
            {QString::fromUtf8(k.name)});
        EXPECT_EQ(row.rows.at(0).at(0), k.wantCreatedAt);
        EXPECT_EQ(row.rows.at(0).at(1), k.wantUpdatedAtSync);
        EXPECT_EQ(row.rows.at(0).at(2), k.wantLastLoginAt);
    }
    // A repaired table has nothing left for the next repair.
    EXPECT_EQ(UserQueries::healUsersTable(c), 0);
}

TEST(UserQueriesRepairTest, TolerantReadConvertsDatesAndFillsDefaults)
{
    FixedClock clock(QDateTime(QDate(2025, 3, 2), QTime(12, 0), QTimeZone::utc()));
    ScopedClock useClock(clock);
    testing::ScratchDatabase scratch;
    SqlConnection& c = scratch.connection();
    c.executeScript(QStringLiteral("CREATE TABLE kitchen_stations (id INTEGER PRIMARY KEY);"));
    scratch.create<User>();
    c.execute(QStringLiteral(
        "INSERT INTO users (username, password_hash, created_at, last_login_at, updated_at_sync) "
        "VALUES ('nadia', 'h', 'not a date', '2024-05-01T10:20:30', 12.5)"));
    const std::vector<User> users = UserQueries::getSafeActiveUsersFallback(c);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].createdAt, clock.nowSeconds());
    EXPECT_EQ(users[0].lastLoginAt, std::optional<qint64>(utcSeconds(2024, 5, 1, 10, 20, 30)));
    EXPECT_EQ(users[0].updatedAtSync, std::nullopt); // neither text nor integer
    EXPECT_EQ(users[0].loginMode, QStringLiteral("pin"));
    EXPECT_EQ(users[0].avatarPreset, QStringLiteral("cashier"));
    EXPECT_TRUE(users[0].active);
}

TEST(UserQueriesRepairTest, FailuresArePrintedAndNeverThrown)
{
    testing::PrintedLines printed;
    testing::ScratchDatabase scratch; // no users table at all
    EXPECT_TRUE(UserQueries::getSafeActiveUsersFallback(scratch.connection()).empty());
    EXPECT_EQ(UserQueries::healUsersTable(scratch.connection()), 0);
    EXPECT_EQ(printed
                  .startingWith(QStringLiteral(
                      "⚠️ getSafeActiveUsersFallback failed: no such table: users"))
                  .size(),
              1);
    EXPECT_EQ(
        printed.startingWith(QStringLiteral("⚠️ healUsersTable failed: no such table: users"))
            .size(),
        1);
}

TEST_F(UserQueriesTest, UpdateWritesPresentColumnsAndKeepsAbsentOnes)
{
    const qint64 id = addUser(QStringLiteral("leila"));
    run(QStringLiteral(
            "UPDATE users SET assigned_table_ids = '3,4', pin_hash = 'pin' WHERE id = ?"),
        {id});

    UsersCompanion change = UsersCompanion::insert(QStringLiteral("leila"),
                                                   QStringLiteral("new-hash"));
    change.id = id;
    change.displayName = std::optional<QString>(QStringLiteral("Leïla"));
    change.email = std::optional<QString>(); // a present null writes NULL
    EXPECT_TRUE(QCoro::waitFor(queries.updateUser(change)));
    const std::optional<User> user = QCoro::waitFor(queries.getUserById(id));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->passwordHash, QStringLiteral("new-hash"));
    EXPECT_EQ(user->displayName, std::optional<QString>(QStringLiteral("Leïla")));
    EXPECT_EQ(user->assignedTableIds, QStringLiteral("3,4"));
    EXPECT_EQ(user->pinHash, std::optional<QString>(QStringLiteral("pin")));
    EXPECT_EQ(user->email, std::nullopt);

    change.id = qint64(999);
    EXPECT_FALSE(QCoro::waitFor(queries.updateUser(change)));

    // Without the name or the hash nothing is written, and the error does not show the hash.
    UsersCompanion noName;
    noName.id = id;
    noName.passwordHash = kSecretHash;
    const QString error = testing::errorOf(queries.updateUser(noName));
    EXPECT_TRUE(error.contains(QStringLiteral("username"))) << error.toStdString();
    EXPECT_FALSE(error.contains(kSecretHash));
    EXPECT_EQ(QCoro::waitFor(queries.getUserById(id))->passwordHash, QStringLiteral("new-hash"));
}

TEST_F(UserQueriesTest, LookupsCountAndTheUniqueName)
{
    const qint64 id = addUser(QStringLiteral("Rachid"));
    const struct
    {
        const char* name;
        bool found;
    } cases[] = {{"Rachid", true}, {"rachid", false}, {"Rachid ", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<User> user = QCoro::waitFor(
            queries.getUserByUsername(QString::fromUtf8(c.name)));
        ASSERT_EQ(user.has_value(), c.found);
        if (user) {
            EXPECT_EQ(user->id, id);
        }
    }
    EXPECT_FALSE(QCoro::waitFor(queries.getUserById(id + 1)));

    const QString duplicate = testing::errorOf(
        queries.addUser(UsersCompanion::insert(QStringLiteral("Rachid"), kSecretHash)));
    EXPECT_TRUE(duplicate.contains(QStringLiteral("UNIQUE"))) << duplicate.toStdString();
    EXPECT_FALSE(duplicate.contains(kSecretHash));

    // Retired users still count.
    run(QStringLiteral("UPDATE users SET username = '__deleted_rachid'"));
    addUser(QStringLiteral("__deleted_2"));
    EXPECT_EQ(QCoro::waitFor(queries.userCount()), 2);
}

} // namespace
} // namespace varnek
