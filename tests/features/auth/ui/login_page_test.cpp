// The login page over a real store with users: PIN, password and badge logins, the keyboard,
// the badge-versus-typing timing, the layouts, and pictures in French and Arabic, light and
// dark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextLayout>

#include "core/l10n/current_language.h"
#include "core/security/badge_login_service.h"
#include "core/services/window_service.h"
#include "core/theme/app_theme.h"
#include "features/auth/login_test_store.h"
#include "features/auth/ui/login_page.h"
#include "features/auth/ui/login_page_frame.h"
#include "features/auth/ui/login_user_strip.h"
#include "features/auth/ui/nfc_qr_login_dialog.h"
#include "platform/clock.h"
#include "shared/widgets/gradient_button.h"
#include "shared/widgets/login_keypad_key.h"
#include "shared/widgets/pin_entry/pin_entry_view.h"
#include "support/task_result.h"
#include "support/wait.h"

namespace varnek {
namespace {

using login::LoginMode;
using login::LoginPage;
using testing::TestUser;
using testing::waitUntil;

class LoginPageTest : public ::testing::Test
{
protected:
    LoginPageTest()
    {
        setCurrentLanguageCode(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
    ~LoginPageTest() override { setCurrentLanguageCode(QStringLiteral("en")); }

    LoginPage* openPage(QSize size = QSize(1280, 800))
    {
        page = store.own(new LoginPage(*store.container));
        page->resize(size);
        page->show();
        testing::pumpEvents(20);
        return page;
    }
    User userNamed(const QString& name)
    {
        UserQueries queries(*store.db);
        return *QCoro::waitFor(queries.getUserByUsername(name));
    }
    // Sends one key press to the page body, as the keyboard would; true when handled.
    bool press(int key, const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        return page->_onKeyEvent(&event);
    }
    LoginKeypadKey* submitKey()
    {
        return qobject_cast<LoginKeypadKey*>(page->numpad()->submitKey());
    }
    void typeDigits(const QString& digits)
    {
        for (const QChar c : digits)
            press(Qt::Key_0 + (c.unicode() - '0'), QString(c));
    }

    testing::LoginTestStore store;
    LoginPage* page = nullptr;
};

TEST_F(LoginPageTest, PinPadFlowSignsInWithTheRightPinAndShakesOnAWrongOne)
{
    store.addUser({.username = QStringLiteral("amina"),
                   .pin = QStringLiteral("1234"),
                   .password = QStringLiteral("secret-pass"),
                   .loginMode = QStringLiteral("pin")});
    openPage();
    EXPECT_EQ(page->mode(), LoginMode::noUser);
    page->_selectUser(userNamed(QStringLiteral("amina")));
    ASSERT_EQ(page->mode(), LoginMode::pin);
    EXPECT_EQ(page->titleText(), QStringLiteral("Hi, \u202Aamina\u202C"));
    EXPECT_EQ(page->subtitleText(), QStringLiteral("Enter your access code"));

    // Three digits and Enter do nothing; the submit key stays off until four.
    typeDigits(QStringLiteral("123"));
    EXPECT_TRUE(submitKey()->isDisabledKey());
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(page->pin(), QStringLiteral("123"));

    // A wrong PIN: emptied, the red dots say so, and the jolt ends by itself.
    page->numpad()->digitKey(9)->click();
    EXPECT_FALSE(submitKey()->isDisabledKey());
    EXPECT_TRUE(submitKey()->isAccent());
    page->numpad()->submitKey()->click();
    EXPECT_TRUE(page->isBusy());
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    EXPECT_FALSE(store.loggedIn());
    EXPECT_TRUE(page->pin().isEmpty());
    EXPECT_EQ(page->error(), QStringLiteral("Wrong PIN"));
    EXPECT_TRUE(page->pinDots()->errorShown());
    EXPECT_TRUE(page->isShaking());
    ASSERT_TRUE(waitUntil([&] { return !page->isShaking(); }, 2000));

    // The next digit clears the error; Backspace and Delete both take one back.
    typeDigits(QStringLiteral("12"));
    EXPECT_FALSE(page->error().has_value());
    EXPECT_TRUE(press(Qt::Key_Delete));
    EXPECT_TRUE(press(Qt::Key_Backspace));
    EXPECT_TRUE(page->pin().isEmpty());
    EXPECT_TRUE(press(Qt::Key_Backspace)); // on an empty PIN: nothing
    EXPECT_TRUE(page->pin().isEmpty());

    typeDigits(QStringLiteral("1234"));
    EXPECT_TRUE(press(Qt::Key_Enter));
    EXPECT_TRUE(page->isBusy());
    // A second Enter while the login runs starts nothing and changes nothing.
    EXPECT_TRUE(press(Qt::Key_Return));
    ASSERT_TRUE(waitUntil([&] { return store.loggedIn(); }));
    EXPECT_EQ(store.container->read(authProvider).username, QStringLiteral("amina"));
    // Busy stays on after success: the route table takes the page away.
    EXPECT_TRUE(page->isBusy());
}

TEST_F(LoginPageTest, SixthDigitSubmitsByItselfAndASeventhIsRefused)
{
    store.addUser({.username = QStringLiteral("omar"),
                   .pin = QStringLiteral("246810"),
                   .password = QStringLiteral("x-pass-1"),
                   .loginMode = QStringLiteral("pin")});
    openPage();
    page->_selectUser(userNamed(QStringLiteral("omar")));
    typeDigits(QStringLiteral("24681"));
    EXPECT_FALSE(page->isBusy());
    typeDigits(QStringLiteral("0"));
    EXPECT_EQ(page->pin(), QStringLiteral("246810"));
    typeDigits(QStringLiteral("7"));
    EXPECT_EQ(page->pin(), QStringLiteral("246810"));
    ASSERT_TRUE(waitUntil([&] { return store.loggedIn(); }));
}

TEST_F(LoginPageTest, EscapeEmptiesThePinThenDeselectsThenLeavesFullScreen)
{
    store.addUser({.username = QStringLiteral("amina"),
                   .pin = QStringLiteral("1234"),
                   .password = QStringLiteral("secret-pass"),
                   .loginMode = QStringLiteral("pin")});
    openPage();
    QCoro::waitFor(WindowService::setFullscreen(true));
    page->_selectUser(userNamed(QStringLiteral("amina")));
    typeDigits(QStringLiteral("12"));
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_TRUE(page->pin().isEmpty());
    EXPECT_TRUE(page->selectedUser().has_value());
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_FALSE(page->selectedUser().has_value());
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_TRUE(waitUntil([] { return !WindowService::isFullscreenNotifier().value(); }, 5000));
}

TEST_F(LoginPageTest, PasswordSignInRefusalAndEmptyField)
{
    store.addUser({.username = QStringLiteral("karim"), .password = QStringLiteral("s3cret!")});
    openPage();
    page->_selectUser(userNamed(QStringLiteral("karim")));
    ASSERT_EQ(page->mode(), LoginMode::password);

    // An empty field for a user with a password: nothing happens and nothing shows.
    QCoro::waitFor(page->_submitPassword());
    EXPECT_FALSE(page->isBusy());
    EXPECT_FALSE(page->error().has_value());

    // Digits typed go into the field, not into the PIN; the page passes them on.
    page->passwordField()->setFocus();
    QTest::keyClicks(page->passwordField(), QStringLiteral("12x"));
    EXPECT_EQ(page->passwordField()->text(), QStringLiteral("12x"));
    EXPECT_TRUE(page->pin().isEmpty());
    EXPECT_FALSE(press(Qt::Key_1, QStringLiteral("1")));

    QCoro::waitFor(page->_submitPassword());
    EXPECT_FALSE(store.loggedIn());
    EXPECT_TRUE(page->passwordField()->text().isEmpty());
    EXPECT_EQ(page->error(), QStringLiteral("Invalid username or password"));
    EXPECT_EQ(page->passwordError()->text(), QStringLiteral("Invalid username or password"));
    EXPECT_FALSE(page->passwordError()->isHidden());
    EXPECT_FALSE(page->isShaking());

    // Typing leaves the error; the next submission clears it and signs in.
    QTest::keyClicks(page->passwordField(), QStringLiteral("s3cret!"));
    EXPECT_TRUE(page->error().has_value());
    QTest::keyClick(page->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return store.loggedIn(); }));
    EXPECT_FALSE(page->error().has_value());
}

TEST_F(LoginPageTest, InvalidCredentialsTextComesFromTheCatalogueWithArabicForOtherLanguages)
{
    const QString ar = LoginPage::invalidCredentialsText(QStringLiteral("ar"));
    EXPECT_EQ(LoginPage::invalidCredentialsText(QStringLiteral("en")),
              QStringLiteral("Invalid username or password"));
    EXPECT_NE(LoginPage::invalidCredentialsText(QStringLiteral("fr")), ar);
    EXPECT_EQ(LoginPage::invalidCredentialsText(QStringLiteral("de")), ar);
    EXPECT_EQ(ar, QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة"));
}

TEST_F(LoginPageTest, NoPasswordUserIsCompactAndSignsInWithTheEmptyField)
{
    // Only the first-run administrator has no password and still signs in.
    store.addUser({.username = QStringLiteral("admin"), .role = QStringLiteral("admin")});
    openPage(QSize(1280, 900));
    EXPECT_FALSE(page->isCompact());
    page->_selectUser(userNamed(QStringLiteral("admin")));
    EXPECT_EQ(page->mode(), LoginMode::noPassword);
    EXPECT_TRUE(page->isCompact());
    QCoro::waitFor(page->_submitPassword());
    EXPECT_TRUE(waitUntil([&] { return store.loggedIn() || !page->isBusy(); }));
    EXPECT_TRUE(store.loggedIn());
}

TEST_F(LoginPageTest, ReaderTypingIsToldFromPeopleByTiming)
{
    const qint64 id = store.addUser(
        {.username = QStringLiteral("nadia"), .password = QStringLiteral("n-pass-9")});
    const auto badges = store.container->read(badgeLoginServiceProvider);
    ASSERT_TRUE(badges);
    QCoro::waitFor(badges->bindBadge(QStringLiteral("K7Q2"), id));
    FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    ScopedClock scoped(clock);
    openPage();

    const auto typeChars = [&](const QString& text, int gapMs) {
        for (const QChar c : text) {
            clock.advanceMs(gapMs);
            EXPECT_TRUE(press(Qt::Key_A, QString(c)));
        }
    };

    // Three characters and Enter are passed on.
    typeChars(QStringLiteral("abc"), 30);
    EXPECT_FALSE(press(Qt::Key_Return));
    EXPECT_FALSE(page->isBusy());

    // A pause of more than 800 ms drops what came before.
    typeChars(QStringLiteral("zz"), 30);
    clock.advanceMs(801);
    EXPECT_TRUE(press(Qt::Key_A, QStringLiteral("K")));
    typeChars(QStringLiteral("7Q2"), 40);
    EXPECT_EQ(page->scanBuffer(), QStringLiteral("K7Q2"));

    // Enter more than 900 ms after the last character finds an empty buffer.
    clock.advanceMs(901);
    EXPECT_FALSE(press(Qt::Key_Return));
    EXPECT_TRUE(page->scanBuffer().isEmpty());
    EXPECT_FALSE(page->isBusy());

    // Four quick characters and Enter: the bound badge signs its user in.
    typeChars(QStringLiteral("K7Q2"), 40);
    clock.advanceMs(20);
    EXPECT_TRUE(press(Qt::Key_Enter));
    EXPECT_TRUE(page->isBusy());
    ASSERT_TRUE(waitUntil([&] { return store.loggedIn(); }));
    EXPECT_EQ(store.container->read(authProvider).userId, id);
}

TEST_F(LoginPageTest, RefusedBadgeShowsNoTextWithoutAUserAndShortCodesStartNothing)
{
    store.addUser({.username = QStringLiteral("nadia"), .password = QStringLiteral("n-pass-9")});
    openPage();
    QCoro::waitFor(page->_submitBadgeLogin(QStringLiteral("  ab  ")));
    EXPECT_FALSE(page->isBusy());
    EXPECT_FALSE(page->error().has_value());

    QCoro::waitFor(page->_submitBadgeLogin(QStringLiteral("UNKNOWN-CARD")));
    EXPECT_FALSE(store.loggedIn());
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(page->error(), QStringLiteral("Unrecognized NFC badge or QR code"));
    EXPECT_EQ(page->mode(), LoginMode::noUser);

    // In password mode the refusal shows under the field.
    page->_selectUser(userNamed(QStringLiteral("nadia")));
    QCoro::waitFor(page->_submitBadgeLogin(QStringLiteral("UNKNOWN-CARD")));
    EXPECT_EQ(page->passwordError()->text(), QStringLiteral("Unrecognized NFC badge or QR code"));
}

TEST_F(LoginPageTest, BadgeBoundInAnotherStoreDoesNotSignIn)
{
    const qint64 id = store.addUser(
        {.username = QStringLiteral("nadia"), .password = QStringLiteral("n-pass-9")});
    // The same key store, but the map of another store's file.
    BadgeLoginService otherStore(store.secrets, QStringLiteral("other_store.db"));
    QCoro::waitFor(otherStore.bindBadge(QStringLiteral("CARD-OTHER"), id));
    openPage();
    QCoro::waitFor(page->_submitBadgeLogin(QStringLiteral("CARD-OTHER")));
    EXPECT_FALSE(store.loggedIn());
    EXPECT_EQ(page->error(), QStringLiteral("Unrecognized NFC badge or QR code"));
}

TEST_F(LoginPageTest, CodeFromTheBadgeDialogIsSubmittedAndShortOnesAreNot)
{
    const qint64 id = store.addUser(
        {.username = QStringLiteral("nadia"), .password = QStringLiteral("n-pass-9")});
    QCoro::waitFor(
        store.container->read(badgeLoginServiceProvider)->bindBadge(QStringLiteral("QR-55"), id));
    openPage();
    const auto throughDialog = [&](const QString& typed) {
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await page->_openNfcQrDialog();
            done = true;
        };
        auto task = run();
        login::NfcQrLoginDialog* dialog = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] { return (dialog = page->findChild<login::NfcQrLoginDialog*>()) != nullptr; }));
        dialog->field()->setText(typed);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return done; }));
        QCoro::waitFor(std::move(task));
    };
    throughDialog(QStringLiteral(" ab "));
    EXPECT_FALSE(page->isBusy());
    EXPECT_FALSE(page->error().has_value());
    throughDialog(QStringLiteral(" QR-55 "));
    ASSERT_TRUE(waitUntil([&] { return store.loggedIn(); }));
}

TEST_F(LoginPageTest, EscapeInThePasswordFieldReachesThePage)
{
    store.addUser({.username = QStringLiteral("karim"), .password = QStringLiteral("s3cret!")});
    openPage();
    page->activateWindow();
    page->_selectUser(userNamed(QStringLiteral("karim")));
    ASSERT_TRUE(waitUntil([&] { return page->passwordField()->hasFocus(); }, 3000));
    QTest::keyClick(page->passwordField(), Qt::Key_Escape);
    EXPECT_FALSE(page->selectedUser().has_value());
}

TEST_F(LoginPageTest, WidthHeightAndKeyboardChooseTheLayout)
{
    store.addUser({.username = QStringLiteral("amina"), .password = QStringLiteral("secret-pass")});
    openPage(QSize(699, 800));
    EXPECT_FALSE(page->isDesktopLayout());
    EXPECT_FALSE(page->clockShown());
    EXPECT_EQ(page->brandPanel(), nullptr);

    page->strip()->chooseSection(QStringLiteral("admin"));
    page->resize(700, 800);
    testing::pumpEvents(10);
    EXPECT_EQ(page->strip()->rememberedSection(), QStringLiteral("admin"));
    EXPECT_TRUE(page->isDesktopLayout());
    EXPECT_TRUE(page->clockShown());
    EXPECT_NE(page->brandPanel(), nullptr);
    EXPECT_FALSE(page->isCompact());

    page->setKeyboardInset(300);
    EXPECT_FALSE(page->clockShown());
    EXPECT_TRUE(page->isCompact());
    page->setKeyboardInset(0);
    page->resize(900, 719);
    testing::pumpEvents(10);
    EXPECT_TRUE(page->isCompact());

    // The window buttons stand 12 from the top and right edges.
    const QRect controls = page->windowControls()->geometry();
    EXPECT_EQ(controls.top(), 12);
    EXPECT_EQ(page->width() - controls.right() - 1, 12);
}

TEST_F(LoginPageTest, ALatinNameKeepsItsOrderInsideTheArabicGreeting)
{
    store.addUser({.username = QStringLiteral("amina"),
                   .pin = QStringLiteral("1234"),
                   .loginMode = QStringLiteral("pin"),
                   .displayName = QStringLiteral("Amina B.")});
    setCurrentLanguageCode(QStringLiteral("ar"));
    openPage(QSize(1280, 800));
    page->_selectUser(userNamed(QStringLiteral("amina")));
    const QString title = page->titleText();
    QTextLayout layout(title, QApplication::font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(4000);
    layout.endLayout();
    const int first = int(title.indexOf(QStringLiteral("Amina")));
    const int stop = int(title.indexOf(QStringLiteral("B."))) + 1;
    ASSERT_GE(first, 0);
    // The full stop stays after the name, to its right, instead of moving before it.
    // Measured inside the name, away from its edges with the Arabic text, whose cursor
    // positions Qt reports on either side.
    EXPECT_GT(line.cursorToX(stop), line.cursorToX(first + 1)) << title.toStdString();
}

TEST_F(LoginPageTest, PinKeysAreTallEnoughToTouchAt1280By720InEveryLanguage)
{
    store.addUser({.username = QStringLiteral("amina"),
                   .pin = QStringLiteral("1234"),
                   .loginMode = QStringLiteral("pin"),
                   .displayName = QStringLiteral("Amina B.")});
    store.addUser({.username = QStringLiteral("karim"), .password = QStringLiteral("p-2")});
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    for (const char* language : {"en", "fr", "ar"}) {
        const QString code = QString::fromLatin1(language);
        SCOPED_TRACE(language);
        setCurrentLanguageCode(code);
        AppTheme::applyTheme(*app, AppTheme::lightTheme(code, QColor::fromRgba(0xFF1E45E0)));
        QApplication::setLayoutDirection(code == QLatin1String("ar") ? Qt::RightToLeft
                                                                     : Qt::LeftToRight);
        openPage(QSize(1280, 720));
        ASSERT_TRUE(waitUntil([&] { return page->strip()->viewKind() == QLatin1String("list"); }));
        page->_selectUser(userNamed(QStringLiteral("amina")));
        testing::pumpEvents(50);
        PinKeypad* pad = page->numpad();
        QList<QAbstractButton*> keys = {pad->submitKey(), pad->backspaceKey()};
        for (int d = 0; d <= 9; ++d)
            keys.append(pad->digitKey(d));
        for (QAbstractButton* key : keys) {
            SCOPED_TRACE(key->text().toStdString());
            EXPECT_GE(key->height(), 48);
            // Whole on the page, not under its bottom edge.
            const QRect onPage(key->mapTo(page, QPoint(0, 0)), key->size());
            EXPECT_TRUE(page->rect().contains(onPage)) << onPage.bottom();
        }
        page->hide();
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    AppTheme::applyTheme(*app,
                         AppTheme::lightTheme(QStringLiteral("en"), QColor::fromRgba(0xFF1E45E0)));
}

TEST_F(LoginPageTest, PadLaysItselfOutFromItsSpace)
{
    PinKeypad pad(
        PinEntryLook::loginCard, {}, [](int) {}, [] {}, [] {});
    struct Case
    {
        QSizeF available;
        double gap;
        double keyWidth;
        double keyHeight;
    };
    const Case cases[] = {
        {{300, 400}, 10, (300 - 20) / 3.0, (400 - 30) / 4.0},
        {{600, 1000},
         10,
         (420 - 20) / 3.0,
         (420 - 20) / 3.0}, // width capped, height capped at the width
        {{200, 0}, 8, (240 - 16) / 3.0, 0.7 * (240 - 16) / 3.0}, // no room: 0.7 x width
        {{300, 150}, 10, (300 - 20) / 3.0, 48}, // little room: never below a finger's size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available.width());
        pad.place(c.available);
        EXPECT_DOUBLE_EQ(pad.gap(), c.gap);
        EXPECT_DOUBLE_EQ(pad.keyWidth(), c.keyWidth);
        EXPECT_DOUBLE_EQ(pad.keyHeight(), c.keyHeight);
    }
}

TEST_F(LoginPageTest, RendersInFrenchAndArabicLightAndDark)
{
    store.addUser({.username = QStringLiteral("amina"),
                   .pin = QStringLiteral("1234"),
                   .password = QStringLiteral("p-1"),
                   .loginMode = QStringLiteral("pin"),
                   .displayName = QStringLiteral("Amina B.")});
    store.addUser({.username = QStringLiteral("karim"),
                   .role = QStringLiteral("admin"),
                   .password = QStringLiteral("p-2")});
    store.addUser({.username = QStringLiteral("chef"),
                   .role = QStringLiteral("kitchen_chef"),
                   .password = QStringLiteral("p-3")});
    const QString dir = testing::loginShotsDir(store.folders);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    for (const QString& code : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(
                (code + (dark ? QStringLiteral(" dark") : QStringLiteral(" light"))).toStdString());
            setCurrentLanguageCode(code);
            const QColor brand = QColor::fromRgba(0xFF1E45E0);
            AppTheme::applyTheme(*app, dark ? AppTheme::darkTheme(code, brand)
                                            : AppTheme::lightTheme(code, brand));
            QApplication::setLayoutDirection(code == QLatin1String("ar") ? Qt::RightToLeft
                                                                         : Qt::LeftToRight);
            const QString tag = code + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));

            openPage(QSize(1280, 800));
            ASSERT_TRUE(
                waitUntil([&] { return page->strip()->viewKind() == QLatin1String("list"); }));
            testing::pumpEvents(50);
            EXPECT_EQ(page->titleText(), code == QLatin1String("fr")
                                             ? QStringLiteral("Bon retour !")
                                             : QStringLiteral("مرحباً بعودتك!"));
            QImage shot = page->grab().toImage();
            EXPECT_TRUE(
                shot.save(dir + QStringLiteral("/login_desktop_") + tag + QStringLiteral(".png")));
            // The page keeps its own dark palette whatever the theme.
            EXPECT_LT(QColor(shot.pixel(shot.width() / 2, shot.height() - 100)).lightness(), 80);

            page->_selectUser(userNamed(QStringLiteral("amina")));
            typeDigits(QStringLiteral("12"));
            testing::pumpEvents(250);
            EXPECT_TRUE(page->grab().save(dir + QStringLiteral("/login_pin_") + tag
                                          + QStringLiteral(".png")));

            page->_selectUser(userNamed(QStringLiteral("karim")));
            QCoro::waitFor(page->_submitBadgeLogin(QStringLiteral("NOPE-1")));
            testing::pumpEvents(250);
            EXPECT_TRUE(page->grab().save(dir + QStringLiteral("/login_password_error_") + tag
                                          + QStringLiteral(".png")));

            page->resize(420, 820);
            page->_switchUser();
            testing::pumpEvents(100);
            EXPECT_FALSE(page->isDesktopLayout());
            EXPECT_TRUE(page->grab().save(dir + QStringLiteral("/login_mobile_") + tag
                                          + QStringLiteral(".png")));
            page->close();
        }
    }
    AppTheme::applyTheme(*app,
                         AppTheme::lightTheme(QStringLiteral("en"), QColor::fromRgba(0xFF1E45E0)));
}

} // namespace
} // namespace varnek
