#include "core/database/queries/loyalty_queries.h"

#include <QUuid>

#include "core/database/queries/customer_queries.h"
#include "core/database/table_ops.h"
#include "platform/clock.h"

namespace varnek {

namespace {

const QString kLoyaltyRewards = QStringLiteral("loyalty_rewards");
const QString kStampRewards = QStringLiteral("stamp_rewards");
const QString kCustomers = QStringLiteral("customers");

const QString kStampRewardById = QStringLiteral("SELECT * FROM stamp_rewards WHERE id = ?");
const QString kStampCodeTaken = QStringLiteral(
    "SELECT 1 FROM stamp_rewards WHERE code = ? LIMIT 1");

// One statement, so two payments racing on one code cannot both pass the status check.
// Synced data may hold the same active code twice; only the oldest of them is spent.
const QString kConsumeStampReward = QStringLiteral(
    "UPDATE stamp_rewards SET status = 'used', used_at = ?, order_uuid = ? "
    "WHERE id = (SELECT id FROM stamp_rewards WHERE code = ? AND status = 'active' ORDER BY id "
    "LIMIT 1) "
    "AND status = 'active' RETURNING *");

// The check and the decrement in one statement: two redemptions at once take two cards or
// fail, never one card for both. The customers' touch trigger stamps the change time.
const QString kRedeemStampCard = QStringLiteral(
    "UPDATE customers SET stamp_earned = stamp_earned - 1 WHERE id = ? AND stamp_earned > 0");

StampReward mintOnConnection(SqlConnection& connection, const std::optional<QString>& customerUuid,
                             const std::optional<QString>& phone, double value,
                             const LoyaltyQueries::StampCodeSource& codes)
{
    std::optional<QString> code;
    for (int draw = 0; draw < LoyaltyQueries::maxStampCodeDraws && !code; ++draw) {
        const QString candidate = codes ? codes() : LoyaltyQueries::newStampCode();
        if (!connection.scalar(kStampCodeTaken, {candidate}).isValid())
            code = candidate;
    }
    if (!code)
        throw StampCodeExhausted(LoyaltyQueries::maxStampCodeDraws);

    StampRewardsCompanion reward = StampRewardsCompanion::insert(*code);
    reward.phone = phone;
    reward.customerUuid = customerUuid;
    reward.value = value;
    reward.createdAt = Clock::current().nowSeconds();
    const qint64 id = insertRow(connection, reward);
    auto stored = selectFirst<StampReward>(connection, kStampRewardById, {id});
    if (!stored)
        throw SqlError(QStringLiteral("The new stamp reward %1 is not in stamp_rewards").arg(id));
    return std::move(*stored);
}

} // namespace

StampCodeExhausted::StampCodeExhausted(int draws)
    : std::runtime_error(
        QStringLiteral("No free stamp reward code after %1 draws").arg(draws).toStdString())
{}

LoyaltyQueries::LoyaltyQueries(AppDatabase& db, StampCodeSource codes)
    : m_db(&db), m_settings(db), m_codes(std::move(codes))
{}

QString LoyaltyQueries::newStampCode()
{
    QString hex = QUuid::createUuid().toString(QUuid::Id128).toUpper();
    return QStringLiteral("FREE-") + hex.left(6);
}

qint64 LoyaltyQueries::createLoyaltyReward(SqlConnection& connection,
                                           const LoyaltyRewardsCompanion& values)
{
    return insertRow(connection, values);
}

LoyaltyReward LoyaltyQueries::getLoyaltyRewardById(SqlConnection& connection, qint64 id)
{
    auto reward = selectFirst<LoyaltyReward>(
        connection, QStringLiteral("SELECT * FROM loyalty_rewards WHERE id = ?"), {id});
    if (!reward)
        throw SqlError(QStringLiteral("No loyalty reward with id %1").arg(id));
    return std::move(*reward);
}

int LoyaltyQueries::updateLoyaltyReward(SqlConnection& connection, qint64 id,
                                        const LoyaltyRewardsCompanion& values)
{
    return updateRows(connection, values, QStringLiteral("id = ?"), {id});
}

int LoyaltyQueries::softDeleteLoyaltyReward(SqlConnection& connection, qint64 id)
{
    return connection.execute(
        QStringLiteral("UPDATE loyalty_rewards SET deleted_at = ? WHERE id = ?"),
        {Clock::current().nowSeconds(), id});
}

std::vector<LoyaltyReward> LoyaltyQueries::liveLoyaltyRewards(SqlConnection& connection)
{
    return selectRows<LoyaltyReward>(
        connection, QStringLiteral("SELECT * FROM loyalty_rewards WHERE deleted_at IS NULL ORDER "
                                   "BY display_order ASC, id ASC"));
}

StampReward LoyaltyQueries::mintStampReward(SqlConnection& connection,
                                            const std::optional<QString>& customerUuid,
                                            const std::optional<QString>& phone, double value,
                                            const StampCodeSource& codes)
{
    return inImmediateTransaction(connection, [&] {
        return mintOnConnection(connection, customerUuid, phone, value, codes);
    });
}

std::optional<StampReward> LoyaltyQueries::getStampRewardByCode(SqlConnection& connection,
                                                                const QString& code)
{
    // Two rows are enough to see that a code is not unique.
    std::vector<StampReward> rows = selectRows<StampReward>(
        connection, QStringLiteral("SELECT * FROM stamp_rewards WHERE code = ? LIMIT 2"), {code});
    if (rows.size() > 1)
        throw SqlError(
            QStringLiteral("Expected at most one stamp reward with code %1, found several")
                .arg(code));
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::optional<StampReward> LoyaltyQueries::consumeStampReward(
    SqlConnection& connection, const QString& code, const std::optional<QString>& orderUuid)
{
    const QVariant order = orderUuid ? QVariant(*orderUuid) : QVariant();
    std::vector<StampReward> used = selectRows<StampReward>(
        connection, kConsumeStampReward, {Clock::current().nowSeconds(), order, code});
    if (used.empty())
        return std::nullopt;
    return std::move(used.front());
}

std::optional<Customer> LoyaltyQueries::redeemStampReward(SqlConnection& connection,
                                                          qint64 customerId)
{
    if (connection.execute(kRedeemStampCard, {customerId}) == 0)
        return std::nullopt;
    return CustomerQueries::getCustomerById(connection, customerId);
}

QCoro::Task<LoyaltySetting> LoyaltyQueries::getLoyaltySettings()
{
    return m_settings.getLoyaltySettings();
}

QCoro::Task<> LoyaltyQueries::updateLoyaltySettings(LoyaltySettingsCompanion values)
{
    return m_settings.updateLoyaltySettings(std::move(values));
}

StreamSource<LoyaltySetting> LoyaltyQueries::watchLoyaltySettings()
{
    return m_settings.watchLoyaltySettings();
}

QCoro::Task<qint64> LoyaltyQueries::createLoyaltyReward(LoyaltyRewardsCompanion values)
{
    return m_db->write(
        [values = std::move(values)](SqlConnection& c) { return createLoyaltyReward(c, values); },
        {kLoyaltyRewards});
}

QCoro::Task<LoyaltyReward> LoyaltyQueries::getLoyaltyRewardById(qint64 id)
{
    return m_db->read([id](SqlConnection& c) { return getLoyaltyRewardById(c, id); });
}

QCoro::Task<int> LoyaltyQueries::updateLoyaltyReward(qint64 id, LoyaltyRewardsCompanion values)
{
    return m_db->write([id, values = std::move(values)](
                           SqlConnection& c) { return updateLoyaltyReward(c, id, values); },
                       {kLoyaltyRewards});
}

QCoro::Task<int> LoyaltyQueries::softDeleteLoyaltyReward(qint64 id)
{
    return m_db->write([id](SqlConnection& c) { return softDeleteLoyaltyReward(c, id); },
                       {kLoyaltyRewards});
}

std::shared_ptr<Subscription> LoyaltyQueries::watchLoyaltyRewards(
    StreamListener<std::vector<LoyaltyReward>> listener)
{
    return m_db->watch(
        QStringList{kLoyaltyRewards}, [](SqlConnection& c) { return liveLoyaltyRewards(c); },
        std::move(listener));
}

QCoro::Task<StampReward> LoyaltyQueries::mintStampReward(std::optional<QString> customerUuid,
                                                         std::optional<QString> phone, double value)
{
    return m_db->transaction([customerUuid = std::move(customerUuid), phone = std::move(phone),
                              value, codes = m_codes](Transaction& tx) {
        StampReward reward = mintOnConnection(tx.connection(), customerUuid, phone, value, codes);
        tx.markChanged({kStampRewards});
        return reward;
    });
}

QCoro::Task<std::optional<StampReward>> LoyaltyQueries::getStampRewardByCode(QString code)
{
    return m_db->read(
        [code = std::move(code)](SqlConnection& c) { return getStampRewardByCode(c, code); });
}

QCoro::Task<std::optional<StampReward>> LoyaltyQueries::consumeStampReward(
    QString code, std::optional<QString> orderUuid)
{
    return m_db->write([code = std::move(code), orderUuid = std::move(orderUuid)](
                           SqlConnection& c) { return consumeStampReward(c, code, orderUuid); },
                       {kStampRewards});
}

QCoro::Task<std::optional<Customer>> LoyaltyQueries::redeemStampReward(qint64 customerId)
{
    return m_db->write([customerId](SqlConnection& c) { return redeemStampReward(c, customerId); },
                       {kCustomers});
}

} // namespace varnek
