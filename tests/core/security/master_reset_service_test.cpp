#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/security/master_reset_service.h"
#include "platform/clock.h"

namespace varnek {
namespace {

// A key in the installation's form; the codes below were worked out with it by an
// independent implementation of the issuing side.
const QString kKey = QStringLiteral(
    "Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx7_Kx");
const QString kDevice = QStringLiteral(" vnk-dev-ab12-cd34-ef56-7890 ");
const QString kInstallation = QStringLiteral("shop-42");
const QString kCodeOf14th = QStringLiteral("PA#V-BEB5-RMRX");
const QString kCodeOf13th = QStringLiteral("TY57-PC8K-XVHJ");
const QString kCodeOf12th = QStringLiteral("84FK-MSZR-8687");

QDateTime utc(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

class MasterResetServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(MasterResetService::setRecoveryKey(kKey)); }
    void TearDown() override { MasterResetService::clearRecoveryKey(); }

    FixedClock clock{utc(2026, 3, 14, 0, 30)};
    ScopedClock scopedClock{clock};
};

TEST_F(MasterResetServiceTest, GeneratesTheIssuingSidesCodeForTheUtcDay)
{
    EXPECT_EQ(MasterResetService::generateCode(utc(2026, 3, 14, 0, 0), kDevice, kInstallation),
              kCodeOf14th);
    EXPECT_EQ(MasterResetService::generateCode(utc(2026, 3, 14, 23, 59), kDevice, kInstallation),
              kCodeOf14th);
    // Device and installation are trimmed and upper-cased before the MAC.
    EXPECT_EQ(MasterResetService::generateCode(utc(2026, 3, 13, 12),
                                               QStringLiteral("VNK-DEV-AB12-CD34-EF56-7890"),
                                               QStringLiteral(" SHOP-42")),
              kCodeOf13th);
    // The day is the UTC day even for a time given in local time.
    const QDateTime local = utc(2026, 3, 13, 23, 30).toLocalTime();
    EXPECT_EQ(MasterResetService::generateCode(local, kDevice, kInstallation), kCodeOf13th);
}

TEST_F(MasterResetServiceTest, AcceptsTodayAndYesterdayInAnyTypedShape)
{
    const QString accepted[] = {
        kCodeOf14th,
        QStringLiteral("pa#v-beb5-rmrx"),
        QStringLiteral("PA#VBEB5RMRX"),
        QStringLiteral(" PA#V BEB5 RMRX "),
        QStringLiteral("PA#V-BEB5\nRMRX"),
        kCodeOf13th,
    };
    for (const QString& input : accepted)
        EXPECT_TRUE(MasterResetService::verifyCode(kDevice, kInstallation, input))
            << input.toStdString();
}

TEST_F(MasterResetServiceTest, RefusesWhatIsNotTheCode)
{
    const struct
    {
        const char* why;
        QString device;
        QString installation;
        QString input;
    } refused[] = {
        {"two days old", kDevice, kInstallation, kCodeOf12th},
        {"11 symbols", kDevice, kInstallation, QStringLiteral("PA#V-BEB5-RMR")},
        {"13 symbols", kDevice, kInstallation, QStringLiteral("PA#V-BEB5-RMRXA")},
        // A zero is a look-alike outside the alphabet: dropped, leaving 11 symbols.
        {"look-alike", kDevice, kInstallation, QStringLiteral("PA#V-BEB5-RMR0")},
        {"other device", QStringLiteral("VNK-DEV-0000"), kInstallation, kCodeOf14th},
        {"other installation", kDevice, QStringLiteral("shop-43"), kCodeOf14th},
        {"empty device", QString(), kInstallation, kCodeOf14th},
        {"empty installation", kDevice, QString(), kCodeOf14th},
        {"empty input", kDevice, kInstallation, QString()},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(MasterResetService::verifyCode(c.device, c.installation, c.input)) << c.why;
}

TEST_F(MasterResetServiceTest, YesterdaysCodeExpiresWithTheNextUtcDay)
{
    clock.set(utc(2026, 3, 14, 23, 59));
    EXPECT_TRUE(MasterResetService::verifyCode(kDevice, kInstallation, kCodeOf13th));
    clock.set(utc(2026, 3, 15, 0, 0));
    EXPECT_FALSE(MasterResetService::verifyCode(kDevice, kInstallation, kCodeOf13th));
    EXPECT_TRUE(MasterResetService::verifyCode(kDevice, kInstallation, kCodeOf14th));
}

TEST_F(MasterResetServiceTest, WithoutAWellFormedKeyEveryCodeIsRefused)
{
    const QString badKeys[] = {
        QString(),
        kKey.left(73),
        kKey + QLatin1Char('x'),
        kKey.left(73) + QLatin1Char('+'),
    };
    for (const QString& key : badKeys) {
        EXPECT_FALSE(MasterResetService::setRecoveryKey(key)) << key.toStdString();
        EXPECT_FALSE(MasterResetService::hasRecoveryKey());
        EXPECT_TRUE(
            MasterResetService::generateCode(clock.now(), kDevice, kInstallation).isEmpty());
        EXPECT_FALSE(MasterResetService::verifyCode(kDevice, kInstallation, kCodeOf14th));
    }
}

} // namespace
} // namespace varnek
