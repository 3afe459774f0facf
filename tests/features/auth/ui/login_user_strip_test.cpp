// The account strip of the login page: sections and chips, centring and scrolling, choosing
// an account by mouse and by keys, the last-login wording, and the error view that repairs
// once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimeZone>

#include "core/l10n/current_language.h"
#include "core/theme/app_theme.h"
#include "features/auth/login_test_store.h"
#include "features/auth/ui/login_user_delegate.h"
#include "features/auth/ui/login_user_list_model.h"
#include "features/auth/ui/login_user_list_view.h"
#include "features/auth/ui/login_user_strip.h"
#include "support/wait.h"

namespace varnek {
namespace {

using login::AvatarStrip;

User user(qint64 id, const QString& role, std::optional<qint64> lastLogin = std::nullopt)
{
    User u;
    u.id = id;
    u.username = QStringLiteral("user%1").arg(id);
    u.role = role;
    u.active = true;
    u.lastLoginAt = lastLogin;
    return u;
}

TEST(LoginUserStripText, LastLoginWording)
{
    const qint64 now =
        QDateTime(QDate(2026, 3, 9), QTime(10, 0), QTimeZone::systemTimeZone()).toSecsSinceEpoch();
    struct Case
    {
        qint64 ago;
        const char* en;
        const char* fr;
        const char* ar;
    };
    const Case cases[] = {
        {-30, "just now", "à l'instant", "الآن"},
        {59, "just now", "à l'instant", "الآن"},
        {59 * 60, "59m ago", "il y a 59m", "قبل 59 د"},
        {60 * 60, "1h ago", "il y a 1h", "قبل 1 س"},
        {23 * 3600 + 59 * 60, "23h ago", "il y a 23h", "قبل 23 س"},
        {24 * 3600, "yesterday", "hier", "أمس"},
        {47 * 3600, "yesterday", "hier", "أمس"},
        {48 * 3600, "2d ago", "il y a 2j", "قبل 2 أيام"},
        {7 * 86400, "02/03", "02/03", "02/03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ago);
        EXPECT_EQ(login::formatLastLogin(now - c.ago, now, QStringLiteral("en")),
                  QString::fromUtf8(c.en));
        EXPECT_EQ(login::formatLastLogin(now - c.ago, now, QStringLiteral("fr")),
                  QString::fromUtf8(c.fr));
        EXPECT_EQ(login::formatLastLogin(now - c.ago, now, QStringLiteral("ar")),
                  QString::fromUtf8(c.ar));
    }
    EXPECT_FALSE(login::formatLastLogin(std::nullopt, now, QStringLiteral("en")).has_value());
}

TEST(LoginUserStripText, SectionsAndStorageErrors)
{
    const std::pair<const char*, const char*> roles[] = {
        {"admin", "admin"},
        {"manager", "admin"},
        {"kitchen_chef", "kitchen"},
        {"kitchen_staff", "kitchen"},
        {"kitchen", "kitchen"},
        {"waiter", "waiter"},
        {"waiter_supervisor", "waiter"},
        {"cashier", "other"},
        {"storekeeper", "other"},
        {"", "other"},
    };
    for (const auto& [role, section] : roles)
        EXPECT_EQ(login::sectionOf(QString::fromLatin1(role)), QString::fromLatin1(section))
            << role;

    EXPECT_TRUE(login::isStorageFullError(QStringLiteral("SQLITE error 4874 while resizing")));
    EXPECT_TRUE(login::isStorageFullError(QStringLiteral("Disk I/O error")));
    EXPECT_TRUE(login::isStorageFullError(QStringLiteral("No space left on device")));
    EXPECT_TRUE(login::isStorageFullError(QStringLiteral("database or disk is full")));
    EXPECT_FALSE(login::isStorageFullError(QStringLiteral("no such column: last_login_at")));
}

class LoginUserStripTest : public ::testing::Test
{
protected:
    LoginUserStripTest() { setCurrentLanguageCode(QStringLiteral("en")); }

    AvatarStrip* strip(bool compact = false, std::optional<qint64> selected = std::nullopt,
                       int width = 900)
    {
        auto* s = store.own(new AvatarStrip(
            *store.container, selected, [this](const User& u) { tapped.push_back(u.id); },
            compact));
        s->resize(width, 260);
        s->show();
        testing::pumpEvents(10);
        return s;
    }
    void setUsers(std::vector<User> users)
    {
        // The strip reads the live list; tests put rows in the store directly.
        for (const User& u : users) {
            testing::TestUser t;
            t.username = u.username;
            t.role = u.role;
            store.addUser(t);
        }
    }

    // A click in the middle of the account of `row`.
    static void click(AvatarStrip* s, int row)
    {
        const QRect item = s->row()->itemRect(s->model()->index(row));
        QTest::mouseClick(s->row()->viewport(), Qt::LeftButton, {}, item.center());
    }

    testing::LoginTestStore store;
    std::vector<qint64> tapped;
};

TEST_F(LoginUserStripTest, ChipsFollowTheSectionsOnOffer)
{
    setUsers({user(1, QStringLiteral("admin"))});
    AvatarStrip* s = strip();
    ASSERT_TRUE(testing::waitUntil([&] { return s->viewKind() == QLatin1String("list"); }));
    EXPECT_EQ(s->offeredSections(), (QStringList{QStringLiteral("all"), QStringLiteral("admin")}));
    EXPECT_TRUE(s->chipsShown());
    ASSERT_EQ(s->model()->rowCount(), 1);
    // One avatar is centred: equal padding on both sides.
    EXPECT_EQ(s->rowPadding(), (900 - 136) / 2);

    // With a user selected in the compact layout the chips go, and come back after.
    s->setCompact(true);
    s->setSelectedId(s->model()->userAt(0).id);
    EXPECT_FALSE(s->chipsShown());
    s->setSelectedId(std::nullopt);
    EXPECT_TRUE(s->chipsShown());

    // Tapping an entry hands the row to the page, also when it is already selected.
    s->setSelectedId(s->model()->userAt(0).id);
    click(s, 0);
    EXPECT_EQ(tapped.size(), 1u);
}

TEST_F(LoginUserStripTest, SingleCashierHasNoChips)
{
    setUsers({user(1, QStringLiteral("cashier"))});
    AvatarStrip* s = strip();
    ASSERT_TRUE(testing::waitUntil([&] { return s->viewKind() == QLatin1String("list"); }));
    EXPECT_EQ(s->offeredSections(), QStringList{QStringLiteral("all")});
    EXPECT_FALSE(s->chipsShown());
}

TEST_F(LoginUserStripTest, ChosenSectionFallsBackToAllAndReturnsWithItsUsers)
{
    setUsers({user(1, QStringLiteral("cashier")), user(2, QStringLiteral("kitchen_chef"))});
    AvatarStrip* s = strip();
    ASSERT_TRUE(testing::waitUntil([&] { return s->model()->rowCount() == 2; }));
    s->chooseSection(QStringLiteral("kitchen"));
    ASSERT_EQ(s->model()->rowCount(), 1);
    EXPECT_EQ(s->model()->userAt(0).role, QStringLiteral("kitchen_chef"));

    // The last kitchen user retires: "All" shows, the choice is kept.
    QCoro::waitFor(
        store.db->execute(QStringLiteral("UPDATE users SET active = 0 WHERE role = 'kitchen_chef'"),
                          {}, {QStringLiteral("users")}));
    ASSERT_TRUE(testing::waitUntil([&] { return s->currentSection() == QLatin1String("all"); }));
    EXPECT_EQ(s->rememberedSection(), QStringLiteral("kitchen"));
    setUsers({user(3, QStringLiteral("kitchen_staff"))});
    ASSERT_TRUE(
        testing::waitUntil([&] { return s->currentSection() == QLatin1String("kitchen"); }));
    EXPECT_EQ(s->model()->rowCount(), 1);
}

TEST_F(LoginUserStripTest, ManyUsersScrollWithAMarginOfEight)
{
    std::vector<User> users;
    for (int i = 1; i <= 9; ++i)
        users.push_back(user(i, QStringLiteral("cashier")));
    setUsers(users);
    AvatarStrip* s = strip(false, std::nullopt, 1000);
    ASSERT_TRUE(testing::waitUntil([&] { return s->model()->rowCount() == 9; }));
    testing::pumpEvents(10);
    EXPECT_EQ(s->rowPadding(), 8);
    login::LoginUserListView* row = s->row();
    // The row scrolls by what overflows; its first and last accounts keep 8 from the edges.
    EXPECT_EQ(row->horizontalScrollBar()->maximum() + row->viewport()->width(),
              9 * 136 + 8 * 16 + 16);
    EXPECT_EQ(row->itemRect(s->model()->index(0)).left(), 8);
    row->horizontalScrollBar()->setValue(row->horizontalScrollBar()->maximum());
    EXPECT_EQ(row->itemRect(s->model()->index(8)).right() + 1, row->viewport()->width() - 8);
    // Neighbours are 16 apart.
    EXPECT_EQ(row->itemRect(s->model()->index(8)).left()
                  - row->itemRect(s->model()->index(7)).right() - 1,
              16);
    s->resize(1400, 260);
    testing::pumpEvents(10);
    EXPECT_EQ(s->rowPadding(), (1400 - 1352) / 2);
    EXPECT_EQ(row->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(row->itemRect(s->model()->index(0)).left(), (1400 - 1352) / 2);
}

TEST_F(LoginUserStripTest, AccountsAreChosenByMouseAndByKeysAlongTheRow)
{
    setUsers({user(1, QStringLiteral("cashier")), user(2, QStringLiteral("cashier")),
              user(3, QStringLiteral("cashier"))});
    AvatarStrip* s = strip();
    ASSERT_TRUE(testing::waitUntil([&] { return s->model()->rowCount() == 3; }));
    testing::pumpEvents(10);
    const auto idAt = [s](int row) { return s->model()->userAt(row).id; };
    login::LoginUserListView* row = s->row();
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));

    // A click on an account chooses it; one in the padding or a gap chooses nothing. A click
    // leaves the keys where they were (with the page).
    row->clearFocus();
    click(s, 1);
    EXPECT_EQ(tapped, std::vector<qint64>{idAt(1)});
    const QRect first = row->itemRect(s->model()->index(0));
    QTest::mouseClick(row->viewport(), Qt::LeftButton, {}, first.topLeft() - QPoint(4, 0));
    QTest::mouseClick(row->viewport(), Qt::LeftButton, {}, first.topRight() + QPoint(4, 0));
    EXPECT_EQ(tapped.size(), 1u);
    EXPECT_FALSE(row->hasFocus());

    // By keys, from the account clicked last: arrows, Home and End move along, Enter
    // chooses; the keys the row does not use go on to the page.
    tapped.clear();
    row->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(row->hasFocus());
    struct Step
    {
        Qt::Key key;
        std::vector<qint64> tapped;
        bool accepted;
    };
    const std::vector<Step> steps = {
        {Qt::Key_Return, {idAt(1)}, true},
        {Qt::Key_Home, {idAt(1)}, true},
        {Qt::Key_Enter, {idAt(1), idAt(0)}, true},
        {Qt::Key_End, {idAt(1), idAt(0)}, true},
        {Qt::Key_Return, {idAt(1), idAt(0), idAt(2)}, true},
        {Qt::Key_Left, {idAt(1), idAt(0), idAt(2)}, true},
        {Qt::Key_Return, {idAt(1), idAt(0), idAt(2), idAt(1)}, true},
        {Qt::Key_5, {idAt(1), idAt(0), idAt(2), idAt(1)}, false},
        {Qt::Key_Escape, {idAt(1), idAt(0), idAt(2), idAt(1)}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier,
                        step.key == Qt::Key_5 ? QStringLiteral("5") : QString());
        QCoreApplication::sendEvent(row, &press);
        EXPECT_EQ(tapped, step.tapped);
        EXPECT_EQ(press.isAccepted(), step.accepted);
    }
}

TEST_F(LoginUserStripTest, RightToLeftStartsTheRowOnTheRight)
{
    setUsers({user(1, QStringLiteral("cashier")), user(2, QStringLiteral("cashier"))});
    AvatarStrip* s = strip();
    s->setLayoutDirection(Qt::RightToLeft);
    ASSERT_TRUE(testing::waitUntil([&] { return s->model()->rowCount() == 2; }));
    testing::pumpEvents(10);
    const QRect first = s->row()->itemRect(s->model()->index(0));
    const QRect second = s->row()->itemRect(s->model()->index(1));
    EXPECT_EQ(first.right() + 1, 900 - (900 - 2 * 136 - 16) / 2);
    EXPECT_EQ(first.left() - second.right() - 1, 16);
    click(s, 0);
    EXPECT_EQ(tapped, std::vector<qint64>{s->model()->userAt(0).id});
}

TEST_F(LoginUserStripTest, CompactHidesTheLastLoginLine)
{
    testing::TestUser cashier;
    cashier.username = QStringLiteral("amina");
    cashier.lastLoginAt = QDateTime::currentSecsSinceEpoch() - 120;
    store.addUser(cashier);
    AvatarStrip* s = strip();
    ASSERT_TRUE(testing::waitUntil([&] { return s->model()->rowCount() == 1; }));
    const auto lastLogin = [s] {
        return s->model()->index(0).data(login::LoginUserListModel::LastLoginRole);
    };
    EXPECT_EQ(lastLogin(), QStringLiteral("2m ago"));
    s->setCompact(true);
    EXPECT_FALSE(lastLogin().isValid());
    EXPECT_EQ(s->row()->height(), login::stripSizes(true).height);
}

// Painted into a picture taller than the cell, an account leaves nothing below its cell: the
// view would cut it off there. Checked with each language's fonts, whose line heights differ.
TEST(LoginUserStripPaint, NameAndLastLoginStayInsideTheCellInEveryLanguage)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    struct Case
    {
        const char* code;
        const char* lastLogin;
    };
    const Case cases[] = {{"en", "yesterday"}, {"fr", "il y a 23h"}, {"ar", "قبل 23 س"}};
    for (const Case& c : cases) {
        for (const bool compact : {false, true}) {
            const QString code = QString::fromLatin1(c.code);
            SCOPED_TRACE((code + (compact ? QStringLiteral(" compact") : QString())).toStdString());
            AppTheme::applyTheme(*app, AppTheme::lightTheme(code, QColor::fromRgba(0xFF1E45E0)));
            QStandardItemModel model(1, 1);
            const QModelIndex index = model.index(0, 0);
            model.setData(index, QStringLiteral("Amina B."), login::LoginUserListModel::NameRole);
            model.setData(index, true, login::LoginUserListModel::SelectedRole);
            if (!compact)
                model.setData(index, QString::fromUtf8(c.lastLogin),
                              login::LoginUserListModel::LastLoginRole);
            login::LoginUserDelegate delegate;
            delegate.setCompact(compact);
            const login::StripSizes sizes = login::stripSizes(compact);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, sizes.itemWidth, sizes.height);
            option.font = QApplication::font();
            option.direction = code == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight;
            QImage picture(sizes.itemWidth, sizes.height + 60, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            {
                QPainter painter(&picture);
                delegate.paint(&painter, option, index);
            }
            int lowestInk = -1;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (qAlpha(picture.pixel(x, y)) > 24)
                        lowestInk = y;
            EXPECT_GT(lowestInk, sizes.avatar) << "the text is drawn";
            EXPECT_LT(lowestInk, sizes.height);
        }
    }
    AppTheme::applyTheme(*app,
                         AppTheme::lightTheme(QStringLiteral("en"), QColor::fromRgba(0xFF1E45E0)));
}

class LoginUserStripErrorTest : public ::testing::Test
{
protected:
    LoginUserStripErrorTest() { setCurrentLanguageCode(QStringLiteral("en")); }
    testing::LoginTestStore store{{activeUsersProvider.overrideWithValue(
        AsyncValue<std::vector<User>>::failure(QStringLiteral("disk I/O error")))}};
};

TEST_F(LoginUserStripErrorTest, ErrorViewRepairsOnceAndRetryRepairsAgain)
{
    auto* s = store.own(new AvatarStrip(*store.container, std::nullopt, {}, false));
    s->resize(800, 240);
    s->show();
    ASSERT_EQ(s->viewKind(), QStringLiteral("error"));
    EXPECT_EQ(s->errorMessage(),
              QStringLiteral("Device storage is full. Please free up some disk space."));
    ASSERT_TRUE(testing::waitUntil([&] { return s->repairsStarted() == 1; }));
    // The reload fails again; the view repaints but does not repair again.
    testing::pumpEvents(300);
    s->repaint();
    testing::pumpEvents(50);
    EXPECT_EQ(s->repairsStarted(), 1);
    EXPECT_EQ(s->viewKind(), QStringLiteral("error"));
    s->retry();
    EXPECT_TRUE(testing::waitUntil([&] { return s->repairsStarted() == 2; }));
}

} // namespace
} // namespace varnek
