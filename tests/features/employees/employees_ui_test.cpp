// The employee form and the employees page over a real store file, with a signed-in viewer:
// what each role sees, what the form starts with and saves, and the refusals shown.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "core/database/queries/user_queries.h"
#include "core/database/schema_creation.h"
#include "core/l10n/current_language.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/router/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/ui/toast.h"
#include "features/employees/domain/employee_texts.h"
#include "features/employees/domain/permission_pages.h"
#include "features/employees/providers/employee_providers.h"
#include "features/employees/ui/employee_form.h"
#include "features/employees/ui/employee_form_parts.h"
#include "features/employees/ui/employee_list_model.h"
#include "features/employees/ui/employee_list_view.h"
#include "features/employees/ui/employees_page.h"
#include "features/employees/ui/employees_page_registration.h"
#include "platform/preferences.h"
#include "shared/widgets/gradient_button.h"
#include "shared/widgets/vk_confirm_dialog.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

const QString kAdmin = QStringLiteral("admin");
const QString kSecret = QStringLiteral("s3cret");

QString toastText()
{
    QWidget* view = Toast::current();
    if (!view)
        return {};
    auto* label = view->findChild<QLabel*>(QStringLiteral("vkToastMessage"));
    return label ? label->text() : QString();
}

class EmployeesUiTest : public ::testing::Test
{
protected:
    EmployeesUiTest()
    {
        setCurrentLanguageCode(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
        resetAppPreferencesForTesting();
        makeContainer();
        window.resize(1100, 800);
    }
    void makeContainer(std::vector<ProviderOverride> overrides = {})
    {
        auto database = db;
        auto prefs = std::make_shared<Preferences>();
        overrides.push_back(databaseProvider.overrideWithValue(database));
        overrides.push_back(preferencesObtainerProvider.overrideWithValue(
            [prefs]() -> QCoro::Task<std::shared_ptr<Preferences>> { co_return prefs; }));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }
    ~EmployeesUiTest() override
    {
        Toast::dismiss();
        delete page;
        delete form;
        container.reset();
        QCoro::waitFor(db->close());
        resetAppPreferencesForTesting();
        setCurrentLanguageCode(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // A password account made the way the form makes one.
    qint64 account(const QString& name, const QString& role,
                   const QString& pages = QStringLiteral("all"), bool active = true)
    {
        EmployeeFields fields;
        fields.username = name;
        fields.role = role;
        fields.loginMode = QStringLiteral("password");
        fields.password = kSecret;
        fields.avatarPreset = QStringLiteral("cashier");
        fields.avatarColor = QStringLiteral("blue");
        fields.allowedPages = PermissionPages::parse(pages);
        fields.active = active;
        EmployeeRepository repository(db, EmployeeCloudPush{});
        const EmployeeOpResult result = QCoro::waitFor(
            repository.createEmployee(std::nullopt, fields));
        EXPECT_TRUE(result.ok) << result.error.value_or(QString()).toStdString();
        return QCoro::waitFor(queries.getUserByUsername(name))->id;
    }
    void signInAs(const QString& name)
    {
        auto auth = container->notifier(authProvider);
        QCoro::waitFor(auth->ready());
        ASSERT_TRUE(QCoro::waitFor(auth->login(name, kSecret)));
    }
    User row(qint64 id) { return *QCoro::waitFor(queries.getUserById(id)); }

    EmployeeForm* openForm(std::optional<User> user)
    {
        form = new EmployeeForm(*container, std::move(user), &window);
        form->resize(560, 720);
        window.show();
        form->show();
        return form;
    }
    void showPage()
    {
        page = new EmployeesPage(*container, &window);
        page->resize(window.size());
        window.show();
        page->show();
        ASSERT_TRUE(testing::waitUntil(
            [&] { return container->read(employeesStreamProvider).hasValue(); }));
        // A sign-in stamps the user's last login; the list it wakes rebuilds the cards, and
        // that must land before a test picks a card.
        testing::pumpEvents(300);
    }
    template <class W = QWidget>
    W* child(QWidget* parent, const QString& name)
    {
        return parent->findChild<W*>(name);
    }
    // The row of the account shown as `username` in one of the page's lists.
    static QModelIndex rowIn(EmployeeListTab* tab, const QString& username)
    {
        const EmployeeListModel* model = tab->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row).data(EmployeeListModel::UsernameRole).toString() == username)
                return model->index(row);
        return {};
    }
    QModelIndex card(const QString& username) { return rowIn(page->activeTab(), username); }
    QModelIndex deletedCard(const QString& username) { return rowIn(page->trashTab(), username); }
    static bool has(const QModelIndex& row, EmployeeListModel::Role role)
    {
        return row.data(role).toBool();
    }
    // A left click on the list's viewport at `at`.
    static void clickAt(EmployeeListView* view, QPoint at)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    static void clickButton(EmployeeListView* view, const QModelIndex& row,
                            EmployeeRowAction action)
    {
        clickAt(view, view->buttonRect(row, action).center());
    }
    void closeForm()
    {
        ASSERT_NE(page->formDialog(), nullptr);
        page->formDialog()->close();
        // The dialog deletes itself later; the page opens no second form until then.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(page->formDialog(), nullptr);
    }
    // Answers the confirmation the page opened; false when none is open.
    bool answerConfirm(bool confirmed)
    {
        if (!testing::waitUntil([&] { return VkConfirmDialog::openOver(&window) != nullptr; },
                                3000))
            return false;
        VkConfirmDialog::openOver(&window)->close(confirmed);
        QApplication::processEvents();
        return true;
    }
    void setText(const char* field, const QString& text)
    {
        child<QLineEdit>(form, QString::fromLatin1(field))->setText(text);
    }
    QString errorText(const char* label)
    {
        auto* error = child<QLabel>(form, QString::fromLatin1(label));
        return error->isVisibleTo(form) ? error->text() : QString();
    }
    bool shown(const char* name)
    {
        return child(form, QString::fromLatin1(name))->isVisibleTo(form);
    }

    testing::TempFolders folders;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(QStringLiteral("ui.db"),
                                                                    storeSchemaHooks());
    UserQueries queries{*db};
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    QPointer<EmployeeForm> form;
    QPointer<EmployeesPage> page;
};

TEST_F(EmployeesUiTest, ANewAccountStartsAsACashierAndTakesTheDefaultsOfAChosenRole)
{
    account(QStringLiteral("boss"), kAdmin);
    signInAs(QStringLiteral("boss"));
    openForm(std::nullopt);
    EXPECT_EQ(form->role(), QStringLiteral("cashier"));
    EXPECT_EQ(form->loginMode(), QStringLiteral("pin"));
    EXPECT_EQ(form->selectedPages(),
              (QStringList{QStringLiteral("cash_register"), QStringLiteral("products"),
                           QStringLiteral("customers"), QStringLiteral("coach")}));
    EXPECT_FALSE(shown("loginModeToggle"));
    EXPECT_TRUE(shown("pagesPicker"));

    form->_onRoleChanged(QStringLiteral("waiter"));
    EXPECT_EQ(form->selectedPages(), RoleDefaults::forRole(QStringLiteral("waiter")));
    EXPECT_EQ(form->avatarPreset(), QStringLiteral("staff"));

    form->_onRoleChanged(kAdmin);
    EXPECT_FALSE(shown("pagesPicker"));
    EXPECT_FALSE(shown("costPriceSwitch"));
    EXPECT_TRUE(shown("loginModeToggle"));
    EXPECT_EQ(form->loginMode(), QStringLiteral("password"));
    EXPECT_TRUE(shown("passwordField"));
    EXPECT_FALSE(shown("pinField"));

    setText("usernameField", QStringLiteral("second"));
    setText("passwordField", QStringLiteral("abc"));
    form->_save();
    EXPECT_EQ(errorText("passwordError"), QStringLiteral("Min 4 characters"));
    EXPECT_FALSE(form->isSaving());

    setText("passwordField", QStringLiteral("abcd"));
    QSignalSpy closed(form, &EmployeeForm::closeRequested);
    form->_save();
    ASSERT_TRUE(testing::waitUntil([&] { return closed.count() == 1; }));
    const auto saved = QCoro::waitFor(queries.getUserByUsername(QStringLiteral("second")));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->allowedPages, QStringLiteral("all"));
    EXPECT_EQ(saved->role, kAdmin);
    EXPECT_EQ(saved->loginMode, QStringLiteral("password"));
}

TEST_F(EmployeesUiTest, EditingKeepsPagesOnARoleChangeAndExpandsAll)
{
    account(QStringLiteral("boss"), kAdmin);
    const qint64 id = account(QStringLiteral("karim"), QStringLiteral("cashier"),
                              QStringLiteral("ALL"));
    signInAs(QStringLiteral("boss"));
    openForm(row(id));

    QStringList expected = RoleDefaults::forRole(QStringLiteral("manager"));
    for (const QString& key : PermissionPages::fullAccessKeys())
        if (!expected.contains(key))
            expected.append(key);
    EXPECT_EQ(form->selectedPages(), expected);
    EXPECT_EQ(child<QLineEdit>(form, QStringLiteral("usernameField"))->text(),
              QStringLiteral("karim"));

    form->_onRoleChanged(QStringLiteral("waiter"));
    EXPECT_EQ(form->selectedPages(), expected);
    EXPECT_EQ(form->loginMode(), QStringLiteral("password"));

    QSignalSpy closed(form, &EmployeeForm::closeRequested);
    form->_save();
    ASSERT_TRUE(testing::waitUntil([&] { return closed.count() == 1; }));
    const User saved = row(id);
    EXPECT_EQ(saved.allowedPages, expected.join(QLatin1Char(','))); // an explicit list now
    EXPECT_EQ(saved.role, QStringLiteral("waiter"));
}

TEST_F(EmployeesUiTest, FieldChecksStopTheSave)
{
    account(QStringLiteral("boss"), kAdmin);
    const qint64 id = account(QStringLiteral("karim"), QStringLiteral("cashier"),
                              QStringLiteral("pos"));
    signInAs(QStringLiteral("boss"));
    User stored = row(id);
    stored.loginMode = QStringLiteral("pin");
    openForm(stored);

    form->_save(); // an empty PIN keeps the stored one
    EXPECT_TRUE(errorText("pinError").isEmpty());
    ASSERT_TRUE(testing::waitUntil([&] { return !form->isSaving(); }));

    struct Case
    {
        const char* field;
        QString text;
        const char* errorLabel;
        QString message;
    };
    const std::vector<Case> cases = {
        {"pinField", QStringLiteral("123"), "pinError", QStringLiteral("PIN must be 4 digits")},
        {"emailField", QStringLiteral("karim@shop"), "emailError",
         QStringLiteral("صيغة بريد غير صحيحة")},
        {"usernameField", QStringLiteral("   "), "usernameError", QStringLiteral("Required")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        QSignalSpy closed(form, &EmployeeForm::closeRequested);
        const QString before = child<QLineEdit>(form, QString::fromLatin1(c.field))->text();
        setText(c.field, c.text);
        form->_save();
        EXPECT_EQ(errorText(c.errorLabel), c.message);
        EXPECT_FALSE(form->isSaving());
        EXPECT_EQ(closed.count(), 0);
        setText(c.field, before);
    }
    // Only digits go into the PIN field.
    auto* pin = child<QLineEdit>(form, QStringLiteral("pinField"));
    pin->clear();
    QTest::keyClicks(pin, QStringLiteral("1a2b345"));
    EXPECT_EQ(pin->text(), QStringLiteral("1234"));
}

TEST_F(EmployeesUiTest, RefusalsAreShownAndTheFormStaysOpen)
{
    account(QStringLiteral("boss"), kAdmin);
    account(QStringLiteral("chef"), QStringLiteral("manager"));
    const qint64 owner = QCoro::waitFor(queries.getUserByUsername(QStringLiteral("boss")))->id;
    signInAs(QStringLiteral("chef"));

    openForm(row(owner));
    QSignalSpy closed(form, &EmployeeForm::closeRequested);
    form->_save();
    ASSERT_TRUE(testing::waitUntil([&] { return !toastText().isEmpty(); }));
    EXPECT_EQ(toastText(), QStringLiteral("Only an admin can manage admin accounts."));
    EXPECT_FALSE(form->isSaving());
    EXPECT_EQ(closed.count(), 0);
    delete form;
    Toast::dismiss();

    User missing = row(owner);
    missing.id = 999;
    missing.role = QStringLiteral("cashier");
    openForm(missing);
    form->_save();
    ASSERT_TRUE(testing::waitUntil([&] { return !toastText().isEmpty(); }));
    EXPECT_EQ(toastText(), QStringLiteral("user_not_found"));

    EXPECT_EQ(EmployeeForm::_errorMessage(std::nullopt), QStringLiteral("Unknown error"));
    EXPECT_EQ(EmployeeForm::_errorMessage(QStringLiteral("last_admin")),
              QStringLiteral("Can't delete or deactivate the last admin"));
}

TEST_F(EmployeesUiTest, WhatAManagerAndAnAdminSeeOnThePage)
{
    account(QStringLiteral("boss"), kAdmin);
    account(QStringLiteral("Chef"), QStringLiteral("manager"), QStringLiteral("pos"));
    account(QStringLiteral("karim"), QStringLiteral("cashier"), QStringLiteral("pos,coach"), false);
    signInAs(QStringLiteral("Chef"));
    showPage();

    EXPECT_FALSE(page->menuButton()->isVisibleTo(page));
    const QModelIndex bossCard = card(QStringLiteral("boss"));
    ASSERT_TRUE(bossCard.isValid());
    EXPECT_FALSE(has(bossCard, EmployeeListModel::CanEditRole));
    EXPECT_FALSE(has(bossCard, EmployeeListModel::CanRetireRole));
    EXPECT_EQ(bossCard.data(EmployeeListModel::AccessSummaryRole).toString(),
              QStringLiteral("Full access"));

    const QModelIndex own = card(QStringLiteral("Chef"));
    EXPECT_TRUE(has(own, EmployeeListModel::OwnRole));
    EXPECT_FALSE(has(own, EmployeeListModel::CanRetireRole));
    EXPECT_EQ(own.data(EmployeeListModel::AccessSummaryRole).toString(), QStringLiteral("1 page"));

    const QModelIndex karim = card(QStringLiteral("karim"));
    EXPECT_FALSE(has(karim, EmployeeListModel::ActiveRole));
    EXPECT_FALSE(has(karim, EmployeeListModel::OwnRole));
    EXPECT_TRUE(has(karim, EmployeeListModel::CanRetireRole));

    // The admin's card still opens the form.
    EmployeeListView* list = page->activeTab()->view();
    clickAt(list, list->visualRect(bossCard).topLeft() + QPoint(216, 15));
    ASSERT_NE(page->formDialog(), nullptr);
    page->formDialog()->close();
    QApplication::processEvents();

    // The add button goes with the first tab.
    EXPECT_TRUE(page->addButton()->isVisibleTo(page));
    page->tabs()->setCurrentIndex(1);
    EXPECT_FALSE(page->addButton()->isVisibleTo(page));
    EXPECT_EQ(page->trashTab()->messageLabel()->text(), QStringLiteral("لا يوجد موظفون محذوفون"));
    page->tabs()->setCurrentIndex(0);
    EXPECT_TRUE(page->addButton()->isVisibleTo(page));
}

TEST_F(EmployeesUiTest, AnAdminSeesTheMenuAndOwnCardIgnoringCase)
{
    account(QStringLiteral("Boss"), kAdmin);
    signInAs(QStringLiteral("Boss"));
    // The session keeps the name as typed at login.
    showPage();
    EXPECT_TRUE(page->menuButton()->isVisibleTo(page));
    EXPECT_TRUE(has(card(QStringLiteral("Boss")), EmployeeListModel::OwnRole));
}

TEST_F(EmployeesUiTest, RetireRestoreAndTheirRefusals)
{
    account(QStringLiteral("boss"), kAdmin);
    const qint64 dormant = account(QStringLiteral("old_admin"), kAdmin, QStringLiteral("all"),
                                   false);
    const qint64 karim = account(QStringLiteral("karim"), QStringLiteral("cashier"),
                                 QStringLiteral("pos"));
    signInAs(QStringLiteral("boss"));
    showPage();

    // Retiring the inactive admin while only one admin is active is refused.
    auto retireDormant = page->_confirmDelete(row(dormant));
    ASSERT_TRUE(testing::waitUntil([&] { return VkConfirmDialog::openOver(&window) != nullptr; }));
    VkConfirmDialog::openOver(&window)->close(true);
    testing::rethrowFailure(std::move(retireDormant));
    EXPECT_EQ(toastText(), QStringLiteral("Can't delete or deactivate the last admin"));

    // Self-deletion stops before any dialog.
    Toast::dismiss();
    testing::rethrowFailure(page->_confirmDelete(
        row(QCoro::waitFor(queries.getUserByUsername(QStringLiteral("boss")))->id)));
    EXPECT_EQ(VkConfirmDialog::openOver(&window), nullptr);
    EXPECT_EQ(toastText(), QStringLiteral("You cannot delete your own account while logged in"));

    auto retire = page->_confirmDelete(row(karim));
    ASSERT_TRUE(testing::waitUntil([&] { return VkConfirmDialog::openOver(&window) != nullptr; }));
    VkConfirmDialog::openOver(&window)->close(true);
    testing::rethrowFailure(std::move(retire));
    // The two tabs follow their own watches of the store, so either may hear of it first.
    EXPECT_TRUE(testing::waitUntil([&] {
        return deletedCard(QStringLiteral("karim")).isValid()
               && !card(QStringLiteral("karim")).isValid();
    }));

    // A new karim takes the name; the old one cannot come back under it.
    account(QStringLiteral("Karim"), QStringLiteral("cashier"), QStringLiteral("pos"));
    Toast::dismiss();
    testing::rethrowFailure(page->_restoreEmployee(row(karim)));
    EXPECT_EQ(toastText(), QStringLiteral("A user with this username already exists"));
}

TEST_F(EmployeesUiTest, EveryRowActionWorksByMouseKeysAndMenuInBothDirections)
{
    account(QStringLiteral("boss"), kAdmin);
    const qint64 karim = account(QStringLiteral("karim"), QStringLiteral("cashier"),
                                 QStringLiteral("pos"));
    const qint64 sara = account(QStringLiteral("sara"), QStringLiteral("waiter"));
    EmployeeRepository repository(db, EmployeeCloudPush{});
    ASSERT_TRUE(QCoro::waitFor(repository.deleteEmployee(sara, kAdmin)).ok);
    signInAs(QStringLiteral("boss"));

    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction);
        delete page;
        QApplication::setLayoutDirection(direction);
        showPage();
        EmployeeListView* list = page->activeTab()->view();
        const QModelIndex karimRow = card(QStringLiteral("karim"));
        const QModelIndex bossRow = card(QStringLiteral("boss"));
        ASSERT_TRUE(karimRow.isValid());
        // The delete button is at the trailing edge.
        const QRect edit = list->buttonRect(karimRow, EmployeeRowAction::edit);
        const QRect remove = list->buttonRect(karimRow, EmployeeRowAction::retire);
        EXPECT_EQ(remove.left() > edit.left(), direction == Qt::LeftToRight);

        // By mouse: the painted buttons.
        clickButton(list, karimRow, EmployeeRowAction::edit);
        closeForm();
        clickButton(list, karimRow, EmployeeRowAction::retire);
        ASSERT_TRUE(answerConfirm(false));
        // The viewer's own delete button is off: the click lands on the card, which opens.
        clickButton(list, bossRow, EmployeeRowAction::retire);
        EXPECT_EQ(VkConfirmDialog::openOver(&window), nullptr);
        closeForm();

        // By keys on the current row.
        list->setFocus();
        list->setCurrentIndex(karimRow);
        QTest::keyClick(list, Qt::Key_Return);
        closeForm();
        QTest::keyClick(list, Qt::Key_Delete);
        ASSERT_TRUE(answerConfirm(false));
        list->setCurrentIndex(bossRow);
        QTest::keyClick(list, Qt::Key_Delete);
        QApplication::processEvents();
        EXPECT_EQ(VkConfirmDialog::openOver(&window), nullptr);

        // From the row's menu, which disables what the card disables.
        std::unique_ptr<QMenu> menu(list->rowMenu(bossRow, page));
        EXPECT_TRUE(child<QAction>(menu.get(), QStringLiteral("editAction"))->isEnabled());
        EXPECT_FALSE(child<QAction>(menu.get(), QStringLiteral("deleteAction"))->isEnabled());
        menu.reset(list->rowMenu(karimRow, page));
        child<QAction>(menu.get(), QStringLiteral("deleteAction"))->trigger();
        ASSERT_TRUE(answerConfirm(false));
        child<QAction>(menu.get(), QStringLiteral("editAction"))->trigger();
        closeForm();

        // The trash: purge by button, key and menu (each cancelled), restore by menu.
        page->tabs()->setCurrentIndex(1);
        EmployeeListView* trash = page->trashTab()->view();
        const QModelIndex saraRow = deletedCard(QStringLiteral("sara"));
        ASSERT_TRUE(saraRow.isValid());
        clickButton(trash, saraRow, EmployeeRowAction::purge);
        ASSERT_TRUE(answerConfirm(false));
        trash->setFocus();
        trash->setCurrentIndex(saraRow);
        QTest::keyClick(trash, Qt::Key_Delete);
        ASSERT_TRUE(answerConfirm(false));
        menu.reset(trash->rowMenu(saraRow, page));
        child<QAction>(menu.get(), QStringLiteral("purgeAction"))->trigger();
        ASSERT_TRUE(answerConfirm(false));
        // A click on a retired card away from its buttons does nothing.
        clickAt(trash, trash->visualRect(saraRow).center());
        QApplication::processEvents();
        EXPECT_EQ(page->formDialog(), nullptr);
        EXPECT_EQ(VkConfirmDialog::openOver(&window), nullptr);

        if (direction == Qt::LeftToRight) {
            child<QAction>(menu.get(), QStringLiteral("restoreAction"))->trigger();
        } else {
            clickButton(trash, saraRow, EmployeeRowAction::restore);
        }
        // Each list follows its own watch: wait for both.
        ASSERT_TRUE(testing::waitUntil([&] {
            return card(QStringLiteral("sara")).isValid()
                   && !deletedCard(QStringLiteral("sara")).isValid();
        }));
        EXPECT_EQ(page->trashTab()->messageLabel()->text(),
                  QStringLiteral("لا يوجد موظفون محذوفون"));
        ASSERT_TRUE(QCoro::waitFor(repository.deleteEmployee(sara, kAdmin)).ok);
        ASSERT_TRUE(
            testing::waitUntil([&] { return deletedCard(QStringLiteral("sara")).isValid(); }));
    }
    // Nothing was retired or deleted by the cancelled confirmations.
    EXPECT_TRUE(row(karim).active);
}

TEST_F(EmployeesUiTest, ClearingAllWaitsForThePasswordCheck)
{
    account(QStringLiteral("boss"), kAdmin);
    for (const bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed);
        bool cleared = false;
        delete page;
        container.reset();
        ClearOpResult done;
        done.success = true;
        makeContainer({clearEmployeesActionProvider.overrideWithValue(
                           [&cleared, done]() -> QCoro::Task<ClearOpResult> {
                               cleared = true;
                               co_return done;
                           }),
                       passwordConfirmPromptProvider.overrideWithValue(
                           [confirmed](QWidget*, QString, QString, QString) -> QCoro::Task<bool> {
                               co_return confirmed;
                           })});
        showPage();
        auto flow = page->_clearAllEmployees();
        ASSERT_TRUE(
            testing::waitUntil([&] { return VkConfirmDialog::openOver(&window) != nullptr; }));
        VkConfirmDialog::openOver(&window)->close(true);
        testing::rethrowFailure(std::move(flow));
        // Only a confirmed password lets the clearing run.
        EXPECT_EQ(cleared, confirmed);
    }
}

TEST_F(EmployeesUiTest, TheRegistryBuildsThePageUnderItsScreenName)
{
    registerEmployeesPage(*container);
    const auto registry = container->read(pageRegistryProvider);
    ASSERT_TRUE(registry->contains(QStringLiteral("EmployeesPage")));
    std::unique_ptr<QWidget> built(
        registry->factoryFor(QStringLiteral("EmployeesPage"))(RouteMatch{}));
    EXPECT_NE(qobject_cast<EmployeesPage*>(built.get()), nullptr);
}

TEST(EmployeeTextsTest, AccessSummaryAndErrors)
{
    QStringList fifteenOthers;
    for (int i = 0; i < 15; ++i)
        fifteenOthers.append(QStringLiteral("k%1").arg(i));
    struct Case
    {
        QString pages;
        const char* lang;
        QString text;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("all"), "en", QStringLiteral("Full access")},
        {PermissionPages::fullAccessKeys().join(QLatin1Char(',')), "fr",
         QStringLiteral("Accès complet")},
        {fifteenOthers.join(QLatin1Char(',')), "en", QStringLiteral("15 pages")},
        {QStringLiteral("pos"), "en", QStringLiteral("1 page")},
        {QString(), "fr", QStringLiteral("0 page")},
        {QString(), "en", QStringLiteral("0 pages")},
        {QStringLiteral("pos,coach"), "ar", QStringLiteral("2 صفحات")},
        {QStringLiteral("pos"), "ar", QStringLiteral("1 صفحة")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EmployeeTexts::accessSummary(c.pages, QString::fromLatin1(c.lang)), c.text)
            << c.pages.toStdString();

    EXPECT_EQ(EmployeeTexts::pageError(QStringLiteral("user_not_found"), QStringLiteral("fr")),
              QStringLiteral("User not found"));
    EXPECT_EQ(EmployeeTexts::pageError(QStringLiteral("pin_invalid"), QStringLiteral("fr")),
              QStringLiteral("Erreur inconnue"));
    EXPECT_EQ(EmployeeTexts::formError(QStringLiteral("pin_invalid"), QStringLiteral("ar")),
              QStringLiteral("PIN must be exactly 4 digits"));
    EXPECT_EQ(EmployeeTexts::roleLabel(QStringLiteral("kitchen_chef"), QStringLiteral("fr")),
              QStringLiteral("Chef cuisinier"));
    EXPECT_EQ(EmployeeTexts::roleLabel(QStringLiteral("owner"), QStringLiteral("fr")),
              QStringLiteral("owner"));
}

// Pictures for a person to look at: only when VARNEK_SHOTS_DIR names a folder.
TEST_F(EmployeesUiTest, ShotsInArabicAndFrenchLightAndDark)
{
    const QString dir = qEnvironmentVariable("VARNEK_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VARNEK_SHOTS_DIR is not set";
    QDir().mkpath(dir);
    account(QStringLiteral("boss"), kAdmin);
    account(QStringLiteral("karim_benali_caisse_principale"), QStringLiteral("cashier"),
            QStringLiteral("pos,coach"));
    const qint64 sara = account(QStringLiteral("sara"), QStringLiteral("waiter"),
                                QStringLiteral("waiter_app,cost_price"), false);
    const qint64 old = account(QStringLiteral("youssef"), QStringLiteral("storekeeper"),
                               QStringLiteral("inventory"));
    signInAs(QStringLiteral("boss"));
    EmployeeRepository repository(db, EmployeeCloudPush{});
    ASSERT_TRUE(QCoro::waitFor(repository.deleteEmployee(old, kAdmin)).ok);
    for (const char* language : {"fr", "ar"}) {
        for (bool dark : {false, true}) {
            const QString code = QString::fromLatin1(language);
            setCurrentLanguageCode(code);
            AppTheme::applyTheme(*qApp,
                                 dark ? AppTheme::darkTheme(code, QColor::fromRgba(0xFF1E45E0))
                                      : AppTheme::lightTheme(code, QColor::fromRgba(0xFF1E45E0)));
            QApplication::setLayoutDirection(code == QLatin1String("ar") ? Qt::RightToLeft
                                                                         : Qt::LeftToRight);
            const QString tone = QString::fromLatin1(dark ? "dark" : "light");
            showPage();
            page->resize(900, 640);
            QApplication::processEvents();
            page->grab().save(QStringLiteral("%1/page_%2_%3.png").arg(dir, code, tone));
            page->tabs()->setCurrentIndex(1);
            QTest::qWait(50);
            page->grab().save(QStringLiteral("%1/trash_%2_%3.png").arg(dir, code, tone));
            delete page;

            openForm(row(sara));
            form->resize(560, 2100);
            QApplication::processEvents();
            form->grab().save(QStringLiteral("%1/form_edit_%2_%3.png").arg(dir, code, tone));
            delete form;
            openForm(std::nullopt);
            form->_onRoleChanged(kAdmin);
            form->_save();
            form->resize(560, 720);
            QApplication::processEvents();
            form->grab().save(QStringLiteral("%1/form_new_admin_%2_%3.png").arg(dir, code, tone));
            delete form;
        }
    }
}

} // namespace
} // namespace varnek
