#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "core/auth/auto_lock_service.h"
#include "core/l10n/current_language.h"
#include "features/settings/ui/pos_lock_settings_page.h"
#include "platform/preferences.h"
#include "support/auto_lock_fixture.h"
#include "support/shot_looks.h"
#include "support/task_result.h"
#include "support/wait.h"

namespace varnek {
namespace {

TEST(PosLockSettingsPageTime, PickerStartsFromWhatCanBeRead)
{
    struct Case
    {
        const char* stored;
        QTime start;
    };
    const std::vector<Case> cases{
        {"09:05", QTime(9, 5)}, {"22:00", QTime(22, 0)}, {"7", QTime(7, 0)},
        {"7:xx", QTime(7, 0)},  {"soon", QTime(22, 0)},  {"", QTime(22, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(PosLockSettingsPage::pickerStart(QString::fromLatin1(c.stored)), c.start);
    }
    EXPECT_EQ(PosLockSettingsPage::timeText(QTime(9, 5)), QStringLiteral("09:05"));
    EXPECT_EQ(PosLockSettingsPage::timeoutChoices(), (std::vector<int>{1, 3, 5, 10, 15, 30, 60}));
    EXPECT_EQ(PosLockSettingsPage::shownTimeout(15), 15);
    EXPECT_EQ(PosLockSettingsPage::shownTimeout(7), 5);
    EXPECT_EQ(PosLockSettingsPage::shownTimeout(0), 5);
}

class PosLockSettingsPageTest : public testing::AutoLockFixture
{
protected:
    PosLockSettingsPageTest() { setCurrentLanguageCode(QStringLiteral("en")); }

    std::unique_ptr<PosLockSettingsPage> open(
        testing::PreferencesState state = testing::PreferencesState::loads)
    {
        container(state);
        if (state == testing::PreferencesState::loads)
            waitForPreferences();
        return std::make_unique<PosLockSettingsPage>(container());
    }
};

TEST_F(PosLockSettingsPageTest, FirstVisitShowsTheDefaults)
{
    const auto page = open();
    EXPECT_FALSE(page->scheduledSwitch()->isChecked());
    EXPECT_FALSE(page->afterSaleSwitch()->isChecked());
    EXPECT_FALSE(page->inactivitySwitch()->isChecked());
    EXPECT_TRUE(page->showButtonSwitch()->isChecked());
    EXPECT_TRUE(page->timeRow()->isHidden());
    EXPECT_TRUE(page->timeoutRow()->isHidden());
}

TEST_F(PosLockSettingsPageTest, SwitchingInactivityOnStoresFiveMinutes)
{
    const auto page = open();
    page->inactivitySwitch()->click();
    EXPECT_EQ(prefs().getBool(QStringLiteral("poslock_inactivity_enabled")), true);
    EXPECT_EQ(prefs().getInt(QStringLiteral("auto_lock_minutes")), 5);
    EXPECT_FALSE(page->timeoutRow()->isHidden());
    EXPECT_EQ(page->timeoutBox()->currentText(), QStringLiteral("5"));
    page->timeoutBox()->setCurrentIndex(page->timeoutBox()->findData(15));
    Q_EMIT page->timeoutBox()->activated(page->timeoutBox()->currentIndex());
    EXPECT_EQ(prefs().getInt(QStringLiteral("auto_lock_minutes")), 15);

    page->afterSaleSwitch()->click();
    page->showButtonSwitch()->click();
    EXPECT_EQ(prefs().getBool(QStringLiteral("poslock_after_sale")), true);
    EXPECT_EQ(prefs().getBool(QStringLiteral("poslock_show_button")), false);
}

TEST_F(PosLockSettingsPageTest, AnOddStoredTimeoutShowsFiveAndKeepsItsValue)
{
    prefs().setBool(QStringLiteral("poslock_inactivity_enabled"), true);
    prefs().setInt(QStringLiteral("auto_lock_minutes"), 7);
    const auto page = open();
    EXPECT_EQ(page->timeoutBox()->currentText(), QStringLiteral("5"));
    EXPECT_EQ(container().read(autoLockMinutesProvider), 7);
    EXPECT_EQ(prefs().getInt(QStringLiteral("auto_lock_minutes")), 7);
}

TEST_F(PosLockSettingsPageTest, PickedTimeIsStoredWithLeadingZeros)
{
    prefs().setBool(QStringLiteral("poslock_scheduled_enabled"), true);
    prefs().setString(QStringLiteral("poslock_scheduled_time"), QStringLiteral("soon"));
    const auto page = open();
    EXPECT_FALSE(page->timeRow()->isHidden());
    EXPECT_EQ(page->timeValue()->text(), QStringLiteral("soon"));
    std::optional<QTime> offered;
    std::optional<QTime> answer;
    page->setTimePicker([&](QWidget*, QTime start) {
        offered = start;
        return testing::answered(answer);
    });
    testing::rethrowFailure(page->pickTime()); // cancelled
    EXPECT_EQ(offered, QTime(22, 0));
    EXPECT_EQ(prefs().getString(QStringLiteral("poslock_scheduled_time")), QStringLiteral("soon"));
    answer = QTime(9, 5);
    testing::rethrowFailure(page->pickTime());
    EXPECT_EQ(prefs().getString(QStringLiteral("poslock_scheduled_time")), QStringLiteral("09:05"));
    EXPECT_EQ(page->timeValue()->text(), QStringLiteral("09:05"));
}

TEST_F(PosLockSettingsPageTest, SwitchesSpringBackWhileThePreferencesAreNotLoaded)
{
    const auto page = open(testing::PreferencesState::neverLoaded);
    page->scheduledSwitch()->click();
    page->showButtonSwitch()->click();
    EXPECT_FALSE(page->scheduledSwitch()->isChecked());
    EXPECT_TRUE(page->showButtonSwitch()->isChecked());
    EXPECT_TRUE(page->timeRow()->isHidden());
    EXPECT_FALSE(prefs().contains(QStringLiteral("poslock_scheduled_enabled")));
}

TEST_F(PosLockSettingsPageTest, RendersInFrenchAndArabicLightAndDark)
{
    prefs().setBool(QStringLiteral("poslock_scheduled_enabled"), true);
    prefs().setString(QStringLiteral("poslock_scheduled_time"), QStringLiteral("22:30"));
    prefs().setBool(QStringLiteral("poslock_inactivity_enabled"), true);
    const bool shot = testing::forEachShotLook(
        {QStringLiteral("fr"), QStringLiteral("ar")},
        [this](const QString& folder, const QString& tone, const QString& language) {
            const auto page = open();
            page->setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft
                                                                     : Qt::LeftToRight);
            page->resize(900, 640);
            page->show();
            testing::pumpEvents(100);
            const QString name =
                QStringLiteral("%1/pos_lock_settings_%2_%3.png").arg(folder, tone, language);
            EXPECT_TRUE(page->grab().save(name)) << name.toStdString();
        });
    if (!shot)
        GTEST_SKIP() << "VARNEK_SHOTS_DIR not set";
}

} // namespace
} // namespace varnek
