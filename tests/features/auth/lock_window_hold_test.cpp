// The lock screen against the program's other windows: a dialog left open, a question, a
// menu, and windows that open while locked, with real widgets in an offscreen window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/auth/auto_lock_service.h"
#include "core/l10n/current_language.h"
#include "core/providers/auth_provider.h"
#include "features/auth/lock_overlay.h"
#include "features/auth/lock_screen_gate.h"
#include "features/auth/lock_window_hold.h"
#include "shared/widgets/modal_scrim.h"
#include "shared/widgets/vk_confirm_dialog.h"
#include "support/auto_lock_fixture.h"
#include "support/task_result.h"
#include "support/wait.h"

namespace varnek {
namespace {

// A notice that cannot be dismissed, as a mandatory update's is.
class InsistentNotice final : public QDialog
{
public:
    using QDialog::QDialog;
    void reject() override {}
};

// A form left open over the app: two fields and a Save that counts its runs, and every
// way it finished.
struct OpenForm
{
    QPointer<QDialog> dialog;
    QLineEdit* name = nullptr;
    QLineEdit* note = nullptr;
    QPushButton* save = nullptr;
    int saves = 0;
    std::vector<int> results;
};

std::unique_ptr<OpenForm> openForm(QWidget* over, QDialog* dialog = nullptr)
{
    auto form = std::make_unique<OpenForm>();
    if (!dialog)
        dialog = new QDialog(over->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    form->name = new QLineEdit(dialog);
    form->note = new QLineEdit(dialog);
    form->save = new QPushButton(QStringLiteral("Save"), dialog);
    column->addWidget(form->name);
    column->addWidget(form->note);
    column->addWidget(form->save);
    OpenForm* f = form.get();
    QObject::connect(form->save, &QPushButton::clicked, dialog, [f, dialog] {
        ++f->saves;
        dialog->accept();
    });
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [f](int result) { f->results.push_back(result); });
    form->dialog = dialog;
    dialog->open();
    return form;
}

bool shown(const OpenForm& form) { return form.dialog && form.dialog->isVisible(); }

class LockWindowHoldTest : public testing::AutoLockFixture
{
protected:
    LockWindowHoldTest() { setCurrentLanguageCode(QStringLiteral("en")); }
    ~LockWindowHoldTest() override { delete m_gate; }

    void build()
    {
        waitForPreferences();
        addUser(QStringLiteral("amina"), kPassword, std::nullopt, QStringLiteral("password"));
        m_page = new QLineEdit(QStringLiteral("half-typed order"));
        m_gate = new LockScreenGate(container(), m_page);
        m_gate->resize(800, 700);
        m_gate->show();
        m_gate->activateWindow();
        m_page->setFocus();
        ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == m_gate; }));
    }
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
    QString username() { return container().read(authProvider).username.value_or(QString()); }
    // The locked PIN user opens the lock screen with a PIN typed at a person's pace.
    void unlockWithPin(LockOverlay* overlay)
    {
        for (QChar digit : kPin) {
            clock().advanceMs(800);
            QTest::keyClick(overlay, digit.toLatin1());
        }
        QTest::keyClick(overlay, Qt::Key_Return);
        ASSERT_TRUE(testing::waitUntil([&] { return !locked(); }));
    }
    std::vector<QWidget*> held() const { return m_gate->windows()->held(); }
    // The open question that `asker` asked.
    VkConfirmDialog* askedBy(const QWidget* asker) const
    {
        for (VkConfirmDialog* question : m_gate->findChildren<VkConfirmDialog*>())
            if (question->context() == asker)
                return question;
        return nullptr;
    }

    ModalScrim m_scrim;
    QLineEdit* m_page = nullptr;
    LockScreenGate* m_gate = nullptr;
};

TEST_F(LockWindowHoldTest, ADialogLeftOpenIsOutOfReachAndComesBackAsItWasForTheSameUser)
{
    build();
    signInWithPin();
    const auto form = openForm(m_gate);
    form->name->setText(QStringLiteral("Karim"));
    form->note->setFocus();
    QTest::keyClicks(form->note, QStringLiteral("two boxes"));
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() == form->note; }));
    ASSERT_NE(m_scrim.layerOver(m_gate), nullptr);
    QMenu menu(m_gate);
    menu.addAction(QStringLiteral("Print"));
    menu.popup(m_gate->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(menu.isVisible());

    LockOverlay* overlay = lockAndLoad();
    EXPECT_FALSE(form->dialog->isVisible());
    EXPECT_FALSE(form->dialog->isEnabled());
    EXPECT_FALSE(menu.isVisible()) << "a menu open at the lock just closes";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing modal over the lock screen";
    const QWidget* scrim = m_scrim.layerOver(m_gate);
    EXPECT_TRUE(!scrim || !scrim->isVisible()) << "the lock screen is not dimmed";
    // Keys and clicks sent to it straight do nothing.
    QTest::keyClicks(form->note, QStringLiteral("xyz"));
    QTest::mouseClick(form->save, Qt::LeftButton);
    form->save->click();
    EXPECT_EQ(form->note->text(), QStringLiteral("two boxes"));
    EXPECT_EQ(form->saves, 0);
    EXPECT_TRUE(form->results.empty());
    ASSERT_TRUE(testing::waitUntil([&] { return overlay->hasFocus(); }))
        << "the lock screen has the keys";

    unlockWithPin(overlay);
    ASSERT_TRUE(testing::waitUntil([&] { return shown(*form); }));
    EXPECT_TRUE(form->dialog->isEnabled());
    EXPECT_EQ(form->name->text(), QStringLiteral("Karim"));
    EXPECT_EQ(form->note->text(), QStringLiteral("two boxes"));
    EXPECT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() == form->note; }));
    EXPECT_TRUE(form->results.empty());
    EXPECT_TRUE(held().empty());
    EXPECT_FALSE(menu.isVisible()) << "the menu does not come back";
    // It works as before: Save runs once, and closes it.
    QTest::mouseClick(form->save, Qt::LeftButton);
    EXPECT_EQ(form->saves, 1);
    EXPECT_EQ(form->results, std::vector<int>{QDialog::Accepted});
}

TEST_F(LockWindowHoldTest, AnotherUserOrTheEndOfTheSessionCancelsWhatWasLeftOpen)
{
    struct Case
    {
        const char* name;
        std::function<void(LockOverlay*)> act;
        bool loggedInAfter;
    };
    const std::vector<Case> cases{
        {"another user's credentials at the lock screen",
         [this](LockOverlay* overlay) {
             overlay->submitBadge(QStringLiteral("amina:") + kPassword);
             ASSERT_TRUE(testing::waitUntil([&] { return !locked(); }));
             EXPECT_EQ(username(), QStringLiteral("amina"));
         },
         true},
        {"switch user", [](LockOverlay* overlay) { overlay->switchUser(); }, false},
        {"logout, confirmed over the lock screen",
         [this](LockOverlay* overlay) {
             overlay->confirmLogout();
             // The lock screen's own question stays within reach.
             VkConfirmDialog* question = askedBy(overlay);
             ASSERT_NE(question, nullptr);
             EXPECT_TRUE(question->isVisible());
             EXPECT_TRUE(question->isEnabled());
             QTest::mouseClick(
                 question->findChild<QPushButton*>(QStringLiteral("vkConfirmConfirm")),
                 Qt::LeftButton);
             ASSERT_TRUE(testing::waitUntil([&] { return !locked(); }));
         },
         false},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signInWithPin();
        const auto form = openForm(m_gate);
        form->name->setText(QStringLiteral("Karim"));
        // A question the page asked over its window, waiting for an answer.
        QCoro::Task<bool> question = VkConfirmDialog::show(
            m_page, QStringLiteral("Delete?"), QStringLiteral("Karim"), QStringLiteral("Delete"),
            QStringLiteral("Cancel"));
        const auto notice = openForm(m_gate, new InsistentNotice(m_gate));
        LockOverlay* overlay = lockAndLoad();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(held().size(), 3u);

        c.act(overlay);
        EXPECT_FALSE(locked());
        EXPECT_EQ(container().read(authProvider).isLoggedIn, c.loggedInAfter);
        testing::pumpEvents(50);
        EXPECT_FALSE(shown(*form));
        EXPECT_EQ(form->saves, 0);
        EXPECT_EQ(form->results, std::vector<int>{QDialog::Rejected}) << "cancelled, not saved";
        EXPECT_FALSE(QCoro::waitFor(std::move(question))) << "the question is answered no";
        // A window that does not take no for an answer is nobody's work: it comes back.
        EXPECT_TRUE(shown(*notice));
        EXPECT_TRUE(notice->results.empty());
        EXPECT_TRUE(held().empty());
        notice->dialog->accept();
    }
}

TEST_F(LockWindowHoldTest, WindowsOpeningWhileLockedWaitBehindTheLockScreen)
{
    struct Case
    {
        const char* name;
        bool sameUser;
    };
    const std::vector<Case> cases{{"the same user opens", true}, {"another user opens", false}};
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signInWithPin();
        LockOverlay* overlay = lockAndLoad();
        ASSERT_TRUE(testing::waitUntil([&] { return overlay->hasFocus(); }));

        // Background work of the session opens a notice and asks a question while locked.
        const auto notice = openForm(m_gate);
        QCoro::Task<bool> question = VkConfirmDialog::show(
            m_page, QStringLiteral("Delete?"), QStringLiteral("Karim"), QStringLiteral("Delete"),
            QStringLiteral("Cancel"));
        VkConfirmDialog* asked = askedBy(m_page);
        ASSERT_NE(asked, nullptr);
        EXPECT_FALSE(notice->dialog->isVisible());
        EXPECT_FALSE(asked->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(m_scrim.layerOver(m_gate), nullptr);
        testing::pumpEvents(20);
        EXPECT_TRUE(overlay->hasFocus()) << "the lock screen keeps the keys";
        EXPECT_EQ(held().size(), 2u);

        if (!c.sameUser) {
            overlay->submitBadge(QStringLiteral("amina:") + kPassword);
            ASSERT_TRUE(testing::waitUntil([&] { return !locked(); }));
            testing::pumpEvents(50);
            EXPECT_FALSE(shown(*notice));
            EXPECT_EQ(notice->results, std::vector<int>{QDialog::Rejected});
            EXPECT_FALSE(QCoro::waitFor(std::move(question)));
            EXPECT_TRUE(held().empty());
            continue;
        }
        unlockWithPin(overlay);
        ASSERT_TRUE(testing::waitUntil([&] { return shown(*notice) && asked->isVisible(); }));
        EXPECT_TRUE(notice->dialog->isEnabled());
        EXPECT_TRUE(asked->isEnabled());
        asked->close(true);
        EXPECT_TRUE(QCoro::waitFor(std::move(question)));
        EXPECT_TRUE(notice->results.empty());
        notice->dialog->reject();
    }
}

TEST_F(LockWindowHoldTest, ALockAgainBeforeTheWindowsCameBackKeepsThemHeld)
{
    build();
    signInWithPin();
    const auto form = openForm(m_gate);
    lockAndLoad();
    container().read(autoLockServiceProvider)->unlock();
    LockOverlay* overlay = lockAndLoad();
    testing::pumpEvents(50);
    EXPECT_FALSE(shown(*form));
    EXPECT_EQ(held().size(), 1u);
    unlockWithPin(overlay);
    EXPECT_TRUE(testing::waitUntil([&] { return shown(*form); }));
}

} // namespace
} // namespace varnek
