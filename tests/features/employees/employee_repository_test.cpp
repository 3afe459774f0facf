// Login accounts on a real store file: creating, changing, retiring, restoring and deleting
// them, the admin rules, the stored secrets and what goes to the cloud.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimeZone>

#include "core/database/queries/user_queries.h"
#include "core/database/schema_creation.h"
#include "core/security/password_hasher.h"
#include "features/employees/data/employee_repository.h"
#include "features/employees/domain/permission_pages.h"
#include "platform/clock.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

const QString kAdmin = QStringLiteral("admin");
const QString kManager = QStringLiteral("manager");

// Records every cloud step in order: "push name", "tombstone name active", "delete name".
struct RecordingCloud
{
    std::shared_ptr<QStringList> events = std::make_shared<QStringList>();

    EmployeeCloudPush hooks() const
    {
        EmployeeCloudPush push;
        auto log = events;
        push.pushUser = [log](User row) { log->append(QStringLiteral("push ") + row.username); };
        push.pushUserAsTombstone = [log](User row, QString name) -> QCoro::Task<> {
            log->append(QStringLiteral("tombstone ") + name + QStringLiteral(" was ")
                        + row.username);
            co_return;
        };
        push.deleteUserRemote = [log](QString name) -> QCoro::Task<> {
            log->append(QStringLiteral("delete ") + name);
            co_return;
        };
        return push;
    }
};

EmployeeFields fieldsFor(const QString& username, const QString& role = QStringLiteral("cashier"))
{
    EmployeeFields fields;
    fields.username = username;
    fields.role = role;
    fields.loginMode = QStringLiteral("pin");
    fields.pin = QStringLiteral("1234");
    fields.avatarPreset = QStringLiteral("cashier");
    fields.avatarColor = QStringLiteral("blue");
    fields.allowedPages = QStringList{QStringLiteral("cash_register"), QStringLiteral("coach")};
    return fields;
}

class EmployeeRepositoryTest : public ::testing::Test
{
protected:
    EmployeeRepositoryTest() { Clock::setCurrent(&clock); }
    ~EmployeeRepositoryTest() override
    {
        Clock::setCurrent(nullptr);
        QCoro::waitFor(db->close());
    }

    qint64 seed(const QString& name, const QString& role, bool active = true)
    {
        UsersCompanion user = UsersCompanion::insert(name, QStringLiteral("stored-hash"));
        user.role = role;
        user.active = active;
        user.passwordSalt = std::optional<QString>(QStringLiteral("stored-salt"));
        user.pinHash = std::optional<QString>(QStringLiteral("stored-pin"));
        user.displayName = std::optional<QString>(QStringLiteral("Shown"));
        user.email = std::optional<QString>(QStringLiteral("a@b.ma"));
        return QCoro::waitFor(queries.addUser(user));
    }
    User row(qint64 id) { return *QCoro::waitFor(queries.getUserById(id)); }
    std::optional<User> named(const QString& name)
    {
        return QCoro::waitFor(queries.getUserByUsername(name));
    }
    int count() { return QCoro::waitFor(queries.userCount()); }

    EmployeeOpResult create(EmployeeFields fields, std::optional<QString> acting = kAdmin)
    {
        return QCoro::waitFor(repository.createEmployee(std::move(acting), std::move(fields)));
    }
    EmployeeOpResult update(qint64 id, EmployeeFields fields,
                            std::optional<QString> acting = kAdmin)
    {
        return QCoro::waitFor(repository.updateEmployee(id, std::move(acting), std::move(fields)));
    }
    EmployeeOpResult retire(qint64 id, std::optional<QString> acting = kAdmin)
    {
        return QCoro::waitFor(repository.deleteEmployee(id, std::move(acting)));
    }

    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc())};
    testing::TempFolders folders;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(QStringLiteral("employees.db"),
                                                                    storeSchemaHooks());
    UserQueries queries{*db};
    RecordingCloud cloud;
    EmployeeRepository repository{db, cloud.hooks()};
};

EmployeeOpResult refused(const char* code)
{
    return EmployeeOpResult::failure(QString::fromLatin1(code));
}

TEST_F(EmployeeRepositoryTest, CreateRefusesBadRequestsAndWritesNothing)
{
    seed(QStringLiteral("karim"), QStringLiteral("cashier"));
    struct Case
    {
        const char* name;
        std::optional<QString> acting;
        std::function<void(EmployeeFields&)> change;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"manager gives admin", kManager, [](EmployeeFields& f) { f.role = kAdmin; },
         "forbidden_admin_action"},
        {"manager takes the admin name", kManager,
         [](EmployeeFields& f) { f.username = QStringLiteral(" Admin "); },
         "forbidden_admin_action"},
        {"blank name", kAdmin, [](EmployeeFields& f) { f.username = QStringLiteral("   "); },
         "username_required"},
        {"two letters", kAdmin, [](EmployeeFields& f) { f.username = QStringLiteral(" ab "); },
         "username_too_short"},
        {"short password", kAdmin,
         [](EmployeeFields& f) {
             f.loginMode = QStringLiteral("password");
             f.password = QStringLiteral("abc");
         },
         "password_too_short"},
        {"no pin", kAdmin, [](EmployeeFields& f) { f.pin.reset(); }, "pin_required"},
        {"empty pin", kAdmin, [](EmployeeFields& f) { f.pin = QString(); }, "pin_required"},
        {"letters in pin", kAdmin, [](EmployeeFields& f) { f.pin = QStringLiteral("12a4"); },
         "pin_invalid"},
        {"five digits", kAdmin, [](EmployeeFields& f) { f.pin = QStringLiteral("12345"); },
         "pin_invalid"},
        {"Arabic digits", kAdmin, [](EmployeeFields& f) { f.pin = QStringLiteral("١٢٣٤"); },
         "pin_invalid"},
        {"taken name", kAdmin, [](EmployeeFields& f) { f.username = QStringLiteral(" karim"); },
         "username_already_exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmployeeFields fields = fieldsFor(QStringLiteral("newbie"));
        c.change(fields);
        EXPECT_EQ(create(fields, c.acting), refused(c.code));
    }
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(cloud.events->isEmpty());
}

TEST_F(EmployeeRepositoryTest, CreateStoresHashesAndPushesTheNewRow)
{
    seed(QStringLiteral("karim"), QStringLiteral("cashier"));
    EmployeeFields fields = fieldsFor(QStringLiteral("  Karim "));
    fields.email = QString();
    ASSERT_EQ(create(fields, kManager),
              EmployeeOpResult::success()); // differs only in case: accepted

    const User created = *named(QStringLiteral("Karim"));
    EXPECT_TRUE(created.passwordHash.startsWith(
        PasswordHasher::kPrefix)); // the PIN-only placeholder's hash
    EXPECT_FALSE(PasswordHasher::verify(QString(), created.passwordHash, created.passwordSalt));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                    .match(created.passwordSalt.value_or(QString()))
                    .hasMatch());
    EXPECT_TRUE(
        PasswordHasher::verifyPin(QStringLiteral("1234"), created.pinHash.value_or(QString())));
    EXPECT_EQ(created.email, QString()); // an empty e-mail stays empty on create
    EXPECT_EQ(created.displayName, std::nullopt);
    EXPECT_EQ(created.allowedPages, QStringLiteral("cash_register,coach"));
    EXPECT_EQ(created.loginMode, QStringLiteral("pin"));
    EXPECT_TRUE(created.active);
    EXPECT_EQ(created.updatedAtSync, clock.nowSeconds());
    EXPECT_EQ(*cloud.events, QStringList{QStringLiteral("push Karim")});

    EmployeeFields owner = fieldsFor(QStringLiteral("boss"), kAdmin);
    owner.loginMode = QStringLiteral("password");
    owner.password = QStringLiteral("s3cret");
    owner.pin.reset();
    owner.allowedPages = QStringList{QStringLiteral("all")};
    ASSERT_EQ(create(owner), EmployeeOpResult::success());
    const User boss = *named(QStringLiteral("boss"));
    EXPECT_TRUE(
        PasswordHasher::verify(QStringLiteral("s3cret"), boss.passwordHash, boss.passwordSalt));
    EXPECT_EQ(boss.pinHash, std::nullopt);
    EXPECT_EQ(boss.allowedPages, QStringLiteral("all"));
}

TEST_F(EmployeeRepositoryTest, UpdateKeepsWhatIsLeftEmpty)
{
    const qint64 id = seed(QStringLiteral("karim"), QStringLiteral("cashier"));
    EmployeeFields fields = fieldsFor(QStringLiteral("ka")); // no minimum length on update
    fields.pin = QString();
    fields.password.reset();
    fields.email = QString();
    fields.active = false;
    ASSERT_EQ(update(id, fields), EmployeeOpResult::success());

    const User after = row(id);
    EXPECT_EQ(after.username, QStringLiteral("ka"));
    EXPECT_EQ(after.passwordHash, QStringLiteral("stored-hash"));
    EXPECT_EQ(after.passwordSalt, QStringLiteral("stored-salt"));
    EXPECT_EQ(after.pinHash, QStringLiteral("stored-pin"));
    EXPECT_EQ(after.displayName, QStringLiteral("Shown"));
    EXPECT_EQ(after.email, std::nullopt); // an empty e-mail clears it on update
    EXPECT_FALSE(after.active);

    fields.password = QStringLiteral("n3w-pass");
    fields.pin = QStringLiteral("9876");
    fields.displayName = QStringLiteral("Karim B.");
    ASSERT_EQ(update(id, fields), EmployeeOpResult::success());
    const User changed = row(id);
    EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("n3w-pass"), changed.passwordHash,
                                       changed.passwordSalt));
    EXPECT_NE(changed.passwordSalt, QStringLiteral("stored-salt"));
    EXPECT_TRUE(
        PasswordHasher::verifyPin(QStringLiteral("9876"), changed.pinHash.value_or(QString())));
    EXPECT_EQ(changed.displayName, QStringLiteral("Karim B."));
}

TEST_F(EmployeeRepositoryTest, UpdateRefusals)
{
    const qint64 owner = seed(QStringLiteral("owner"), kAdmin);
    const qint64 cashier = seed(QStringLiteral("karim"), QStringLiteral("cashier"));
    seed(QStringLiteral("sara"), QStringLiteral("waiter"));
    struct Case
    {
        const char* name;
        qint64 id;
        std::optional<QString> acting;
        std::function<void(EmployeeFields&)> change;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"blank name", cashier, kAdmin, [](EmployeeFields& f) { f.username = QStringLiteral(" "); },
         "username_required"},
        {"no such id", 999, kAdmin, [](EmployeeFields&) {}, "user_not_found"},
        {"manager edits the admin", owner, kManager, [](EmployeeFields& f) { f.role = kAdmin; },
         "forbidden_admin_action"},
        {"manager promotes", cashier, kManager, [](EmployeeFields& f) { f.role = kAdmin; },
         "forbidden_admin_action"},
        {"manager renames into admin", cashier, kManager,
         [](EmployeeFields& f) { f.username = QStringLiteral("ADMIN"); }, "forbidden_admin_action"},
        {"rename onto another", cashier, kAdmin,
         [](EmployeeFields& f) { f.username = QStringLiteral("sara"); }, "username_already_exists"},
        {"short password", cashier, kAdmin,
         [](EmployeeFields& f) { f.password = QStringLiteral("abc"); }, "password_too_short"},
        {"bad pin", cashier, kAdmin, [](EmployeeFields& f) { f.pin = QStringLiteral("123"); },
         "pin_invalid"},
        {"last admin switched off", owner, kAdmin,
         [](EmployeeFields& f) {
             f.role = kAdmin;
             f.active = false;
         },
         "last_admin"},
        {"last admin demoted", owner, kAdmin, [](EmployeeFields& f) { f.role = kManager; },
         "last_admin"},
    };
    const User before = row(owner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmployeeFields fields = fieldsFor(c.id == owner ? QStringLiteral("owner")
                                                        : QStringLiteral("karim"));
        c.change(fields);
        EXPECT_EQ(update(c.id, fields, c.acting), refused(c.code));
    }
    EXPECT_EQ(row(owner), before);
    EXPECT_EQ(row(cashier).username, QStringLiteral("karim"));
    EXPECT_TRUE(cloud.events->isEmpty());
}

TEST_F(EmployeeRepositoryTest, AnAdminMayBeDemotedWhileAnotherActiveAdminRemains)
{
    const qint64 first = seed(QStringLiteral("owner"), kAdmin);
    seed(QStringLiteral("partner"), kAdmin);
    EmployeeFields fields = fieldsFor(QStringLiteral("owner"), kManager);
    EXPECT_EQ(update(first, fields), EmployeeOpResult::success());
    EXPECT_EQ(row(first).role, kManager);
}

TEST_F(EmployeeRepositoryTest, RenameTombstonesTheOldNameOnlyForARealRename)
{
    const qint64 id = seed(QStringLiteral("karim"), QStringLiteral("cashier"));
    ASSERT_EQ(update(id, fieldsFor(QStringLiteral("Karim"))), EmployeeOpResult::success());
    EXPECT_EQ(*cloud.events, QStringList{QStringLiteral("push Karim")});

    cloud.events->clear();
    ASSERT_EQ(update(id, fieldsFor(QStringLiteral("karim2"))), EmployeeOpResult::success());
    const QString retired =
        QStringLiteral("__deleted_%1__Karim").arg(clock.now().toMSecsSinceEpoch());
    EXPECT_EQ(*cloud.events,
              (QStringList{QStringLiteral("push karim2"),
                           QStringLiteral("tombstone ") + retired + QStringLiteral(" was Karim"),
                           QStringLiteral("delete Karim")}));
}

TEST_F(EmployeeRepositoryTest, RetireRestoreAndDeleteForGood)
{
    const qint64 id = seed(QStringLiteral("karim"), QStringLiteral("cashier"));
    ASSERT_EQ(retire(id, kManager), EmployeeOpResult::success());
    const QString retired =
        QStringLiteral("__deleted_%1__karim").arg(clock.now().toMSecsSinceEpoch());
    User gone = row(id);
    EXPECT_EQ(gone.username, retired);
    EXPECT_FALSE(gone.active);
    EXPECT_EQ(gone.passwordHash, QStringLiteral("stored-hash"));
    EXPECT_EQ(*cloud.events,
              (QStringList{QStringLiteral("push ") + retired, QStringLiteral("delete karim")}));

    cloud.events->clear();
    clock.advanceMs(5000);
    ASSERT_EQ(retire(id), EmployeeOpResult::success()); // already retired: nothing changes
    EXPECT_EQ(row(id), gone);
    EXPECT_TRUE(cloud.events->isEmpty());

    ASSERT_EQ(QCoro::waitFor(repository.restoreEmployee(id)), EmployeeOpResult::success());
    EXPECT_EQ(row(id).username, QStringLiteral("karim"));
    EXPECT_TRUE(row(id).active);
    EXPECT_EQ(*cloud.events,
              (QStringList{QStringLiteral("push karim"), QStringLiteral("delete ") + retired}));
    EXPECT_EQ(QCoro::waitFor(repository.restoreEmployee(id)),
              EmployeeOpResult::success()); // not retired: ok

    EXPECT_EQ(QCoro::waitFor(repository.permanentlyDeleteEmployee(id, kAdmin)),
              refused("user_not_found"));
    ASSERT_EQ(retire(id), EmployeeOpResult::success());
    const QString again = row(id).username;
    cloud.events->clear();
    ASSERT_EQ(QCoro::waitFor(repository.permanentlyDeleteEmployee(id, kAdmin)),
              EmployeeOpResult::success());
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(*cloud.events, QStringList{QStringLiteral("delete ") + again});
}

TEST_F(EmployeeRepositoryTest, AdminRulesOnRetirement)
{
    const qint64 owner = seed(QStringLiteral("owner"), kAdmin);
    const qint64 dormant = seed(QStringLiteral("old_admin"), kAdmin, false);
    EXPECT_EQ(retire(owner), refused("cannot_delete_last_admin"));
    // Only one admin is active, so even the inactive one stays.
    EXPECT_EQ(retire(dormant), refused("cannot_delete_last_admin"));
    EXPECT_EQ(retire(owner, kManager), refused("forbidden_admin_action"));

    const qint64 partner = seed(QStringLiteral("partner"), kAdmin);
    EXPECT_EQ(retire(partner), EmployeeOpResult::success());
    EXPECT_EQ(QCoro::waitFor(repository.permanentlyDeleteEmployee(partner, kManager)),
              refused("forbidden_admin_action"));
    EXPECT_TRUE(EmployeeRepository::isDeletedUser(row(partner)));
}

TEST_F(EmployeeRepositoryTest, RestoreRefusesAFormerNameTakenInAnyCase)
{
    const qint64 id = seed(QStringLiteral("karim"), QStringLiteral("cashier"));
    ASSERT_EQ(retire(id), EmployeeOpResult::success());
    seed(QStringLiteral("KARIM"), QStringLiteral("cashier"));
    EXPECT_EQ(QCoro::waitFor(repository.restoreEmployee(id)), refused("username_already_exists"));
    EXPECT_TRUE(EmployeeRepository::isDeletedUser(row(id)));
}

TEST_F(EmployeeRepositoryTest, UnknownIdsAreNotFound)
{
    EXPECT_EQ(update(42, fieldsFor(QStringLiteral("karim"))), refused("user_not_found"));
    EXPECT_EQ(retire(42), refused("user_not_found"));
    EXPECT_EQ(QCoro::waitFor(repository.restoreEmployee(42)), refused("user_not_found"));
    EXPECT_EQ(QCoro::waitFor(repository.permanentlyDeleteEmployee(42, kAdmin)),
              refused("user_not_found"));
}

TEST(EmployeeRepositoryNames, DisplayUsername)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"karim", "karim"},
        {"__deleted_1700000000000__karim", "karim"},
        {"__deleted_1700000000000__a__b", "a__b"},
        {"__deleted_noseparator", "__deleted_noseparator"},
        {"__deletedkarim", "__deletedkarim"},
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(EmployeeRepository::displayUsername(QString::fromUtf8(stored)),
                  QString::fromUtf8(shown))
            << stored;
    EXPECT_EQ(EmployeeRepository::retiredUsername(QStringLiteral("karim"), 1700000000000),
              QStringLiteral("__deleted_1700000000000__karim"));
}

TEST(EmployeePermissionPages, Parse)
{
    EXPECT_EQ(PermissionPages::parse(QStringLiteral("  ALL ")), PermissionPages::fullAccessKeys());
    EXPECT_EQ(PermissionPages::fullAccessKeys().size(), 15);
    EXPECT_EQ(
        PermissionPages::parse(QStringLiteral(" pos , ,Coach,,pos,coach ")),
        (QStringList{QStringLiteral("pos"), QStringLiteral("Coach"), QStringLiteral("coach")}));
    EXPECT_EQ(PermissionPages::parse(QString()), QStringList());
}

TEST(EmployeePermissionPages, Format)
{
    QStringList reversed = PermissionPages::fullAccessKeys();
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(PermissionPages::format(reversed), QStringLiteral("all"));
    EXPECT_EQ(PermissionPages::format(QStringList{QStringLiteral("pos"), QStringLiteral("all")}),
              QStringLiteral("all"));
    EXPECT_EQ(PermissionPages::format(QStringList()), QString());

    QStringList fifteenOthers;
    for (int i = 0; i < 15; ++i)
        fifteenOthers.append(QStringLiteral("page%1").arg(i));
    EXPECT_EQ(PermissionPages::format(fifteenOthers), fifteenOthers.join(QLatin1Char(',')));
    QStringList fullPlusOne = PermissionPages::fullAccessKeys();
    fullPlusOne.append(QStringLiteral("cost_price"));
    EXPECT_EQ(PermissionPages::format(fullPlusOne), fullPlusOne.join(QLatin1Char(',')));
}

} // namespace
} // namespace varnek
