// The list model of the employees page: a new list laid over the rows shown moves, inserts,
// removes and changes rows rather than resetting them, and the model stays consistent (Qt's
// model tester aborts on the first broken promise) while accounts arrive, change and leave,
// both from lists handed to it and from the store's own watch.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "core/database/schema_creation.h"
#include "core/providers/app_providers.h"
#include "features/employees/data/employee_repository.h"
#include "features/employees/domain/permission_pages.h"
#include "features/employees/providers/employee_providers.h"
#include "features/employees/ui/employee_list_model.h"
#include "platform/preferences.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

User user(qint64 id, const QString& name, const QString& role = QStringLiteral("cashier"))
{
    User row;
    row.id = id;
    row.username = name;
    row.role = role;
    row.allowedPages = QStringLiteral("all");
    row.active = true;
    return row;
}

// What the model told its views, in order.
class ModelEvents
{
public:
    explicit ModelEvents(QAbstractItemModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this](const QModelIndex&, int first, int last) {
                             m_seen << QStringLiteral("insert %1-%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this](const QModelIndex&, int first, int last) {
                             m_seen << QStringLiteral("remove %1-%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &m_context,
                         [this](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                             m_seen << QStringLiteral("move %1>%2").arg(first).arg(to);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             m_seen << QStringLiteral("change %1-%2").arg(from.row()).arg(to.row());
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context,
                         [this]() { m_seen << QStringLiteral("reset"); });
    }
    QStringList take() { return std::exchange(m_seen, {}); }

private:
    QObject m_context;
    QStringList m_seen;
};

QStringList namesOf(const EmployeeListModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row).data(EmployeeListModel::UsernameRole).toString();
    return names;
}

TEST(EmployeeListModelTest, ANewListIsLaidOverTheRowsShown)
{
    const User ali = user(1, QStringLiteral("ali"));
    const User badr = user(2, QStringLiteral("badr"));
    const User chama = user(3, QStringLiteral("chama"));
    const User driss = user(4, QStringLiteral("driss"));
    const User essa = user(5, QStringLiteral("essa"));
    User badrManager = badr;
    badrManager.role = QStringLiteral("manager");
    User aliRenamed = ali;
    aliRenamed.username = QStringLiteral("zakaria");
    User essaRenamed = essa;
    essaRenamed.username = QStringLiteral("aziz");

    struct Case
    {
        const char* what;
        std::vector<User> before;
        std::vector<User> after;
        QStringList events;
    };
    const std::vector<Case> cases = {
        {"the first list arrives at once", {}, {ali, badr, chama}, {"insert 0-2"}},
        {"nothing changed", {ali, badr, chama}, {ali, badr, chama}, {}},
        {"one account changed", {ali, badr, chama}, {ali, badrManager, chama}, {"change 1-1"}},
        {"one account arrives between two", {ali, chama}, {ali, badr, chama}, {"insert 1-1"}},
        {"accounts arrive at both ends",
         {badr, chama},
         {ali, badr, chama, driss},
         {"insert 0-0", "insert 3-3"}},
        {"one account leaves", {ali, badr, chama}, {ali, chama}, {"remove 1-1"}},
        {"two runs leave, from the bottom",
         {ali, badr, chama, driss, essa},
         {ali, driss},
         {"remove 4-4", "remove 1-2"}},
        {"a rename to the end moves one row",
         {ali, badr, chama},
         {badr, chama, aliRenamed},
         {"move 0>3", "change 2-2"}},
        {"a rename to the front moves one row",
         {ali, badr, chama, essa},
         {essaRenamed, ali, badr, chama},
         {"move 3>0", "change 0-0"}},
        {"one leaves, one moves, one arrives",
         {ali, badr, chama, driss},
         {badr, driss, aliRenamed, essa},
         {"remove 2-2", "move 0>3", "change 2-2", "insert 3-3"}},
        {"every account leaves", {ali, badr}, {}, {"remove 0-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmployeeListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setUsers(c.before);
        ModelEvents events(model);
        model.setUsers(c.after);
        EXPECT_EQ(events.take(), c.events);
        ASSERT_EQ(model.rowCount(), static_cast<int>(c.after.size()));
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.userAt(row), c.after[static_cast<size_t>(row)]) << row;
    }
}

TEST(EmployeeListModelTest, RowsAnswerForTheViewer)
{
    User boss = user(1, QStringLiteral("boss"), QStringLiteral("admin"));
    User chef = user(2, QStringLiteral("Chef"), QStringLiteral("manager"));
    chef.allowedPages = QStringLiteral("pos");
    User karim = user(3, QStringLiteral("karim"));
    karim.active = false;
    User retired = user(4, EmployeeRepository::retiredUsername(QStringLiteral("sara"), 1000));
    EmployeeListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setUsers({boss, chef, karim, retired});
    model.setViewer({QStringLiteral("chef"), QStringLiteral("manager")});

    struct Case
    {
        int row;
        QString shown;
        bool own;
        bool canEdit;
        bool canRetire;
        bool active;
        QString summary;
    };
    const std::vector<Case> cases = {
        {0, QStringLiteral("boss"), false, false, false, true, QStringLiteral("Full access")},
        {1, QStringLiteral("Chef"), true, true, false, true, QStringLiteral("1 page")},
        {2, QStringLiteral("karim"), false, true, true, false, QStringLiteral("Full access")},
        {3, QStringLiteral("sara"), false, true, true, true, QStringLiteral("Full access")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const QModelIndex index = model.index(c.row);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), c.shown);
        EXPECT_EQ(index.data(EmployeeListModel::UsernameRole).toString(), c.shown);
        EXPECT_EQ(index.data(EmployeeListModel::OwnRole).toBool(), c.own);
        EXPECT_EQ(index.data(EmployeeListModel::CanEditRole).toBool(), c.canEdit);
        EXPECT_EQ(index.data(EmployeeListModel::CanRetireRole).toBool(), c.canRetire);
        EXPECT_EQ(index.data(EmployeeListModel::ActiveRole).toBool(), c.active);
        EXPECT_EQ(index.data(EmployeeListModel::AccessSummaryRole).toString(), c.summary);
        EXPECT_EQ(index.data(EmployeeListModel::UserIdRole).toLongLong(), c.row + 1);
    }
    EXPECT_EQ(model.indexOfId(3).row(), 2);
    EXPECT_FALSE(model.indexOfId(99).isValid());

    // Another viewer repaints every row's rights, and only them; the same one nothing.
    QList<QList<int>> changedRoles;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                         EXPECT_EQ(from.row(), 0);
                         EXPECT_EQ(to.row(), 3);
                         changedRoles << roles;
                     });
    model.setViewer({QStringLiteral("boss"), QStringLiteral("admin")});
    model.setViewer({QStringLiteral("boss"), QStringLiteral("admin")});
    ASSERT_EQ(changedRoles.size(), 1);
    EXPECT_TRUE(changedRoles[0].contains(EmployeeListModel::CanEditRole));
    EXPECT_FALSE(changedRoles[0].contains(EmployeeListModel::UsernameRole));
    EXPECT_TRUE(model.index(0).data(EmployeeListModel::CanEditRole).toBool());
    EXPECT_TRUE(model.index(0).data(EmployeeListModel::OwnRole).toBool());
    EXPECT_FALSE(model.index(0).data(EmployeeListModel::CanRetireRole).toBool());
}

TEST(EmployeeListModelTest, TheStatusFollowsTheWatchedList)
{
    const std::vector<User> two = {user(1, QStringLiteral("ali")), user(2, QStringLiteral("badr"))};
    EmployeeListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int announced = 0;
    QObject::connect(&model, &EmployeeListModel::statusChanged, [&] { ++announced; });
    EXPECT_EQ(model.status(), EmployeeListStatus::loading);

    struct Step
    {
        const char* what;
        AsyncValue<std::vector<User>> value;
        EmployeeListStatus status;
        int rows;
        QString error;
    };
    const std::vector<Step> steps = {
        {"the list", AsyncValue<std::vector<User>>::data(two), EmployeeListStatus::ready, 2, {}},
        {"loading again keeps it",
         AsyncValue<std::vector<User>>::loading(two),
         EmployeeListStatus::loading,
         2,
         {}},
        {"a failure keeps it too",
         AsyncValue<std::vector<User>>::failure(QStringLiteral("disk"), two),
         EmployeeListStatus::failed, 2, QStringLiteral("disk")},
        {"a failure with nothing before",
         AsyncValue<std::vector<User>>::failure(QStringLiteral("gone")), EmployeeListStatus::failed,
         0, QStringLiteral("gone")},
        {"loading from nothing",
         AsyncValue<std::vector<User>>::loading(),
         EmployeeListStatus::loading,
         0,
         {}},
        {"an empty list", AsyncValue<std::vector<User>>::data({}), EmployeeListStatus::ready, 0, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        announced = 0;
        model.setSource(step.value);
        EXPECT_EQ(model.status(), step.status);
        EXPECT_EQ(model.rowCount(), step.rows);
        EXPECT_EQ(model.errorText(), step.error);
        EXPECT_EQ(announced, 1);
    }
}

// Over a real store file: the model follows the users table through the page's providers.
class EmployeeListModelStoreTest : public ::testing::Test
{
protected:
    EmployeeListModelStoreTest()
    {
        resetAppPreferencesForTesting();
        auto prefs = std::make_shared<Preferences>();
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(db),
            preferencesObtainerProvider.overrideWithValue(
                [prefs]() -> QCoro::Task<std::shared_ptr<Preferences>> { co_return prefs; })});
    }
    ~EmployeeListModelStoreTest() override
    {
        current.reset();
        retired.reset();
        container.reset();
        QCoro::waitFor(db->close());
        resetAppPreferencesForTesting();
    }
    void create(const QString& name)
    {
        EmployeeFields fields;
        fields.username = name;
        fields.role = QStringLiteral("cashier");
        fields.loginMode = QStringLiteral("pin");
        fields.pin = QStringLiteral("1234");
        fields.avatarPreset = QStringLiteral("cashier");
        fields.avatarColor = QStringLiteral("blue");
        fields.allowedPages = PermissionPages::parse(QStringLiteral("pos"));
        const EmployeeOpResult result = QCoro::waitFor(
            repository.createEmployee(QStringLiteral("admin"), fields));
        EXPECT_TRUE(result.ok) << result.error.value_or(QString()).toStdString();
    }
    bool shows(const EmployeeListModel& model, const QStringList& names)
    {
        return testing::waitUntil([&] { return namesOf(model) == names; }, 5000);
    }

    testing::TempFolders folders;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(QStringLiteral("list.db"),
                                                                    storeSchemaHooks());
    EmployeeRepository repository{db, EmployeeCloudPush{}};
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<EmployeeListModel> current = std::make_unique<EmployeeListModel>();
    std::unique_ptr<EmployeeListModel> retired = std::make_unique<EmployeeListModel>();
};

TEST_F(EmployeeListModelStoreTest, AccountsArriveChangeMoveAndLeaveUnderTheModelTester)
{
    using Tester = QAbstractItemModelTester;
    Tester currentTester(current.get(), Tester::FailureReportingMode::Fatal);
    Tester retiredTester(retired.get(), Tester::FailureReportingMode::Fatal);
    current->watch(*container, employeesStreamProvider);
    retired->watch(*container, deletedEmployeesStreamProvider);
    ASSERT_TRUE(testing::waitUntil([&] { return current->status() == EmployeeListStatus::ready; }));
    const QStringList before = namesOf(*current);

    ModelEvents events(*current);
    create(QStringLiteral("karim"));
    create(QStringLiteral("amal"));
    QStringList expected = before;
    expected << QStringLiteral("amal") << QStringLiteral("karim");
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(shows(*current, expected));
    const QStringList arrivals = events.take();
    EXPECT_FALSE(arrivals.contains(QStringLiteral("reset")));
    EXPECT_FALSE(arrivals.filter(QStringLiteral("insert")).isEmpty());

    // A change in place, kept as the same row.
    const int karimRow = static_cast<int>(expected.indexOf(QStringLiteral("karim")));
    const qint64 karimId = current->userAt(karimRow).id;
    const QPersistentModelIndex karimIndex = current->index(karimRow);
    EmployeeFields fields;
    fields.username = QStringLiteral("karim");
    fields.role = QStringLiteral("waiter");
    fields.loginMode = QStringLiteral("pin");
    fields.avatarPreset = QStringLiteral("staff");
    fields.avatarColor = QStringLiteral("blue");
    fields.allowedPages = PermissionPages::parse(QStringLiteral("pos"));
    ASSERT_TRUE(
        QCoro::waitFor(repository.updateEmployee(karimId, QStringLiteral("admin"), fields)).ok);
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            return karimIndex.data(EmployeeListModel::RoleCodeRole) == QStringLiteral("waiter");
        },
        5000));
    // The store may write the row more than once; each write is a change of that row.
    const QStringList changes = events.take();
    EXPECT_FALSE(changes.isEmpty());
    for (const QString& event : changes)
        EXPECT_EQ(event, QStringLiteral("change %1-%1").arg(karimRow));

    // Retiring moves the account from one list to the other.
    ASSERT_TRUE(QCoro::waitFor(repository.deleteEmployee(karimId, QStringLiteral("admin"))).ok);
    expected.removeAll(QStringLiteral("karim"));
    ASSERT_TRUE(shows(*current, expected));
    ASSERT_TRUE(shows(*retired, {QStringLiteral("karim")}));
    const QStringList leaving = events.take();
    ASSERT_FALSE(leaving.isEmpty());
    EXPECT_EQ(leaving.back(), QStringLiteral("remove %1-%1").arg(karimRow));
    EXPECT_TRUE(leaving.filter(QStringLiteral("insert")).isEmpty());
    EXPECT_FALSE(leaving.contains(QStringLiteral("reset")));
    EXPECT_FALSE(karimIndex.isValid());

    // Restoring brings it back; purging a retired account empties the trash.
    ASSERT_TRUE(QCoro::waitFor(repository.restoreEmployee(karimId)).ok);
    ASSERT_TRUE(shows(*retired, {}));
    expected << QStringLiteral("karim");
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(shows(*current, expected));
    ASSERT_TRUE(QCoro::waitFor(repository.deleteEmployee(karimId, QStringLiteral("admin"))).ok);
    ASSERT_TRUE(shows(*retired, {QStringLiteral("karim")}));
    ASSERT_TRUE(
        QCoro::waitFor(repository.permanentlyDeleteEmployee(karimId, QStringLiteral("admin"))).ok);
    ASSERT_TRUE(shows(*retired, {}));
    EXPECT_EQ(retired->status(), EmployeeListStatus::ready);
}

} // namespace
} // namespace varnek
