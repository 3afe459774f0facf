// The accounts of the login strip as an item model: new lists and section changes are laid
// over the rows shown (Qt's model tester aborts on the first broken promise), the status
// follows the watched list, and each row answers for its name, selection and last login,
// both from lists handed to it and from the store's own watch.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDateTime>

#include "core/l10n/current_language.h"
#include "features/auth/login_test_store.h"
#include "features/auth/ui/login_user_list_model.h"
#include "platform/clock.h"
#include "support/wait.h"

namespace varnek {
namespace {

using login::LoginUserListModel;
using login::LoginUserListStatus;
using Users = AsyncValue<std::vector<User>>;

User user(qint64 id, const QString& name, const QString& role)
{
    User u;
    u.id = id;
    u.username = name;
    u.role = role;
    u.active = true;
    return u;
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

QStringList namesOf(const LoginUserListModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row).data(LoginUserListModel::NameRole).toString();
    return names;
}

TEST(LoginUserListModelTest, ListsAndSectionsAreLaidOverTheRowsShown)
{
    const User ali = user(1, QStringLiteral("ali"), QStringLiteral("cashier"));
    const User badr = user(2, QStringLiteral("badr"), QStringLiteral("manager"));
    const User chama = user(3, QStringLiteral("chama"), QStringLiteral("kitchen_chef"));
    const User driss = user(4, QStringLiteral("driss"), QStringLiteral("waiter"));
    const User essa = user(5, QStringLiteral("essa"), QStringLiteral("kitchen_staff"));
    User badrNamed = badr;
    badrNamed.displayName = QStringLiteral("Badr B.");

    LoginUserListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ModelEvents events(model);
    const auto list = [&model](std::vector<User> users) {
        return [&model, users] { model.setSource(Users::data(users)); };
    };
    const auto section = [&model](const char* key) {
        return [&model, key] { model.chooseSection(QString::fromLatin1(key)); };
    };

    struct Step
    {
        const char* what;
        std::function<void()> act;
        QStringList events;
        QStringList shown;
        QString current;
        LoginUserListStatus status;
    };
    const QString all = QStringLiteral("all");
    const QString kitchen = QStringLiteral("kitchen");
    const std::vector<Step> steps = {
        {"the first list arrives at once",
         list({ali, badr, chama}),
         {"insert 0-2"},
         {"ali", "badr", "chama"},
         all,
         LoginUserListStatus::list},
        {"the same list again",
         list({ali, badr, chama}),
         {},
         {"ali", "badr", "chama"},
         all,
         LoginUserListStatus::list},
        {"an account changes in place",
         list({ali, badrNamed, chama}),
         {"change 1-1"},
         {"ali", "Badr B.", "chama"},
         all,
         LoginUserListStatus::list},
        {"a section narrows the row",
         section("kitchen"),
         {"remove 0-1"},
         {"chama"},
         kitchen,
         LoginUserListStatus::list},
        {"an account of another section arrives unseen",
         list({ali, badrNamed, chama, driss}),
         {},
         {"chama"},
         kitchen,
         LoginUserListStatus::list},
        {"the last of the section leaves: everyone shows",
         list({ali, badrNamed, driss}),
         {"remove 0-0", "insert 0-2"},
         {"ali", "Badr B.", "driss"},
         all,
         LoginUserListStatus::list},
        {"the section comes back with a new account",
         list({ali, badrNamed, driss, essa}),
         {"remove 0-2", "insert 0-0"},
         {"essa"},
         kitchen,
         LoginUserListStatus::list},
        {"back to all",
         section("all"),
         {"insert 0-2"},
         {"ali", "Badr B.", "driss", "essa"},
         all,
         LoginUserListStatus::list},
        {"a new sort order moves a row",
         list({essa, ali, badrNamed, driss}),
         {"move 3>0"},
         {"essa", "ali", "Badr B.", "driss"},
         all,
         LoginUserListStatus::list},
        {"loading again keeps the row",
         [&] {
             model.setSource(Users::loading(std::vector<User>{essa, ali, badrNamed, driss}));
         },
         {},
         {"essa", "ali", "Badr B.", "driss"},
         all,
         LoginUserListStatus::list},
        {"a failure shows none",
         [&] {
             model.setSource(
                 Users::failure(QStringLiteral("disk I/O error"), std::vector<User>{ali}));
         },
         {"remove 0-3"},
         {},
         all,
         LoginUserListStatus::failed},
        {"a list after the failure",
         list({ali, driss}),
         {"insert 0-1"},
         {"ali", "driss"},
         all,
         LoginUserListStatus::list},
        {"every account leaves", list({}), {"remove 0-1"}, {}, all, LoginUserListStatus::empty},
        {"loading from nothing",
         [&] { model.setSource(Users::loading()); },
         {},
         {},
         all,
         LoginUserListStatus::loading},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(events.take(), step.events);
        EXPECT_EQ(namesOf(model), step.shown);
        EXPECT_EQ(model.currentSection(), step.current);
        EXPECT_EQ(model.status(), step.status);
    }
    // The choice outlives the sections on offer.
    EXPECT_EQ(model.rememberedSection(), QStringLiteral("all"));
}

TEST(LoginUserListModelTest, SectionsOnOfferFollowTheAccountsInAFixedOrder)
{
    LoginUserListModel model;
    int announced = 0;
    QObject::connect(&model, &LoginUserListModel::sectionsChanged, [&] { ++announced; });
    struct Case
    {
        std::vector<const char*> roles;
        QStringList offered;
        int announced;
    };
    const std::vector<Case> cases = {
        {{"cashier"}, {"all"}, 0},
        {{"waiter_supervisor", "admin"}, {"all", "admin", "waiter"}, 1},
        {{"manager", "storekeeper", "waiter"}, {"all", "admin", "waiter"}, 0},
        {{"kitchen", "cashier", "kitchen_staff"}, {"all", "kitchen"}, 1},
        {{}, {"all"}, 1},
    };
    for (const Case& c : cases) {
        std::vector<User> users;
        for (const char* role : c.roles) {
            const auto id = static_cast<qint64>(users.size()) + 1;
            users.push_back(user(id, QStringLiteral("u%1").arg(id), QString::fromLatin1(role)));
        }
        SCOPED_TRACE(c.offered.join(QLatin1Char(',')).toStdString());
        announced = 0;
        model.setSource(Users::data(users));
        EXPECT_EQ(model.offeredSections(), c.offered);
        EXPECT_EQ(announced, c.announced);
    }
}

TEST(LoginUserListModelTest, RowsAnswerForNameSelectionAndLastLogin)
{
    setCurrentLanguageCode(QStringLiteral("en"));
    const QDateTime now(QDate(2026, 3, 9), QTime(10, 0));
    FixedClock clock(now);
    ScopedClock pinned(clock);

    User amina = user(1, QStringLiteral("amina"), QStringLiteral("cashier"));
    amina.displayName = QStringLiteral("Amina B.");
    amina.lastLoginAt = now.toSecsSinceEpoch() - 120;
    amina.avatarPreset = QStringLiteral("female");
    amina.avatarColor = QStringLiteral("pink");
    User karim = user(2, QStringLiteral("karim"), QStringLiteral("admin"));
    karim.displayName = QString(); // an empty display name falls back to the username

    LoginUserListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSource(Users::data({amina, karim}));
    model.setSelectedId(2);

    struct Case
    {
        int row;
        QString name;
        QString section;
        bool selected;
        QVariant lastLogin;
    };
    const std::vector<Case> cases = {
        {0, QStringLiteral("Amina B."), QStringLiteral("other"), false, QStringLiteral("2m ago")},
        {1, QStringLiteral("karim"), QStringLiteral("admin"), true, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const QModelIndex index = model.index(c.row);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), c.name);
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), c.name);
        EXPECT_EQ(index.data(LoginUserListModel::NameRole).toString(), c.name);
        EXPECT_EQ(index.data(LoginUserListModel::SectionRole).toString(), c.section);
        EXPECT_EQ(index.data(LoginUserListModel::SelectedRole).toBool(), c.selected);
        EXPECT_EQ(index.data(LoginUserListModel::LastLoginRole), c.lastLogin);
        EXPECT_EQ(index.data(LoginUserListModel::UserIdRole).toLongLong(), c.row + 1);
        EXPECT_EQ(index.data(LoginUserListModel::UserRecordRole).value<User>(),
                  model.userAt(c.row));
    }
    EXPECT_EQ(model.index(0).data(LoginUserListModel::AvatarPresetRole), QStringLiteral("female"));
    EXPECT_EQ(model.index(0).data(LoginUserListModel::AvatarColorRole), QStringLiteral("pink"));

    // Another selection repaints the two rows it concerns, and only their selection.
    QList<std::pair<int, QList<int>>> changed;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                         EXPECT_EQ(from.row(), to.row());
                         changed.append({from.row(), roles});
                     });
    model.setSelectedId(1);
    model.setSelectedId(1);
    const QList<int> selectedRole{LoginUserListModel::SelectedRole};
    EXPECT_EQ(changed, (QList<std::pair<int, QList<int>>>{{1, selectedRole}, {0, selectedRole}}));
    EXPECT_TRUE(model.index(0).data(LoginUserListModel::SelectedRole).toBool());
}

// Over a real store file: the model follows the active users through the login's provider.
TEST(LoginUserListModelStoreTest, AccountsArriveChangeAndLeaveUnderTheModelTester)
{
    testing::LoginTestStore store;
    LoginUserListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.watch(*store.container);
    ASSERT_TRUE(testing::waitUntil([&] { return model.status() != LoginUserListStatus::loading; }));
    const QStringList before = namesOf(model);

    ModelEvents events(model);
    store.addUser({.username = QStringLiteral("karim"), .role = QStringLiteral("waiter")});
    store.addUser({.username = QStringLiteral("amal"), .role = QStringLiteral("kitchen_chef")});
    const auto shows = [&](const QStringList& names) {
        return testing::waitUntil([&] { return namesOf(model) == names; }, 5000);
    };
    ASSERT_TRUE(shows(before + QStringList{"karim", "amal"}));
    EXPECT_EQ(model.status(), LoginUserListStatus::list);
    EXPECT_FALSE(events.take().contains(QStringLiteral("reset")));

    // A rename is a change of the same row.
    const QPersistentModelIndex karim = model.index(static_cast<int>(before.size()));
    QCoro::waitFor(store.db->execute(
        QStringLiteral("UPDATE users SET display_name = 'Karim K.' WHERE username = 'karim'"), {},
        {QStringLiteral("users")}));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return karim.data(LoginUserListModel::NameRole) == QStringLiteral("Karim K."); },
        5000));
    for (const QString& event : events.take())
        EXPECT_TRUE(event.startsWith(QStringLiteral("change"))) << event.toStdString();

    // The kitchen section, then its only account retires: everyone shows again.
    model.chooseSection(QStringLiteral("kitchen"));
    ASSERT_EQ(namesOf(model), QStringList{"amal"});
    QCoro::waitFor(
        store.db->execute(QStringLiteral("UPDATE users SET active = 0 WHERE username = 'amal'"), {},
                          {QStringLiteral("users")}));
    ASSERT_TRUE(shows(before + QStringList{"Karim K."}));
    EXPECT_EQ(model.currentSection(), QStringLiteral("all"));
    EXPECT_EQ(model.rememberedSection(), QStringLiteral("kitchen"));
    EXPECT_FALSE(events.take().contains(QStringLiteral("reset")));
}

} // namespace
} // namespace varnek
