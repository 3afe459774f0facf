#pragma once

// The loyalty programme's data: its settings row, the rewards catalogue the settings page
// edits, and stamp rewards, the single-use codes a customer gets for a full stamp card and
// later spends on an order. A customer's `stamp_earned` counts full cards not yet redeemed.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/queries/settings_queries.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/loyalty_rewards_table.h"
#include "core/database/tables/stamp_rewards_table.h"

namespace varnek {

// Every code drawn for a new stamp reward was already taken. Minting a duplicate instead
// would let one code be spent for two rewards.
class StampCodeExhausted : public std::runtime_error
{
public:
    explicit StampCodeExhausted(int draws);
};

class LoyaltyQueries
{
public:
    // Where new stamp reward codes come from; tests put their own in.
    using StampCodeSource = std::function<QString()>;
    // Codes are drawn until a free one comes, at most this many times.
    static constexpr int maxStampCodeDraws = 100;

    explicit LoyaltyQueries(AppDatabase& db, StampCodeSource codes = {});

    QCoro::Task<LoyaltySetting> getLoyaltySettings();
    QCoro::Task<> updateLoyaltySettings(LoyaltySettingsCompanion values);
    StreamSource<LoyaltySetting> watchLoyaltySettings();

    QCoro::Task<qint64> createLoyaltyReward(LoyaltyRewardsCompanion values);
    // Deleted or not; fails when no reward has the id.
    QCoro::Task<LoyaltyReward> getLoyaltyRewardById(qint64 id);
    // Only the present columns; deleted rewards too. The number of rows changed.
    QCoro::Task<int> updateLoyaltyReward(qint64 id, LoyaltyRewardsCompanion values);
    QCoro::Task<int> softDeleteLoyaltyReward(qint64 id);
    // Rewards not deleted (inactive ones included) by display order, then id; now and after
    // every change of `loyalty_rewards`.
    std::shared_ptr<Subscription> watchLoyaltyRewards(
        StreamListener<std::vector<LoyaltyReward>> listener);

    // A new active reward under a code that no other reward holds.
    QCoro::Task<StampReward> mintStampReward(std::optional<QString> customerUuid,
                                             std::optional<QString> phone, double value);
    // In any state; fails when two rewards share the code.
    QCoro::Task<std::optional<StampReward>> getStampRewardByCode(QString code);
    // The reward after use, or nothing when the code is unknown or already used: a code is
    // spent once even when two payments try it together.
    QCoro::Task<std::optional<StampReward>> consumeStampReward(QString code,
                                                               std::optional<QString> orderUuid);
    // Takes one full card off the customer; the customer after it, or nothing when the
    // customer is unknown or has no full card.
    QCoro::Task<std::optional<Customer>> redeemStampReward(qint64 customerId);

    // The same on one connection; the writes need the writer. Minting opens its own
    // transaction when the connection is not in one, so the look-up and the insert stay
    // together.
    static qint64 createLoyaltyReward(SqlConnection& connection,
                                      const LoyaltyRewardsCompanion& values);
    static LoyaltyReward getLoyaltyRewardById(SqlConnection& connection, qint64 id);
    static int updateLoyaltyReward(SqlConnection& connection, qint64 id,
                                   const LoyaltyRewardsCompanion& values);
    static int softDeleteLoyaltyReward(SqlConnection& connection, qint64 id);
    static std::vector<LoyaltyReward> liveLoyaltyRewards(SqlConnection& connection);
    static StampReward mintStampReward(SqlConnection& connection,
                                       const std::optional<QString>& customerUuid,
                                       const std::optional<QString>& phone, double value,
                                       const StampCodeSource& codes = {});
    static std::optional<StampReward> getStampRewardByCode(SqlConnection& connection,
                                                           const QString& code);
    static std::optional<StampReward> consumeStampReward(SqlConnection& connection,
                                                         const QString& code,
                                                         const std::optional<QString>& orderUuid);
    static std::optional<Customer> redeemStampReward(SqlConnection& connection, qint64 customerId);

    // "FREE-" and six characters of [0-9A-F] from a new random UUID.
    static QString newStampCode();

private:
    AppDatabase* m_db;
    SettingsQueries m_settings;
    StampCodeSource m_codes;
};

} // namespace varnek
