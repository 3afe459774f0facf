// The single-row settings tables on a real store file: rows that went missing come back,
// writes touch only the values given, and the change time follows local saves only.
#include <gtest/gtest.h>

#include <QDateTime>

#include "core/database/queries/settings_queries.h"
#include "core/database/schema_creation.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

class SettingsQueriesTest : public ::testing::Test
{
protected:
    int count(const QString& table)
    {
        return QCoro::waitFor(db.select(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)))
            .rows.at(0)
            .at(0)
            .toInt();
    }
    void empty(const QString& table)
    {
        QCoro::waitFor(db.execute(QStringLiteral("DELETE FROM %1").arg(table), {}, {table}));
    }
    QVariant stored(const QString& table, const QString& column)
    {
        return QCoro::waitFor(
                   db.select(QStringLiteral("SELECT %1 FROM %2 WHERE id = 1").arg(column, table)))
            .rows.at(0)
            .at(0);
    }
    void TearDown() override { QCoro::waitFor(db.close()); }

    testing::TempFolders folders;
    AppDatabase db{QStringLiteral("settings.db"), storeSchemaHooks()};
    SettingsQueries queries{db};
};

TEST_F(SettingsQueriesTest, ReadsCreateAMissingRowOnceWithItsDefaults)
{
    for (const char* table : {"business_settings", "merchant_thresholds", "sync_state"})
        empty(QString::fromLatin1(table));

    const BusinessSetting settings = QCoro::waitFor(queries.getBusinessSettings());
    EXPECT_EQ(settings.id, 1);
    EXPECT_EQ(settings.name, QString());
    EXPECT_EQ(settings.tvaRate, 20.0);
    EXPECT_FALSE(settings.tvaEnabled);
    EXPECT_EQ(settings.businessType, QStringLiteral("general"));
    EXPECT_FALSE(settings.updatedAtSync.has_value());
    EXPECT_EQ(QCoro::waitFor(queries.getBusinessSettings()), settings);
    EXPECT_EQ(count(QStringLiteral("business_settings")), 1);

    const MerchantThreshold thresholds = QCoro::waitFor(queries.getMerchantThresholds());
    EXPECT_EQ(thresholds.id, 1);
    EXPECT_EQ(thresholds.coverDays, 30);
    EXPECT_EQ(QCoro::waitFor(queries.getMerchantThresholds()), thresholds);
    EXPECT_EQ(count(QStringLiteral("merchant_thresholds")), 1);

    const SyncStateData sync = QCoro::waitFor(queries.getSyncState());
    EXPECT_EQ(sync.id, 1);
    EXPECT_FALSE(sync.enabled);
    EXPECT_EQ(sync.tenantId, QStringLiteral("default"));
    EXPECT_FALSE(sync.lastPullAt.has_value());
    EXPECT_EQ(QCoro::waitFor(queries.getSyncState()), sync);
    EXPECT_EQ(count(QStringLiteral("sync_state")), 1);
}

TEST_F(SettingsQueriesTest, RowOneIsCreatedEvenWhenSqliteWouldNumberItOtherwise)
{
    // A stray row 5 would make SQLite's own numbering give 6 to a row without an id.
    QCoro::waitFor(
        db.execute(QStringLiteral("DELETE FROM sync_state"), {}, {QStringLiteral("sync_state")}));
    QCoro::waitFor(
        db.execute(QStringLiteral("INSERT INTO sync_state (id, tenant_id) VALUES (5, 'x')")));
    EXPECT_EQ(QCoro::waitFor(queries.getSyncState()).id, 1);
    EXPECT_EQ(QCoro::waitFor(queries.getSyncState()).tenantId, QStringLiteral("default"));
    EXPECT_EQ(count(QStringLiteral("sync_state")), 2);
}

TEST_F(SettingsQueriesTest, SavingOnAnEmptyTableCreatesRowOneFromTheValuesAndDefaults)
{
    empty(QStringLiteral("business_settings"));
    BusinessSettingsCompanion values;
    values.name = QStringLiteral("Épicerie Atlas");
    values.id = qint64(9); // never chooses the row
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QCoro::waitFor(queries.updateBusinessSettings(values));
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    ASSERT_EQ(count(QStringLiteral("business_settings")), 1);
    const BusinessSetting row = QCoro::waitFor(queries.getBusinessSettings());
    EXPECT_EQ(row.id, 1);
    EXPECT_EQ(row.name, QStringLiteral("Épicerie Atlas"));
    ASSERT_TRUE(row.updatedAtSync.has_value());
    EXPECT_GE(*row.updatedAtSync, before);
    EXPECT_LE(*row.updatedAtSync, after);

    // Everything else is what a fresh row holds.
    empty(QStringLiteral("business_settings"));
    BusinessSetting fresh = QCoro::waitFor(queries.getBusinessSettings());
    fresh.name = row.name;
    fresh.updatedAtSync = row.updatedAtSync;
    EXPECT_EQ(row, fresh);
}

TEST_F(SettingsQueriesTest, ChangeTimeFollowsLocalSavesAndKeepsTheSyncedOne)
{
    const qint64 cloudTime = 1700000000; // 2023-11-14, long before this test
    struct Case
    {
        const char* what;
        bool fromSync;
        std::optional<std::optional<qint64>> given; // absent, null or a time
        std::function<bool(const QVariant& before, const QVariant& after)> expected;
    };
    const auto isNow = [](const QVariant&, const QVariant& after) {
        return std::abs(after.toLongLong() - QDateTime::currentSecsSinceEpoch()) <= 5;
    };
    const std::vector<Case> cases = {
        {"synced row with a time keeps it", true, std::optional<qint64>(cloudTime),
         [&](const QVariant&, const QVariant& after) { return after.toLongLong() == cloudTime; }},
        {"synced row without a time leaves the stored one", true, std::nullopt,
         [](const QVariant& before, const QVariant& after) { return after == before; }},
        {"local save of another time stamps now", false, std::optional<qint64>(cloudTime), isNow},
        {"local save of a null stamps now", false, std::optional<qint64>(std::nullopt), isNow},
        {"synced row with a null writes null", true, std::optional<qint64>(std::nullopt),
         [](const QVariant&, const QVariant& after) { return after.isNull(); }},
        {"local save without a time stamps now", false, std::nullopt, isNow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QCoro::waitFor(db.execute(
            QStringLiteral("UPDATE business_settings SET updated_at_sync = 1600000000")));
        const QVariant before = stored(QStringLiteral("business_settings"),
                                       QStringLiteral("updated_at_sync"));
        BusinessSettingsCompanion values;
        values.city = std::optional<QString>(QStringLiteral("Fès"));
        if (c.given)
            values.updatedAtSync = *c.given;
        QCoro::waitFor(queries.updateBusinessSettings(values, c.fromSync));
        const QVariant after = stored(QStringLiteral("business_settings"),
                                      QStringLiteral("updated_at_sync"));
        EXPECT_TRUE(c.expected(before, after)) << after.toString().toStdString();
        EXPECT_EQ(stored(QStringLiteral("business_settings"), QStringLiteral("city")).toString(),
                  QStringLiteral("Fès"));
    }
}

TEST_F(SettingsQueriesTest, UpdatesWriteOnlyThePresentColumnsOfRowOne)
{
    MerchantThresholdsCompanion all;
    all.deadStockMinCapital = 800.0;
    all.understockMultiplier = 0.25;
    QCoro::waitFor(queries.updateMerchantThresholds(all));
    const MerchantThreshold before = QCoro::waitFor(queries.getMerchantThresholds());

    MerchantThresholdsCompanion cover;
    cover.coverDays = qint64(45);
    cover.id = qint64(3);
    QCoro::waitFor(queries.updateMerchantThresholds(cover));
    MerchantThreshold expected = before;
    expected.coverDays = 45;
    EXPECT_EQ(QCoro::waitFor(queries.getMerchantThresholds()), expected);
    EXPECT_EQ(count(QStringLiteral("merchant_thresholds")), 1);

    // Sync state: an absent time keeps the stored one, a present null clears it.
    SyncStateCompanion pushed;
    pushed.lastPushAt = std::optional<qint64>(1710000000);
    pushed.lastPullAt = std::optional<qint64>(1710000100);
    QCoro::waitFor(queries.updateSyncState(pushed));
    SyncStateCompanion pulled;
    pulled.lastPullAt = std::optional<qint64>(std::nullopt);
    pulled.enabled = true;
    QCoro::waitFor(queries.updateSyncState(pulled));
    const SyncStateData sync = QCoro::waitFor(queries.getSyncState());
    EXPECT_EQ(sync.lastPushAt, std::optional<qint64>(1710000000));
    EXPECT_FALSE(sync.lastPullAt.has_value());
    EXPECT_TRUE(sync.enabled);
    EXPECT_EQ(sync.tenantId, QStringLiteral("default"));

    // On an empty table the values given make row 1.
    empty(QStringLiteral("sync_state"));
    SyncStateCompanion tenant;
    tenant.tenantId = QStringLiteral("shop-42");
    QCoro::waitFor(queries.updateSyncState(tenant));
    const SyncStateData created = QCoro::waitFor(queries.getSyncState());
    EXPECT_EQ(created.id, 1);
    EXPECT_EQ(created.tenantId, QStringLiteral("shop-42"));
    EXPECT_FALSE(created.enabled);
}

TEST_F(SettingsQueriesTest, ResetBringsBackEveryThresholdDefault)
{
    MerchantThresholdsCompanion values;
    values.deadStockMinCapital = 1.0;
    values.deadStockDaysSilent = qint64(2);
    values.marginDecayMinDropPct = 3.5;
    values.marginDecayLookbackDays = qint64(4);
    values.overstockMultiplier = 5.0;
    values.understockMultiplier = 6.0;
    values.coverDays = qint64(7);
    QCoro::waitFor(queries.updateMerchantThresholds(values));
    QCoro::waitFor(queries.resetMerchantThresholds());

    const MerchantThreshold row = QCoro::waitFor(queries.getMerchantThresholds());
    EXPECT_EQ(row.id, 1);
    EXPECT_EQ(row.deadStockMinCapital, 500.0);
    EXPECT_EQ(row.deadStockDaysSilent, 60);
    EXPECT_EQ(row.marginDecayMinDropPct, 3.0);
    EXPECT_EQ(row.marginDecayLookbackDays, 30);
    EXPECT_EQ(row.overstockMultiplier, 2.0);
    EXPECT_EQ(row.understockMultiplier, 0.5);
    EXPECT_EQ(row.coverDays, 30);

    // Also from an empty table.
    empty(QStringLiteral("merchant_thresholds"));
    QCoro::waitFor(queries.resetMerchantThresholds());
    EXPECT_EQ(count(QStringLiteral("merchant_thresholds")), 1);
}

TEST_F(SettingsQueriesTest, WatchesFollowWritesAndSurviveAMissingRow)
{
    std::vector<MerchantThreshold> rows;
    std::vector<QString> errors;
    auto watch = queries.watchMerchantThresholds()(
        StreamListener<MerchantThreshold>{[&](MerchantThreshold row) { rows.push_back(row); },
                                          [&](QString error) { errors.push_back(error); }});
    ASSERT_TRUE(testing::waitUntil([&] { return rows.size() == 1; }));
    EXPECT_EQ(rows[0].coverDays, 30);

    MerchantThresholdsCompanion cover;
    cover.coverDays = qint64(12);
    QCoro::waitFor(queries.updateMerchantThresholds(cover));
    ASSERT_TRUE(testing::waitUntil([&] { return rows.size() == 2; }));
    EXPECT_EQ(rows[1].coverDays, 12);

    QCoro::waitFor(queries.resetMerchantThresholds());
    ASSERT_TRUE(testing::waitUntil([&] { return rows.size() == 3; }));
    EXPECT_EQ(rows[2].coverDays, 30);

    // No row 1 for a moment: one error event, then the row again once it is back.
    empty(QStringLiteral("merchant_thresholds"));
    ASSERT_TRUE(testing::waitUntil([&] { return errors.size() == 1; }));
    QCoro::waitFor(queries.updateMerchantThresholds(cover));
    ASSERT_TRUE(testing::waitUntil([&] { return rows.size() == 4; }));
    EXPECT_EQ(rows[3].coverDays, 12);
    EXPECT_EQ(errors.size(), 1u);
    watch->cancel();

    std::vector<SyncStateData> states;
    auto syncWatch = queries.watchSyncState()(
        StreamListener<SyncStateData>{[&](SyncStateData row) { states.push_back(row); }});
    ASSERT_TRUE(testing::waitUntil([&] { return states.size() == 1; }));
    SyncStateCompanion enabled;
    enabled.enabled = true;
    QCoro::waitFor(queries.updateSyncState(enabled));
    ASSERT_TRUE(testing::waitUntil([&] { return states.size() == 2; }));
    EXPECT_TRUE(states[1].enabled);
    syncWatch->cancel();
}

TEST_F(SettingsQueriesTest, FailingStatementsFailTheCall)
{
    QCoro::waitFor(
        db.execute(QStringLiteral("DROP TABLE sync_state"), {}, {QStringLiteral("sync_state")}));
    EXPECT_FALSE(testing::errorOf(queries.getSyncState()).isEmpty());
    EXPECT_FALSE(testing::errorOf(queries.updateSyncState(SyncStateCompanion{})).isEmpty());

    // A trigger that refuses the insert of row 1: the read reports it instead of a row.
    empty(QStringLiteral("business_settings"));
    QCoro::waitFor(
        db.execute(QStringLiteral("CREATE TRIGGER refuse_settings BEFORE INSERT ON "
                                  "business_settings BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    EXPECT_TRUE(
        testing::errorOf(queries.getBusinessSettings()).contains(QStringLiteral("refused")));
    BusinessSettingsCompanion values;
    values.name = QStringLiteral("x");
    EXPECT_TRUE(testing::errorOf(queries.updateBusinessSettings(values))
                    .contains(QStringLiteral("refused")));
}

TEST_F(SettingsQueriesTest, ConnectionFormsWorkInsideATransaction)
{
    empty(QStringLiteral("business_settings"));
    const BusinessSetting row = QCoro::waitFor(db.transaction([](Transaction& tx) {
        BusinessSettingsCompanion values;
        values.deviceName = QStringLiteral("Caisse 2");
        SettingsQueries::updateBusinessSettings(tx.connection(), values);
        return SettingsQueries::getBusinessSettings(tx.connection());
    }));
    EXPECT_EQ(row.deviceName, QStringLiteral("Caisse 2"));
    EXPECT_EQ(QCoro::waitFor(queries.getBusinessSettings()), row);
}

} // namespace
} // namespace varnek
