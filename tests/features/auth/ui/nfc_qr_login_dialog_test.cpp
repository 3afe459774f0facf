// The badge dialog: codes handed back or to the caller, binding only after the
// administrator's password, and a binding kept in this store's badge map.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/l10n/current_language.h"
#include "core/security/badge_login_service.h"
#include "core/theme/app_theme.h"
#include "features/auth/login_test_store.h"
#include "features/auth/providers/login_hooks.h"
#include "features/auth/ui/nfc_qr_login_dialog.h"
#include "support/app_theme_switch.h"
#include "support/wait.h"

namespace varnek {
namespace {

using login::NfcQrLoginDialog;
using login::NfcQrLoginDialogOptions;

AdminPasswordPrompt answering(bool answer, int* asked)
{
    return [answer, asked](QWidget*) -> QCoro::Task<bool> {
        ++*asked;
        co_return answer;
    };
}

class NfcQrLoginDialogTest : public ::testing::Test
{
protected:
    NfcQrLoginDialogTest() { setCurrentLanguageCode(QStringLiteral("en")); }
};

TEST_F(NfcQrLoginDialogTest, LoginFormReturnsTheTrimmedCodeAndIgnoresBlanks)
{
    testing::LoginTestStore store;
    NfcQrLoginDialogOptions options;
    options.allowBinding = true;
    auto* dialog = store.own(new NfcQrLoginDialog(*store.container, options));
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Instant NFC / Barcode Login"));
    EXPECT_EQ(dialog->mainButtonText(), QStringLiteral("Login"));
    EXPECT_EQ(dialog->bindingButtonText(), QStringLiteral("Link badge"));
    QCoro::waitFor(dialog->_handleCode(QStringLiteral("   ")));
    EXPECT_FALSE(dialog->code().has_value());
    dialog->open();
    dialog->field()->setText(QStringLiteral("  CARD-001 \t"));
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return dialog->result() == QDialog::Accepted; }, 5000));
    EXPECT_EQ(dialog->code(), QStringLiteral("CARD-001"));
}

TEST_F(NfcQrLoginDialogTest, TheTipIsShownWholeInEveryLanguage)
{
    testing::LoginTestStore store;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    for (const char* language : {"en", "fr", "ar"}) {
        for (const bool forUnlock : {false, true}) {
            SCOPED_TRACE(std::string(language) + (forUnlock ? " unlock" : " login"));
            const QString code = QString::fromLatin1(language);
            setCurrentLanguageCode(code);
            AppTheme::applyTheme(*app, AppTheme::lightTheme(code, QColor::fromRgba(0xFF1E45E0)));
            NfcQrLoginDialogOptions options;
            options.forUnlock = forUnlock;
            auto* dialog = store.own(new NfcQrLoginDialog(*store.container, options));
            dialog->show();
            testing::pumpEvents(30);
            auto* tip = dialog->findChild<QLabel*>(QStringLiteral("nfcQrTip"));
            ASSERT_NE(tip, nullptr);
            EXPECT_GE(tip->height(), tip->heightForWidth(tip->width()));
            dialog->hide();
        }
    }
    setCurrentLanguageCode(QStringLiteral("en"));
    AppTheme::applyTheme(*app,
                         AppTheme::lightTheme(QStringLiteral("en"), QColor::fromRgba(0xFF1E45E0)));
}

TEST_F(NfcQrLoginDialogTest, UnlockFormHandsCodesOnAndNeverClosesItself)
{
    testing::LoginTestStore store;
    QStringList codes;
    int closes = 0;
    NfcQrLoginDialogOptions options;
    options.forUnlock = true;
    options.onCode = [&](const QString& code) { codes << code; };
    options.onClose = [&] { ++closes; };
    auto* dialog = store.own(new NfcQrLoginDialog(*store.container, options));
    dialog->show();
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Unlock with NFC / Barcode"));
    EXPECT_EQ(dialog->mainButtonText(), QStringLiteral("Unlock"));
    QCoro::waitFor(dialog->_handleCode(QStringLiteral(" 1234 ")));
    EXPECT_EQ(codes, QStringList{QStringLiteral("1234")});
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(NfcQrLoginDialogTest, BindingNeedsTheAdministratorAndIsKeptInTheStoresMap)
{
    int asked = 0;
    bool answer = false;
    testing::LoginTestStore store({adminPasswordPromptProvider.overrideWith([&](Ref&) {
        return AdminPasswordPrompt([&](QWidget* w) { return answering(answer, &asked)(w); });
    })});
    store.addUser({.username = QStringLiteral("first")});
    const qint64 second = store.addUser(
        {.username = QStringLiteral("second"), .displayName = QStringLiteral("Sara")});
    NfcQrLoginDialogOptions options;
    options.allowBinding = true;
    auto* dialog = store.own(new NfcQrLoginDialog(*store.container, options));
    dialog->show();
    ASSERT_TRUE(testing::waitUntil([&] { return dialog->usersLoaded(); }));
    EXPECT_EQ(dialog->users().size(), 2u);

    // A refused prompt leaves the dialog as it was.
    QCoro::waitFor(dialog->toggleBinding());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(dialog->isBindingMode());

    answer = true;
    QCoro::waitFor(dialog->toggleBinding());
    ASSERT_TRUE(dialog->isBindingMode());
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Link NFC / Barcode Badge"));
    EXPECT_EQ(dialog->mainButtonText(), QStringLiteral("Save"));
    EXPECT_EQ(dialog->bindingButtonText(), QStringLiteral("Back to login"));
    ASSERT_FALSE(dialog->accountPicker()->isHidden());
    EXPECT_EQ(dialog->accountPicker()->itemText(1), QStringLiteral("Sara"));
    dialog->selectUser(second);
    dialog->field()->setText(QStringLiteral("card-77"));
    QCoro::waitFor(dialog->_handleCode(dialog->field()->text()));
    EXPECT_FALSE(dialog->isBindingMode());
    EXPECT_TRUE(dialog->field()->text().isEmpty());
    EXPECT_FALSE(dialog->code().has_value());
    const auto badges = store.container->read(badgeLoginServiceProvider);
    EXPECT_EQ(QCoro::waitFor(badges->resolveUserId(QStringLiteral("CARD-77 "))), second);
}

TEST_F(NfcQrLoginDialogTest, ARefusedGateKeepsTheLoginForm)
{
    testing::LoginTestStore store({adminPasswordPromptProvider.overrideWithValue(
        [](QWidget*) -> QCoro::Task<bool> { co_return false; })});
    NfcQrLoginDialogOptions options;
    options.allowBinding = true;
    auto* dialog = store.own(new NfcQrLoginDialog(*store.container, options));
    ASSERT_TRUE(testing::waitUntil([&] { return dialog->usersLoaded(); }));
    QCoro::waitFor(dialog->toggleBinding());
    EXPECT_FALSE(dialog->isBindingMode());
}

TEST_F(NfcQrLoginDialogTest, RendersInFrenchAndArabic)
{
    testing::LoginTestStore store;
    const QString dir = testing::loginShotsDir(store.folders);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    for (const QString& code : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        setCurrentLanguageCode(code);
        const bool dark = code == QLatin1String("ar");
        AppTheme::applyTheme(*app, dark ? AppTheme::darkTheme(code, QColor::fromRgba(0xFF1E45E0))
                                        : AppTheme::lightTheme(code, QColor::fromRgba(0xFF1E45E0)));
        QApplication::setLayoutDirection(dark ? Qt::RightToLeft : Qt::LeftToRight);
        NfcQrLoginDialogOptions options;
        options.allowBinding = true;
        auto* dialog = store.own(new NfcQrLoginDialog(*store.container, options));
        dialog->show();
        testing::pumpEvents(50);
        EXPECT_TRUE(dialog->grab().save(dir + QStringLiteral("/badge_dialog_") + code
                                        + QStringLiteral(".png")));
        dialog->hide();
    }
    setCurrentLanguageCode(QStringLiteral("en"));
    QApplication::setLayoutDirection(Qt::LeftToRight);
    AppTheme::applyTheme(*app,
                         AppTheme::lightTheme(QStringLiteral("en"), QColor::fromRgba(0xFF1E45E0)));
}

// The text buttons are lighter in dark; a colour picked when the dialog opens would keep the
// light one after the switch.
TEST_F(NfcQrLoginDialogTest, TextButtonsTakeTheModeInForce)
{
    testing::LoginTestStore store;
    testing::AppThemeSwitch theme;
    theme.to(false);
    NfcQrLoginDialogOptions options;
    options.allowBinding = true;
    auto* dialog = store.own(new NfcQrLoginDialog(*store.container, options));
    dialog->show();
    QPushButton* close = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Close"))
            close = button;
    ASSERT_NE(close, nullptr);
    for (const bool dark : {false, true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const VkThemeTokens tokens = theme.to(dark).tokens;
        close->ensurePolished();
        EXPECT_EQ(close->palette().color(QPalette::ButtonText), tokens.signIn.badgeLink);
    }
}

} // namespace
} // namespace varnek
