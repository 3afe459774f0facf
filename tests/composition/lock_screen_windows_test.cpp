// The lock screen over the features' own dialogs: the employee form an administrator left
// open, and the lock settings' time picker, held while locked and given back or cancelled.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include "core/auth/auto_lock_service.h"
#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/l10n/current_language.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/security/password_hasher.h"
#include "features/auth/lock_overlay.h"
#include "features/auth/lock_screen_gate.h"
#include "features/employees/ui/employee_form.h"
#include "features/employees/ui/employees_page.h"
#include "features/settings/ui/pos_lock_settings_page.h"
#include "platform/preferences.h"
#include "shared/widgets/gradient_button.h"
#include "support/auto_lock_fixture.h"
#include "support/task_result.h"
#include "support/wait.h"

namespace varnek {
namespace {

class LockScreenWindowsTest : public testing::AutoLockFixture
{
protected:
    LockScreenWindowsTest() { setCurrentLanguageCode(QStringLiteral("en")); }
    ~LockScreenWindowsTest() override { delete m_gate; }

    // An administrator signed in, with `page` under the lock screen in a window.
    void build(QWidget* page)
    {
        waitForPreferences();
        addUser(QStringLiteral("amina"), kPassword, std::nullopt, QStringLiteral("password"));
        UsersCompanion admin = UsersCompanion::insert(QStringLiteral("rachid"),
                                                      PasswordHasher::hashPbkdf2(kPassword));
        admin.role = QStringLiteral("admin");
        admin.loginMode = QStringLiteral("password");
        QCoro::waitFor(users().addUser(admin));
        ASSERT_TRUE(QCoro::waitFor(
            container().notifier(authProvider)->login(QStringLiteral("rachid"), kPassword)));
        m_gate = new LockScreenGate(container(), page);
        m_gate->resize(1100, 800);
        m_gate->show();
        m_gate->activateWindow();
        ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == m_gate; }));
    }
    UserQueries users() { return UserQueries(*container().read(databaseProvider)); }
    LockOverlay* lockAndLoad()
    {
        container().notifier(isLockedProvider)->set(true);
        LockOverlay* overlay = m_gate->overlay();
        EXPECT_NE(overlay, nullptr);
        if (overlay)
            testing::rethrowFailure(overlay->loaded());
        return overlay;
    }
    bool locked() { return container().read(isLockedProvider); }
    // Typed into the lock screen's password field and submitted.
    void unlockWith(LockOverlay* overlay, const QString& typed)
    {
        overlay->passwordField()->setText(typed);
        QTest::keyClick(overlay->passwordField(), Qt::Key_Return);
        ASSERT_TRUE(testing::waitUntil([&] { return !locked(); }));
    }

    LockScreenGate* m_gate = nullptr;
};

TEST_F(LockScreenWindowsTest, AnEmployeeFormLeftOpenCannotSaveBehindTheLock)
{
    struct Case
    {
        const char* name;
        QString typedAtTheLock;
        bool comesBack;
    };
    const std::vector<Case> cases{
        {"the administrator comes back", kPassword, true},
        {"a cashier takes over", QStringLiteral("amina:") + kPassword, false},
    };
    auto* page = new EmployeesPage(container());
    build(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (container().read(authProvider).username != QStringLiteral("rachid")) {
            ASSERT_TRUE(QCoro::waitFor(
                container().notifier(authProvider)->login(QStringLiteral("rachid"), kPassword)));
        }
        page->_openForm();
        const QPointer<QDialog> dialog = page->formDialog();
        ASSERT_TRUE(dialog);
        auto* form = dialog->findChild<EmployeeForm*>();
        form->_onRoleChanged(QStringLiteral("admin"));
        auto* name = form->findChild<QLineEdit*>(QStringLiteral("usernameField"));
        auto* password = form->findChild<QLineEdit*>(QStringLiteral("passwordField"));
        auto* save = form->findChild<GradientButton*>(QStringLiteral("saveButton"));
        name->setText(QStringLiteral("intruder"));
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral("abcd1234"));
        ASSERT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() == password; }));

        LockOverlay* overlay = lockAndLoad();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(dialog->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        QTest::keyClick(password, Qt::Key_Return);
        testing::pumpEvents(100);
        EXPECT_FALSE(QCoro::waitFor(users().getUserByUsername(QStringLiteral("intruder"))))
            << "nothing is saved while locked";

        unlockWith(overlay, c.typedAtTheLock);
        testing::pumpEvents(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.comesBack) {
            ASSERT_TRUE(testing::waitUntil([&] { return dialog && dialog->isVisible(); }));
            EXPECT_EQ(name->text(), QStringLiteral("intruder"));
            EXPECT_EQ(password->text(), QStringLiteral("abcd1234"));
            EXPECT_TRUE(
                testing::waitUntil([&] { return QApplication::focusWidget() == password; }));
            dialog->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            EXPECT_EQ(container().read(authProvider).username, QStringLiteral("amina"));
            EXPECT_TRUE(dialog.isNull()) << "the form is closed";
        }
        EXPECT_EQ(page->formDialog(), nullptr);
        EXPECT_FALSE(QCoro::waitFor(users().getUserByUsername(QStringLiteral("intruder"))))
            << "and its Save never ran";
    }
}

TEST_F(LockScreenWindowsTest, TheLockTimePickerWaitsThroughTheLock)
{
    prefs().setBool(QStringLiteral("poslock_scheduled_enabled"), true);
    auto* page = new PosLockSettingsPage(container());
    build(page);
    QCoro::Task<> picking = page->pickTime();
    auto* edit = page->findChild<QTimeEdit*>();
    ASSERT_NE(edit, nullptr);
    auto* dialog = qobject_cast<QDialog*>(edit->window());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return dialog->isVisible(); }));
    edit->setTime(QTime(9, 5));

    LockOverlay* overlay = lockAndLoad();
    EXPECT_FALSE(dialog->isVisible());
    unlockWith(overlay, kPassword);
    ASSERT_TRUE(testing::waitUntil([&] { return dialog->isVisible(); }));
    EXPECT_EQ(edit->time(), QTime(9, 5));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    testing::rethrowFailure(std::move(picking));
    EXPECT_EQ(prefs().getString(QStringLiteral("poslock_scheduled_time")), QStringLiteral("09:05"));
}

} // namespace
} // namespace varnek
