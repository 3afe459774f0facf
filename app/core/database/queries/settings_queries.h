#pragma once

// The single-row tables business_settings, merchant_thresholds, sync_state and
// loyalty_settings: one row each, key 1. Reads bring a missing row back with its defaults;
// writes insert row 1 when it is missing and otherwise write only the values the caller
// gave. Nothing is cached: the business settings row is read for every receipt and must
// reflect the last save.

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/database/app_database.h"
#include "core/database/tables/business_settings_table.h"
#include "core/database/tables/loyalty_settings_table.h"
#include "core/database/tables/merchant_thresholds_table.h"
#include "core/database/tables/sync_state_table.h"

namespace varnek {

class SettingsQueries
{
public:
    explicit SettingsQueries(AppDatabase& db);

    QCoro::Task<BusinessSetting> getBusinessSettings();
    // `fromSync` only for a row applied from the cloud or the relay: it keeps the change
    // time that came with it. Every other save is stamped with the current time.
    QCoro::Task<> updateBusinessSettings(BusinessSettingsCompanion values, bool fromSync = false);
    // The row, or its absence, now and after every write to the table; nothing is created.
    StreamSource<std::optional<BusinessSetting>> watchBusinessSettings();

    QCoro::Task<MerchantThreshold> getMerchantThresholds();
    QCoro::Task<> updateMerchantThresholds(MerchantThresholdsCompanion values);
    // Back to every default, whatever the row held.
    QCoro::Task<> resetMerchantThresholds();
    // The row now and after every write to the table; a moment without row 1 is an error
    // event, and the stream goes on.
    StreamSource<MerchantThreshold> watchMerchantThresholds();

    QCoro::Task<SyncStateData> getSyncState();
    QCoro::Task<> updateSyncState(SyncStateCompanion values);
    StreamSource<SyncStateData> watchSyncState();

    // No change time is stamped on this row.
    QCoro::Task<LoyaltySetting> getLoyaltySettings();
    QCoro::Task<> updateLoyaltySettings(LoyaltySettingsCompanion values);
    StreamSource<LoyaltySetting> watchLoyaltySettings();

    // The same on one connection (a writer job or a transaction). The get* forms insert a
    // missing row, so they need a connection that may write; the select* forms only read.
    static std::optional<BusinessSetting> selectBusinessSettings(SqlConnection& connection);
    static BusinessSetting getBusinessSettings(SqlConnection& connection);
    static void updateBusinessSettings(SqlConnection& connection, BusinessSettingsCompanion values,
                                       bool fromSync = false);

    static std::optional<MerchantThreshold> selectMerchantThresholds(SqlConnection& connection);
    static MerchantThreshold getMerchantThresholds(SqlConnection& connection);
    static void updateMerchantThresholds(SqlConnection& connection,
                                         MerchantThresholdsCompanion values);
    static void resetMerchantThresholds(SqlConnection& connection);

    static std::optional<SyncStateData> selectSyncState(SqlConnection& connection);
    static SyncStateData getSyncState(SqlConnection& connection);
    static void updateSyncState(SqlConnection& connection, SyncStateCompanion values);

    static std::optional<LoyaltySetting> selectLoyaltySettings(SqlConnection& connection);
    static LoyaltySetting getLoyaltySettings(SqlConnection& connection);
    static void updateLoyaltySettings(SqlConnection& connection, LoyaltySettingsCompanion values);

private:
    AppDatabase* m_db;
};

} // namespace varnek
