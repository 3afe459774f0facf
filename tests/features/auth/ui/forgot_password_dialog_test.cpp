// The recovery dialogs end to end: the device ID and support channels, the hand-over to the
// code dialog, the attempt lock and the new password written on the store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QUrlQuery>

#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/queries/user_queries.h"
#include "core/database/schema_creation.h"
#include "core/l10n/current_language.h"
#include "core/security/master_reset_service.h"
#include "core/security/password_hasher.h"
#include "core/ui/toast.h"
#include "features/auth/ui/forgot_password_dialog.h"
#include "platform/clock.h"
#include "platform/url_opener.h"
#include "shared/widgets/gradient_button.h"
#include "support/recording_url_opener.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

const QString kKey = QStringLiteral(
    "Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx");
const QString kDevice = QStringLiteral("VNK-DEV-AB12-CD34-EF56-7890");
const QString kInstallation = QStringLiteral("shop-42");

using testing::RecordingOpener;

QString toastText()
{
    QWidget* view = Toast::current();
    return view ? view->findChild<QLabel*>(QStringLiteral("vkToastMessage"))->text() : QString();
}

class ForgotPasswordDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCurrentLanguageCode(QStringLiteral("en"));
        UrlOpener::setCurrent(&opener);
        screen.resize(900, 700);
        screen.show();
        sources.readDeviceId = []() -> QCoro::Task<QString> { co_return kDevice; };
        sources.readInstallationId = []() -> QCoro::Task<std::optional<QString>> {
            MasterResetService::setRecoveryKey(kKey);
            co_return kInstallation;
        };
        sources.supportWhatsApp = QStringLiteral("+212 600-000000");
        sources.supportEmail = QStringLiteral("help@example.com");
    }
    void TearDown() override
    {
        Toast::dismiss();
        UrlOpener::setCurrent(nullptr);
        MasterResetService::clearRecoveryKey();
    }

    ForgotPasswordDialog* openForgot()
    {
        auto* dialog = new ForgotPasswordDialog(sources, services, &screen);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        EXPECT_TRUE(testing::waitUntil([dialog] { return !dialog->isLoading(); }));
        return dialog;
    }

    testing::TempFolders folders;
    QWidget screen;
    RecordingOpener opener;
    PasswordRecoverySources sources;
    ResetCodeDialog::Services services;
};

TEST_F(ForgotPasswordDialogTest, HandsOverToTheCodeDialogOnlyWithBothIdentifiers)
{
    const struct
    {
        const char* why;
        bool deviceReadFails;
        std::optional<QString> installation;
        QString refusal;
    } cases[] = {
        {"unreadable device", true, kInstallation, QStringLiteral("Could not read the device ID.")},
        {"no installation identifier", false, std::nullopt,
         QStringLiteral("The recovery code is not available on this installation.")},
        {"empty installation identifier", false, QString(),
         QStringLiteral("The recovery code is not available on this installation.")},
        {"both known", false, kInstallation, QString()},
    };
    for (const auto& c : cases) {
        if (c.deviceReadFails)
            sources.readDeviceId = []() -> QCoro::Task<QString> {
                throw std::runtime_error("no machine id");
                co_return QString();
            };
        else
            sources.readDeviceId = []() -> QCoro::Task<QString> { co_return kDevice; };
        sources.readInstallationId =
            [id = c.installation]() -> QCoro::Task<std::optional<QString>> { co_return id; };
        QPointer<ForgotPasswordDialog> dialog = openForgot();
        EXPECT_EQ(dialog->deviceId(),
                  std::optional<QString>(c.deviceReadFails ? QStringLiteral("UNKNOWN") : kDevice))
            << c.why;
        dialog->showResetCodeDialog();
        testing::pumpEvents(10);
        auto* reset = screen.findChild<ResetCodeDialog*>();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(testing::waitUntil([&] { return !dialog; })) << c.why;
            ASSERT_NE(reset, nullptr) << c.why;
            EXPECT_TRUE(reset->isVisible());
            reset->reject();
        } else {
            EXPECT_EQ(reset, nullptr) << c.why;
            ASSERT_TRUE(dialog) << c.why;
            EXPECT_EQ(toastText(), c.refusal) << c.why;
            dialog->reject();
        }
        testing::pumpEvents(10);
    }
}

TEST_F(ForgotPasswordDialogTest, CopiesTheDeviceIdAndFallsBackToCopyingAChannel)
{
    ForgotPasswordDialog* dialog = openForgot();
    dialog->findChild<QPushButton*>(QStringLiteral("deviceIdBox"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kDevice);
    EXPECT_EQ(toastText(), QStringLiteral("Device ID copied"));

    auto* whatsApp = dialog->findChild<SupportRow*>(QStringLiteral("supportRowWhatsApp"));
    ASSERT_NE(whatsApp, nullptr);
    whatsApp->activate();
    ASSERT_EQ(opener.opened.size(), 1u);
    const QUrl chat = opener.opened.back();
    EXPECT_EQ(chat.host(), QStringLiteral("wa.me"));
    EXPECT_EQ(chat.path(), QStringLiteral("/212600000000"));
    EXPECT_EQ(QUrlQuery(chat).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
              QStringLiteral("مرحباً، أحتاج المساعدة في استعادة كلمة مرور الأدمن.\n\nمعرّف الجهاز: ")
                  + kDevice);

    opener.canOpen = false;
    dialog->findChild<SupportRow*>(QStringLiteral("supportRowEmail"))->activate();
    const QUrl mail = opener.opened.back();
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QStringLiteral("help@example.com"));
    EXPECT_EQ(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("استعادة كلمة مرور الأدمن"));
    EXPECT_EQ(
        QUrlQuery(mail).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
        QStringLiteral("مرحباً،\n\nأحتاج المساعدة في استعادة كلمة مرور الأدمن.\n\nمعرّف الجهاز: ")
            + kDevice + QStringLiteral("\n\nشكراً."));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("help@example.com"));
    EXPECT_EQ(toastText(), QStringLiteral("تم النسخ: help@example.com"));
}

class ResetCodeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setCurrentLanguageCode(QStringLiteral("en"));
        ASSERT_TRUE(MasterResetService::setRecoveryKey(kKey));
        screen.resize(900, 700);
        screen.show();
        services.db = db;
        services.pushUser = [this](const User& user) { pushed.push_back(user.username); };
    }
    void TearDown() override
    {
        Toast::dismiss();
        MasterResetService::clearRecoveryKey();
        QCoro::waitFor(db->close());
    }

    ResetCodeDialog* open()
    {
        auto* dialog = new ResetCodeDialog(kDevice, kInstallation, services, &screen);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        return dialog;
    }
    static void enterCode(ResetCodeDialog* dialog, const QString& code)
    {
        dialog->findChild<QLineEdit*>(QStringLiteral("resetCodeField"))->setText(code);
        dialog->verify();
        EXPECT_TRUE(dialog->isBusy());
        EXPECT_TRUE(testing::waitUntil([dialog] { return !dialog->isBusy(); }));
    }
    QString todaysCode() const
    {
        return MasterResetService::generateCode(clock.now(), kDevice, kInstallation);
    }

    testing::TempFolders folders;
    FixedClock clock{QDateTime(QDate(2026, 3, 14), QTime(10, 0), QTimeZone::utc())};
    ScopedClock scopedClock{clock};
    QWidget screen;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(QStringLiteral("users.db"),
                                                                    storeSchemaHooks());
    ResetCodeDialog::Services services;
    std::vector<QString> pushed;
};

TEST_F(ResetCodeDialogTest, FiveWrongCodesLockEntryForFiveMinutes)
{
    ResetCodeDialog* dialog = open();
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("resetCodeField"));
    auto* verify = dialog->findChild<GradientButton*>(QStringLiteral("resetCodeVerify"));
    for (int attempt = 1; attempt <= 5; ++attempt) {
        enterCode(dialog, QStringLiteral("AAAA-AAAA-AAAA"));
        EXPECT_EQ(dialog->errorText(), QStringLiteral("Invalid or expired code.")) << attempt;
        EXPECT_EQ(dialog->isLocked(), attempt == 5) << attempt;
    }
    EXPECT_EQ(dialog->failedAttempts(), 0);
    EXPECT_EQ(dialog->lockText(), QStringLiteral("Too many attempts. Try again in 5 min."));
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(verify->isInteractive());
    // Even the right code is not looked at while locked.
    field->setText(todaysCode());
    dialog->verify();
    EXPECT_FALSE(dialog->isBusy());

    clock.advanceMs(299 * 1000);
    EXPECT_EQ(dialog->lockText(), QStringLiteral("Too many attempts. Try again in 1 min."));
    clock.advanceMs(1000);
    EXPECT_FALSE(field->isEnabled()); // nothing changes until the dialog is drawn again
    dialog->repaint();
    EXPECT_TRUE(testing::waitUntil([field] { return field->isEnabled(); }));
    EXPECT_TRUE(verify->isInteractive());

    // A dialog opened again starts from zero attempts and no lock.
    dialog->reject();
    ResetCodeDialog* again = open();
    EXPECT_FALSE(again->isLocked());
    EXPECT_EQ(again->failedAttempts(), 0);
    again->reject();
}

TEST_F(ResetCodeDialogTest, ACorrectCodeLeadsToANewAdminPassword)
{
    UserQueries users(*db);
    UsersCompanion admin = UsersCompanion::insert(QStringLiteral("admin"),
                                                  QStringLiteral("old-hash"));
    admin.active = false;
    QCoro::waitFor(users.addUser(admin));

    QPointer<ResetCodeDialog> dialog = open();
    enterCode(dialog, todaysCode().toLower());
    ASSERT_TRUE(dialog->isVerified());

    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("resetNewPassword"));
    auto* confirm = dialog->findChild<QLineEdit*>(QStringLiteral("resetConfirmPassword"));
    password->setText(QStringLiteral("abc"));
    confirm->setText(QStringLiteral("abc"));
    dialog->save();
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Password too short (4 characters minimum)."));
    password->setText(QStringLiteral("abcd"));
    confirm->setText(QStringLiteral("abcd "));
    dialog->save();
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Passwords do not match."));
    EXPECT_EQ(QCoro::waitFor(users.getUserByUsername(QStringLiteral("admin")))->passwordHash,
              QStringLiteral("old-hash"));

    confirm->setText(QStringLiteral("abcd"));
    dialog->save();
    EXPECT_TRUE(dialog->isBusy());
    ASSERT_TRUE(testing::waitUntil([&] { return !dialog || !dialog->isVisible(); }));
    const User written = *QCoro::waitFor(users.getUserByUsername(QStringLiteral("admin")));
    EXPECT_TRUE(
        PasswordHasher::verify(QStringLiteral("abcd"), written.passwordHash, written.passwordSalt));
    EXPECT_TRUE(written.active);
    EXPECT_EQ(pushed, std::vector<QString>{QStringLiteral("admin")});
    EXPECT_EQ(toastText(), QStringLiteral("New password set. Sign in now."));
}

TEST_F(ResetCodeDialogTest, AFailedSaveShowsItsTextAndStaysOpen)
{
    ResetCodeDialog* dialog = open();
    enterCode(dialog, todaysCode());
    ASSERT_TRUE(dialog->isVerified());
    dialog->findChild<QLineEdit*>(QStringLiteral("resetNewPassword"))
        ->setText(QStringLiteral("abcd"));
    dialog->findChild<QLineEdit*>(QStringLiteral("resetConfirmPassword"))
        ->setText(QStringLiteral("abcd"));
    dialog->save();
    ASSERT_TRUE(testing::waitUntil([dialog] { return !dialog->isBusy(); }));
    EXPECT_EQ(dialog->errorText(), QStringLiteral("No account can receive the new password."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(pushed.empty());
    dialog->reject();
}

} // namespace
} // namespace varnek
