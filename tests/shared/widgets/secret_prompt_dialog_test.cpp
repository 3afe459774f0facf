// The administrator gate and the password confirmation: what goes to the check, what the
// dialog shows on each answer, and what the caller is told.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>

#include <qcoro/qcorofuture.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/database/schema_creation.h"
#include "core/l10n/current_language.h"
#include "core/providers/auth_provider.h"
#include "core/security/login_throttle.h"
#include "core/security/password_hasher.h"
#include "platform/provider_container.h"
#include "shared/widgets/admin_password_prompt.h"
#include "shared/widgets/gradient_button.h"
#include "shared/widgets/password_confirm_dialog.h"
#include "support/app_theme_switch.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

// A check that answers when the test says so, recording what it was asked.
struct ScriptedCheck
{
    std::vector<QString> asked;
    std::shared_ptr<QPromise<bool>> pending;

    PasswordVerifier verifier()
    {
        return [this](QString secret) -> QCoro::Task<bool> {
            asked.push_back(secret);
            pending = std::make_shared<QPromise<bool>>();
            pending->start();
            QFuture<bool> answer = pending->future();
            co_return co_await answer;
        };
    }
    void answer(bool accepted)
    {
        auto promise = std::move(pending);
        promise->addResult(accepted);
        promise->finish();
        testing::pumpEvents(5);
    }
};

class SecretPromptDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCurrentLanguageCode(QStringLiteral("en"));
        screen.resize(800, 600);
        screen.show();
    }
    void TearDown() override { setCurrentLanguageCode(QStringLiteral("en")); }

    static void type(SecretPromptDialog* dialog, const QString& text)
    {
        dialog->field()->setText(text);
        dialog->submit();
        testing::pumpEvents(5);
    }

    QWidget screen;
    ScriptedCheck check;
    ProviderContainer container;
};

TEST_F(SecretPromptDialogTest, SendsTheTextExactlyAsTypedAndNothingWhenEmpty)
{
    AdminPwdDialog dialog(QString(), check.verifier(), &screen);
    dialog.show();

    type(&dialog, QString());
    EXPECT_EQ(dialog.errorText(), QStringLiteral("Password required"));
    EXPECT_TRUE(check.asked.empty());
    EXPECT_FALSE(dialog.isBusy());

    for (const QString& typed : {QStringLiteral("   "), QStringLiteral("secret ")}) {
        type(&dialog, typed);
        ASSERT_EQ(check.asked.back(), typed);
        EXPECT_TRUE(dialog.isBusy());
        check.answer(false);
    }
    EXPECT_EQ(check.asked.size(), 2u);
}

TEST_F(SecretPromptDialogTest, ARefusalKeepsTheTextSelectedAndNeverLocks)
{
    AdminPwdDialog dialog(QString(), check.verifier(), &screen);
    dialog.show();
    for (int attempt = 0; attempt < 20; ++attempt) {
        type(&dialog, QStringLiteral("wrong"));
        ASSERT_TRUE(check.pending) << attempt;
        check.answer(false);
        EXPECT_EQ(dialog.errorText(), QStringLiteral("Incorrect password")) << attempt;
        EXPECT_FALSE(dialog.isBusy());
    }
    EXPECT_EQ(dialog.field()->text(), QStringLiteral("wrong"));
    EXPECT_EQ(dialog.field()->selectedText(), QStringLiteral("wrong"));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SecretPromptDialogTest, WhileBusyNothingElseStartsOrCloses)
{
    AdminPwdDialog dialog(QString(), check.verifier(), &screen);
    dialog.show();
    type(&dialog, QStringLiteral("first"));
    type(&dialog, QStringLiteral("second"));
    dialog.reject();
    EXPECT_EQ(check.asked.size(), 1u);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("secretPromptCancel"))->isEnabled());
    EXPECT_TRUE(
        dialog.findChild<GradientButton*>(QStringLiteral("secretPromptSubmit"))->isLoading());
    check.answer(true);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SecretPromptDialogTest, AFailingCheckIsARefusalAndTheDialogStaysUsable)
{
    PasswordVerifier failing = [](QString) -> QCoro::Task<bool> {
        throw std::runtime_error("database is locked");
        co_return false;
    };
    PasswordConfirmDialog dialog(QStringLiteral("Delete"), QStringLiteral("Sure?"),
                                 QStringLiteral("Delete"), failing, &screen);
    dialog.show();
    type(&dialog, QStringLiteral("pw"));
    EXPECT_EQ(dialog.errorText(), QStringLiteral("Incorrect password"));
    EXPECT_FALSE(dialog.isBusy());
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SecretPromptDialogTest, TheGateAnswersTrueOnlyWhenAccepted)
{
    for (const bool accept : {true, false}) {
        auto* dialog = new AdminPwdDialog(QString(), check.verifier(), &screen);
        auto answering = SecretPromptDialog::run(dialog);
        if (accept) {
            type(dialog, QStringLiteral("right"));
            check.answer(true);
        } else {
            dialog->findChild<QPushButton*>(QStringLiteral("secretPromptCancel"))->click();
        }
        EXPECT_EQ(QCoro::waitFor(std::move(answering)) == QDialog::Accepted, accept);
    }
}

TEST_F(SecretPromptDialogTest, TheConfirmationAnswersTrueOrNothing)
{
    auto accepted = PasswordConfirmDialog::show(&screen, container, QStringLiteral("T"),
                                                QStringLiteral("M"), QStringLiteral("Go"),
                                                check.verifier());
    auto* dialog = screen.findChild<PasswordConfirmDialog*>();
    ASSERT_NE(dialog, nullptr);
    type(dialog, QStringLiteral("right"));
    check.answer(true);
    EXPECT_EQ(QCoro::waitFor(std::move(accepted)), std::optional<bool>(true));
    testing::pumpEvents(5);

    auto cancelled = PasswordConfirmDialog::show(&screen, container, QStringLiteral("T"),
                                                 QStringLiteral("M"), QStringLiteral("Go"),
                                                 check.verifier());
    dialog = screen.findChild<PasswordConfirmDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("secretPromptCancel"))->click();
    EXPECT_EQ(QCoro::waitFor(std::move(cancelled)), std::nullopt);
}

TEST_F(SecretPromptDialogTest, LanguageAndDirectionOfEachDialog)
{
    setCurrentLanguageCode(QStringLiteral("ar"));
    screen.setLayoutDirection(Qt::LeftToRight);
    AdminPwdDialog gate(QString(), check.verifier(), &screen);
    EXPECT_EQ(gate.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(gate.windowTitle(), QStringLiteral("كلمة مرور المدير"));
    type(&gate, QString());
    EXPECT_EQ(gate.errorText(), QStringLiteral("كلمة المرور مطلوبة"));

    setCurrentLanguageCode(QStringLiteral("fr"));
    AdminPwdDialog french(QString(), check.verifier(), &screen);
    EXPECT_EQ(french.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(french.windowTitle(), QStringLiteral("Mot de passe administrateur"));
    // The confirmation's own texts are English everywhere and it follows the screen's direction.
    screen.setLayoutDirection(Qt::RightToLeft);
    PasswordConfirmDialog confirm(QStringLiteral("Vider"), QStringLiteral("Sûr ?"),
                                  QStringLiteral("Vider"), check.verifier(), &screen);
    EXPECT_EQ(confirm.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(confirm.findChild<QLabel*>(QStringLiteral("secretPromptFieldLabel"))->text(),
              QStringLiteral("Admin password"));
    type(&confirm, QString());
    EXPECT_EQ(confirm.errorText(), QStringLiteral("Password required"));
}

TEST_F(SecretPromptDialogTest, TheEyeShowsAndHidesTheText)
{
    AdminPwdDialog dialog(QString(), check.verifier(), &screen);
    EXPECT_TRUE(dialog.isTextHidden());
    const auto actions = dialog.field()->actions();
    ASSERT_EQ(actions.size(), 2);
    actions.back()->trigger();
    EXPECT_FALSE(dialog.isTextHidden());
    actions.back()->trigger();
    EXPECT_TRUE(dialog.isTextHidden());
}

// The gate over the real session holder: the administrator's password opens it, and its
// wrong answers count toward the same throttle as the login.
class SecretPromptDialogSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCurrentLanguageCode(QStringLiteral("en"));
        UsersCompanion admin = UsersCompanion::insert(
            QStringLiteral("admin"), PasswordHasher::hashPbkdf2(QStringLiteral("s3cret")));
        admin.role = QStringLiteral("admin");
        admin.loginMode = QStringLiteral("password");
        QCoro::waitFor(UserQueries(*db).addUser(admin));
        screen.resize(800, 600);
        screen.show();
    }
    void TearDown() override
    {
        container.reset();
        QCoro::waitFor(db->close());
    }

    // Types `secret` into the open gate and waits for the answer or the refusal.
    bool tryGate(const QString& secret)
    {
        auto answering = showAdminPasswordPrompt(&screen, *container);
        auto* dialog = screen.findChild<AdminPwdDialog*>();
        EXPECT_NE(dialog, nullptr);
        dialog->field()->setText(secret);
        dialog->submit();
        // A right secret closes the gate, which may delete it while we wait.
        const QPointer<AdminPwdDialog> open(dialog);
        EXPECT_TRUE(testing::waitUntil([open] { return !open || !open->isBusy(); }));
        if (open && open->isVisible()) {
            EXPECT_EQ(dialog->errorText(), QStringLiteral("Incorrect password"));
            dialog->findChild<QPushButton*>(QStringLiteral("secretPromptCancel"))->click();
        }
        const bool answer = QCoro::waitFor(std::move(answering));
        testing::pumpEvents(5);
        return answer;
    }

    testing::TempFolders folders;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(QStringLiteral("users.db"),
                                                                    storeSchemaHooks());
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>(
        std::vector<ProviderOverride>{authProvider.overrideWith([this](Ref&) {
            AuthNotifier::Services services;
            services.db = db;
            return std::make_shared<AuthNotifier>(services);
        })});
    QWidget screen;
};

TEST_F(SecretPromptDialogSession, OpensForTheAdministratorAndCountsWrongTries)
{
    EXPECT_TRUE(tryGate(QStringLiteral("s3cret")));
    EXPECT_FALSE(tryGate(QStringLiteral("s3cret ")));
    for (int attempt = 2; attempt <= LoginThrottle::kMaxFailures; ++attempt)
        EXPECT_FALSE(tryGate(QStringLiteral("guess"))) << attempt;
    // Blocked like a login would be: even the right password is refused for now.
    EXPECT_FALSE(tryGate(QStringLiteral("s3cret")));
}

// The colours are written into the dialog's widgets: written once, a switch to dark would
// leave light-mode ink on the dark dialog.
TEST_F(SecretPromptDialogTest, TextsTakeTheDarkInksWhenTheThemeTurnsDark)
{
    testing::AppThemeSwitch theme;
    theme.to(false);
    PasswordConfirmDialog dialog(QStringLiteral("Clear"), QStringLiteral("All orders go."),
                                 QStringLiteral("Clear"), check.verifier(), &screen);
    dialog.show();
    type(&dialog, QString());
    const VkThemeTokens dark = theme.to(true).tokens;
    testing::pumpEvents(5);
    const struct
    {
        const char* label;
        QColor ink;
    } cases[] = {
        {"secretPromptTitle", dark.ink},
        {"secretPromptBody", dark.ink2},
        {"secretPromptFieldLabel", dark.ink3},
        {"secretPromptError", dark.danger},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr);
        label->ensurePolished();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), c.ink);
    }
}

} // namespace
} // namespace varnek
