#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "core/auth/auto_lock_service.h"
#include "core/l10n/current_language.h"
#include "core/providers/app_providers.h"
#include "core/providers/auth_provider.h"
#include "core/security/login_throttle.h"
#include "core/theme/app_theme.h"
#include "features/auth/lock_overlay.h"
#include "features/auth/lock_screen_gate.h"
#include "features/auth/ui/nfc_qr_login_dialog.h"
#include "platform/preferences.h"
#include "shared/widgets/pin_entry/pin_entry_view.h"
#include "support/auto_lock_fixture.h"
#include "support/shot_looks.h"
#include "support/task_result.h"
#include "support/wait.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;

TEST(LockScreenGateModes, TheRowDecidesHowToUnlock)
{
    struct Case
    {
        const char* name;
        std::optional<QString> pin;
        QString password;
        QString loginMode;
        LockUnlockMode mode;
    };
    const std::vector<Case> cases{
        {"PIN user", QStringLiteral("hash"), QString(), QStringLiteral("pin"), LockUnlockMode::pin},
        {"PIN user without PIN", std::nullopt, QStringLiteral("pw"), QStringLiteral("pin"),
         LockUnlockMode::password},
        {"blank PIN hash", QStringLiteral("  "), QStringLiteral("pw"), QStringLiteral("pin"),
         LockUnlockMode::password},
        {"password user with a PIN", QStringLiteral("hash"), QStringLiteral("pw"),
         QStringLiteral("password"), LockUnlockMode::password},
        {"no secret at all", std::nullopt, QStringLiteral(" "), QStringLiteral("password"),
         LockUnlockMode::noCredential},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        User user;
        user.pinHash = c.pin;
        user.passwordHash = c.password;
        user.loginMode = c.loginMode;
        EXPECT_EQ(lockUnlockModeFor(user), c.mode);
    }
    EXPECT_EQ(lockUnlockModeFor(std::nullopt), LockUnlockMode::password);
}

// Covers its parent in pure red, whatever the theme's sheet says.
class RedLayer final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

// The gate around a page with a filled field, shown in a window.
class LockScreenGateTest : public testing::AutoLockFixture
{
protected:
    LockScreenGateTest() { setCurrentLanguageCode(QStringLiteral("en")); }
    ~LockScreenGateTest() override { delete m_gate; }

    void build()
    {
        ProviderContainer& c = container();
        waitForPreferences();
        m_page = new QLineEdit(QStringLiteral("half-typed order"));
        m_gate = new LockScreenGate(c, m_page);
        m_gate->resize(800, 700);
        m_gate->show();
        m_page->setFocus();
    }
    void lock() { container().notifier(isLockedProvider)->set(true); }
    // Locks and waits for the screen to know its user.
    LockOverlay* lockAndLoad()
    {
        lock();
        LockOverlay* overlay = m_gate->overlay();
        EXPECT_NE(overlay, nullptr);
        if (overlay)
            testing::rethrowFailure(overlay->loaded());
        return overlay;
    }
    bool locked() { return container().read(isLockedProvider); }
    QString username() { return container().read(authProvider).username.value_or(QString()); }
    // Types keys with `gapMs` between them on the pinned clock.
    void type(LockOverlay* overlay, const QString& keys, qint64 gapMs)
    {
        for (QChar ch : keys) {
            clock().advanceMs(gapMs);
            QTest::keyClick(overlay, ch.toLatin1());
        }
    }
    void enter(LockOverlay* overlay) { QTest::keyClick(overlay, Qt::Key_Return); }

    QLineEdit* m_page = nullptr;
    LockScreenGate* m_gate = nullptr;
};

TEST_F(LockScreenGateTest, CoversThePageAndGivesItBackUnchanged)
{
    build();
    signInWithPin();
    ASSERT_TRUE(m_page->hasFocus());
    EXPECT_EQ(m_gate->overlay(), nullptr);

    lock();
    QPointer<LockOverlay> overlay = m_gate->overlay();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), m_gate->rect());
    // Out of reach: keys meant for the page do nothing.
    EXPECT_FALSE(m_page->isEnabled());
    QTest::keyClicks(m_page, QStringLiteral("xyz"));
    EXPECT_EQ(m_page->text(), QStringLiteral("half-typed order"));

    container().read(autoLockServiceProvider)->unlock();
    EXPECT_EQ(m_gate->overlay(), nullptr);
    // Gone on the next turn of the loop (plain event processing leaves deferred deletes).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(overlay.isNull());
    EXPECT_EQ(m_gate->child(), m_page);
    EXPECT_TRUE(m_page->isEnabled());
    EXPECT_EQ(m_page->text(), QStringLiteral("half-typed order"));
    EXPECT_TRUE(m_page->hasFocus());
}

TEST_F(LockScreenGateTest, SlowDigitsAndEnterRunThePinCheck)
{
    build();
    signInWithPin();
    LockOverlay* overlay = lockAndLoad();
    ASSERT_EQ(overlay->mode(), LockUnlockMode::pin);
    type(overlay, kPin, 800);
    EXPECT_EQ(overlay->pin(), kPin);
    EXPECT_EQ(overlay->scanBuffer().size(), 1);
    enter(overlay);
    ASSERT_TRUE(testing::waitUntil([&] { return !locked(); }));
    EXPECT_EQ(username(), QStringLiteral("youssef"));
}

TEST_F(LockScreenGateTest, QuickDigitsGoToTheBadgeCheckAndTheRightPinStillOpens)
{
    build();
    signInWithPin();
    LockOverlay* overlay = lockAndLoad();
    type(overlay, kPin, 100);
    EXPECT_EQ(overlay->scanBuffer(), kPin);
    EXPECT_FALSE(overlay->fastTyping());
    enter(overlay);
    ASSERT_TRUE(testing::waitUntil([&] { return !locked(); }));
}

TEST_F(LockScreenGateTest, AScannerBurstLeavesNoDigitsAndAnUnknownCodeIsRefused)
{
    build();
    signInWithPin();
    LockOverlay* overlay = lockAndLoad();
    type(overlay, QStringLiteral("7"), 800);
    type(overlay, QStringLiteral("3920"), 20);
    EXPECT_TRUE(overlay->fastTyping());
    EXPECT_TRUE(overlay->pin().isEmpty());
    enter(overlay);
    ASSERT_TRUE(testing::waitUntil([&] { return overlay->error().has_value(); }));
    EXPECT_EQ(*overlay->error(), QStringLiteral("Unrecognized NFC badge or barcode"));
    EXPECT_TRUE(overlay->shaking());
    EXPECT_TRUE(locked());
    timers().advance(400ms);
    EXPECT_FALSE(overlay->shaking());
}

TEST_F(LockScreenGateTest, TheSixthDigitChecksAtOnceAndAWrongPinShakes)
{
    build();
    signInWithPin();
    LockOverlay* overlay = lockAndLoad();
    for (int d : {1, 1, 1, 1, 1})
        overlay->enterDigit(d);
    EXPECT_FALSE(overlay->busy());
    overlay->enterDigit(1);
    EXPECT_TRUE(overlay->busy());
    overlay->enterDigit(2); // no seventh digit
    ASSERT_TRUE(testing::waitUntil([&] { return overlay->error().has_value(); }));
    EXPECT_EQ(*overlay->error(), QStringLiteral("Wrong PIN"));
    EXPECT_TRUE(overlay->pin().isEmpty());
    EXPECT_TRUE(overlay->shaking());
    EXPECT_TRUE(locked());
    // The next digit clears the message.
    overlay->enterDigit(4);
    EXPECT_FALSE(overlay->error().has_value());
}

TEST_F(LockScreenGateTest, WrongPinsCountTowardTheLoginThrottle)
{
    build();
    signInWithPin();
    LockOverlay* overlay = lockAndLoad();
    for (int attempt = 0; attempt < 5; ++attempt) {
        for (int d : {9, 9, 9, 9})
            overlay->enterDigit(d);
        overlay->submitPin();
        ASSERT_TRUE(testing::waitUntil([&] { return !overlay->busy(); }));
    }
    // Blocked now: even the right PIN is refused until the window has passed.
    for (QChar ch : kPin)
        overlay->enterDigit(ch.digitValue());
    overlay->submitPin();
    ASSERT_TRUE(testing::waitUntil([&] { return !overlay->busy(); }));
    EXPECT_TRUE(locked());
    EXPECT_EQ(*overlay->error(), QStringLiteral("Too many tries. Try again in 15 min."));

    clock().advanceMs(901 * 1000);
    for (QChar ch : kPin)
        overlay->enterDigit(ch.digitValue());
    overlay->submitPin();
    ASSERT_TRUE(testing::waitUntil([&] { return !locked(); }));
}

// A scanner left on the till reads products into the lock screen: each is one refused
// scan, and none of them wears down the locked user's own PIN.
TEST_F(LockScreenGateTest, ProductBarcodesScannedOnTheLockScreenLeaveThePinWorking)
{
    build();
    signInWithPin();
    LockOverlay* overlay = lockAndLoad();
    for (const char* product :
         {"6111234567890", "6111234567891", "6111234567892", "6111234567893", "6111234567894"}) {
        clock().advanceMs(1'000);
        type(overlay, QString::fromLatin1(product), 20);
        enter(overlay);
        ASSERT_TRUE(testing::waitUntil([&] { return !overlay->busy(); }));
        ASSERT_TRUE(overlay->error().has_value());
        EXPECT_EQ(*overlay->error(), QStringLiteral("Unrecognized NFC badge or barcode"));
    }
    for (QChar ch : kPin)
        overlay->enterDigit(ch.digitValue());
    overlay->submitPin();
    ASSERT_TRUE(testing::waitUntil([&] { return !locked(); }));
    EXPECT_EQ(username(), QStringLiteral("youssef"));
}

// Wrong passwords count against the locked user only: a colleague's PIN typed as a badge
// still opens the screen afterwards.
TEST_F(LockScreenGateTest, WrongPasswordsDoNotBlockTheDevicesBadges)
{
    build();
    addUser(QStringLiteral("karim"), std::nullopt, QStringLiteral("7351"), QStringLiteral("pin"));
    signInWithPassword();
    LockOverlay* overlay = lockAndLoad();
    for (int attempt = 0; attempt < 5; ++attempt) {
        overlay->passwordField()->setText(QStringLiteral("typo-%1").arg(attempt));
        overlay->submitPassword();
        ASSERT_TRUE(testing::waitUntil([&] { return !overlay->busy(); }));
        ASSERT_TRUE(overlay->error().has_value());
        EXPECT_EQ(*overlay->error(), QStringLiteral("Wrong password or badge"));
    }
    const auto db = container().read(databaseProvider);
    EXPECT_FALSE(QCoro::waitFor(LoginThrottle::isBlocked(db, LoginThrottle::kBadgeKey)));
    overlay->passwordField()->setText(QStringLiteral("7351"));
    overlay->submitPassword();
    ASSERT_TRUE(testing::waitUntil([&] { return !locked(); }));
    EXPECT_EQ(username(), QStringLiteral("karim"));
}

TEST_F(LockScreenGateTest, PasswordFieldTakesPasswordsAndBadges)
{
    build();
    signInWithPassword();
    LockOverlay* overlay = lockAndLoad();
    ASSERT_EQ(overlay->mode(), LockUnlockMode::password);
    // Keys belong to the field in this mode.
    type(overlay, QStringLiteral("1234"), 100);
    EXPECT_TRUE(overlay->scanBuffer().isEmpty());

    overlay->passwordField()->setText(QStringLiteral("not-it"));
    overlay->submitPassword();
    ASSERT_TRUE(testing::waitUntil([&] { return overlay->error().has_value(); }));
    EXPECT_EQ(*overlay->error(), QStringLiteral("Wrong password or badge"));
    EXPECT_TRUE(overlay->passwordField()->text().isEmpty());

    // Another user's credentials open the screen as that user.
    addUser(QStringLiteral("karim"), QStringLiteral("karim-pass"), std::nullopt,
            QStringLiteral("password"));
    overlay->passwordField()->setText(QStringLiteral("karim:karim-pass"));
    QTest::keyClick(overlay->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return !locked(); }));
    EXPECT_EQ(username(), QStringLiteral("karim"));
}

TEST_F(LockScreenGateTest, PinKeysAreTallEnoughToTouchAt1280By720InEveryLanguage)
{
    build();
    m_gate->resize(1280, 720);
    for (const char* language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        setCurrentLanguageCode(QString::fromLatin1(language));
        m_gate->setLayoutDirection(qstrcmp(language, "ar") == 0 ? Qt::RightToLeft
                                                                : Qt::LeftToRight);
        signInWithPin();
        LockOverlay* overlay = lockAndLoad();
        ASSERT_NE(overlay, nullptr);
        testing::pumpEvents(50);
        PinKeypad* pad = overlay->pinEntry()->keypad();
        QList<QAbstractButton*> keys = {pad->submitKey(), pad->backspaceKey()};
        for (int d = 0; d <= 9; ++d)
            keys.append(pad->digitKey(d));
        for (QAbstractButton* key : keys) {
            EXPECT_GE(key->height(), 48);
            const QRect shown(key->mapTo(overlay, QPoint(0, 0)), key->size());
            EXPECT_TRUE(overlay->rect().contains(shown)) << shown.bottom();
        }
        overlay->switchUser();
        testing::pumpEvents(20);
    }
    setCurrentLanguageCode(QStringLiteral("en"));
}

TEST_F(LockScreenGateTest, TheLockedPageDoesNotShowThroughTheInputs)
{
    build();
    // A loud page, so that any of it showing through the lock screen is seen as red.
    // The lock screen's boxes take their fill from the theme's sheet, as in the app.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    AppTheme::applyTheme(*app,
                         AppTheme::darkTheme(QStringLiteral("en"), QColor::fromRgba(0xFF1E45E0)));
    RedLayer loud(m_gate);
    loud.setGeometry(m_gate->rect());
    loud.show();
    const auto redShown = [this](QWidget* inside, QPoint at) {
        const QImage shot = m_gate->grab().toImage();
        const QColor c = shot.pixelColor(inside->mapTo(m_gate, at));
        return c.red() - std::max(c.green(), c.blue());
    };
    struct Case
    {
        const char* name;
        bool pin;
    };
    for (const Case& c : {Case{"PIN key", true}, Case{"password box", false}}) {
        SCOPED_TRACE(c.name);
        LockOverlay* overlay = nullptr;
        if (c.pin)
            signInWithPin();
        else
            signInWithPassword();
        overlay = lockAndLoad();
        ASSERT_NE(overlay, nullptr);
        testing::pumpEvents(50);
        // The backdrop itself only dims the page: there the red still shows.
        EXPECT_GT(redShown(overlay, QPoint(4, 4)), 8);
        QWidget* input = c.pin ? static_cast<QWidget*>(overlay->pinEntry()->keypad()->digitKey(5))
                               : overlay->passwordField()->parentWidget();
        ASSERT_TRUE(input->isVisible());
        // Beside the label, inside the rounded corners.
        EXPECT_LE(redShown(input, QPoint(9, input->height() / 2)), 1);
        overlay->switchUser();
        testing::pumpEvents(20);
    }
}

TEST_F(LockScreenGateTest, SwitchUserLogsOutAndKeepsTheDailyLock)
{
    prefs().setBool(QStringLiteral("poslock_inactivity_enabled"), true);
    prefs().setInt(QStringLiteral("auto_lock_minutes"), 5);
    prefs().setBool(QStringLiteral("poslock_scheduled_enabled"), true);
    build();
    signInWithPin();
    const auto service = container().read(autoLockServiceProvider);
    service->reset();
    service->rescheduleDailyLock();
    ASSERT_TRUE(service->dailyTimerActive());
    LockOverlay* overlay = lockAndLoad();

    overlay->switchUser();
    EXPECT_FALSE(locked());
    EXPECT_FALSE(container().read(authProvider).isLoggedIn);
    EXPECT_FALSE(service->inactivityTimerActive());
    // The shop's closing-time lock still comes for the next cashier.
    EXPECT_TRUE(service->dailyTimerActive());
    signInWithPassword();
    pass(std::chrono::seconds(clock().now().secsTo(*service->dailyLockDue())));
    ASSERT_TRUE(testing::waitUntil([&] { return locked(); }));
}

TEST_F(LockScreenGateTest, TheBadgeDialogTakesTheKeysAndHandsBackItsCode)
{
    // The badge dialog is another feature's: a stand-in keeps the code callback.
    std::function<void(QString)> reportCode;
    m_extraOverrides.push_back(lockBadgeDialogProvider.overrideWithValue(
        [&reportCode](QWidget* host, std::function<void(QString)> onCode,
                      std::function<void()>) -> QWidget* {
            reportCode = std::move(onCode);
            return new QWidget(host);
        }));
    build();
    signInWithPin();
    LockOverlay* overlay = lockAndLoad();
    overlay->openBadgeDialog();
    ASSERT_TRUE(overlay->badgeDialogShown());
    type(overlay, kPin, 800);
    EXPECT_TRUE(overlay->pin().isEmpty());
    EXPECT_TRUE(overlay->scanBuffer().isEmpty());
    ASSERT_TRUE(reportCode);
    reportCode(kPin);
    EXPECT_FALSE(overlay->badgeDialogShown());
    ASSERT_TRUE(testing::waitUntil([&] { return !locked(); }));
}

TEST_F(LockScreenGateTest, TheBadgeButtonOpensTheBadgeDialogInsideTheLockScreen)
{
    build();
    signInWithPin();
    LockOverlay* overlay = lockAndLoad();
    overlay->openBadgeDialog();
    EXPECT_TRUE(overlay->badgeDialogShown());
    auto* dialog = overlay->findChild<login::NfcQrLoginDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_TRUE(locked());
}

TEST_F(LockScreenGateTest, RendersPinPasswordAndNarrowInFrenchAndArabic)
{
    const bool shot = testing::forEachShotLook(
        {QStringLiteral("fr"), QStringLiteral("ar")},
        [this](const QString& folder, const QString& tone, const QString& language) {
            QApplication::setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft
                                                                             : Qt::LeftToRight);
            const auto save = [&](LockOverlay* overlay, const QString& what) {
                testing::pumpEvents(250);
                const QString name =
                    QStringLiteral("%1/lock_%2_%3_%4.png").arg(folder, what, tone, language);
                EXPECT_TRUE(overlay->grab().save(name)) << name.toStdString();
            };
            if (!m_gate)
                build();
            m_gate->resize(800, 700);
            signInWithPin();
            LockOverlay* overlay = lockAndLoad();
            ASSERT_NE(overlay, nullptr);
            for (int d : {4, 8})
                overlay->enterDigit(d);
            save(overlay, QStringLiteral("pin"));
            for (int d : {1, 1})
                overlay->enterDigit(d);
            overlay->submitPin();
            ASSERT_TRUE(testing::waitUntil([&] { return overlay->error().has_value(); }));
            timers().advance(400ms);
            save(overlay, QStringLiteral("pin_wrong"));
            m_gate->resize(420, 760);
            save(overlay, QStringLiteral("pin_narrow"));
            overlay->switchUser();

            m_gate->resize(800, 700);
            signInWithPassword();
            overlay = lockAndLoad();
            ASSERT_NE(overlay, nullptr);
            overlay->passwordField()->setText(QStringLiteral("typed"));
            save(overlay, QStringLiteral("password"));
            overlay->switchUser();
            QApplication::setLayoutDirection(Qt::LeftToRight);
        });
    if (!shot)
        GTEST_SKIP() << "VARNEK_SHOTS_DIR not set";
}

} // namespace
} // namespace varnek
