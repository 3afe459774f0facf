// The loyalty programme on a real store file: the settings row, the rewards catalogue,
// stamp reward codes that never collide and are spent once, and redeeming full cards.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include "core/database/queries/loyalty_queries.h"
#include "core/database/schema_creation.h"
#include "platform/clock.h"
#include "support/scratch_database.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

const QDateTime kNow(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
const QRegularExpression kStampCode(QStringLiteral("^FREE-[0-9A-F]{6}$"));

class LoyaltyQueriesTest : public ::testing::Test
{
protected:
    ~LoyaltyQueriesTest() override { QCoro::waitFor(db.close()); }

    void run(const QString& sql)
    {
        QCoro::waitFor(
            db.write([sql](SqlConnection& c) { c.executeScript(sql); },
                     {QStringLiteral("customers"), QStringLiteral("stamp_rewards"),
                      QStringLiteral("loyalty_rewards"), QStringLiteral("loyalty_settings")}));
    }
    QVariant scalar(const QString& sql, const SqlArgs& args = {})
    {
        const SqlRows rows = QCoro::waitFor(db.select(sql, args));
        return rows.isEmpty() ? QVariant() : rows.rows.front().front();
    }
    qint64 addReward(const char* title, qint64 displayOrder, bool active = true)
    {
        LoyaltyRewardsCompanion reward = LoyaltyRewardsCompanion::insert(QString::fromUtf8(title));
        reward.displayOrder = displayOrder;
        reward.isActive = active;
        return QCoro::waitFor(queries.createLoyaltyReward(reward));
    }

    FixedClock clock{kNow};
    ScopedClock pinned{clock};
    testing::TempFolders folders;
    AppDatabase db{QStringLiteral("loyalty.db"), storeSchemaHooks()};
    // Codes handed out by the test first, then random ones.
    QStringList scriptedCodes;
    LoyaltyQueries queries{db, [this] {
                               return scriptedCodes.isEmpty() ? LoyaltyQueries::newStampCode()
                                                              : scriptedCodes.takeFirst();
                           }};
};

std::vector<QString> titlesOf(const std::vector<LoyaltyReward>& rewards)
{
    std::vector<QString> titles;
    for (const LoyaltyReward& reward : rewards)
        titles.push_back(reward.title);
    return titles;
}

TEST_F(LoyaltyQueriesTest, SettingsComeBackWithTheirDefaultsAndKeepWhatIsNotGiven)
{
    run(QStringLiteral("DELETE FROM loyalty_settings;"));
    const LoyaltySetting settings = QCoro::waitFor(queries.getLoyaltySettings());
    EXPECT_EQ(settings.id, 1);
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.cashbackPercent, 2.0);
    EXPECT_EQ(settings.tier1Threshold, 500.0);
    EXPECT_EQ(settings.tier1Percent, 5.0);
    EXPECT_EQ(settings.tier2Threshold, 2000.0);
    EXPECT_EQ(settings.tier2Percent, 10.0);
    EXPECT_EQ(settings.tier3Threshold, 5000.0);
    EXPECT_EQ(settings.tier3Percent, 15.0);
    EXPECT_EQ(settings.stampGoal, 0);
    EXPECT_FALSE(settings.stampLabel.has_value());
    EXPECT_EQ(settings.stampRewardValue, 0.0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM loyalty_settings")).toInt(), 1);

    std::vector<LoyaltySetting> seen;
    auto watch = queries.watchLoyaltySettings()(
        StreamListener<LoyaltySetting>{[&](LoyaltySetting row) { seen.push_back(row); }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], settings);

    LoyaltySettingsCompanion card;
    card.stampGoal = qint64(10);
    card.stampLabel = std::optional<QString>(QStringLiteral("Café offert"));
    QCoro::waitFor(queries.updateLoyaltySettings(card));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
    LoyaltySetting expected = settings;
    expected.stampGoal = 10;
    expected.stampLabel = QStringLiteral("Café offert");
    EXPECT_EQ(seen[1], expected);
    EXPECT_EQ(QCoro::waitFor(queries.getLoyaltySettings()), expected);
    watch->cancel();

    // A write on an empty table creates row 1 from the values and the defaults.
    run(QStringLiteral("DELETE FROM loyalty_settings;"));
    LoyaltySettingsCompanion off;
    off.enabled = false;
    QCoro::waitFor(queries.updateLoyaltySettings(off));
    LoyaltySetting disabled = settings;
    disabled.enabled = false;
    EXPECT_EQ(QCoro::waitFor(queries.getLoyaltySettings()), disabled);
}

TEST_F(LoyaltyQueriesTest, RewardsAreEditedInPlaceAndSoftDeletedWithoutTouchingTheirChangeTime)
{
    LoyaltyRewardsCompanion values = LoyaltyRewardsCompanion::insert(
        QStringLiteral("Thé à la menthe"));
    values.cost = 30.0;
    values.updatedAtSync = std::optional<qint64>(1600000000);
    const qint64 id = QCoro::waitFor(queries.createLoyaltyReward(values));
    LoyaltyReward reward = QCoro::waitFor(queries.getLoyaltyRewardById(id));
    EXPECT_EQ(reward.title, QStringLiteral("Thé à la menthe"));
    EXPECT_EQ(reward.cost, 30.0);
    EXPECT_TRUE(reward.isActive);
    EXPECT_EQ(reward.displayOrder, 0);
    EXPECT_TRUE(reward.syncUuid && !reward.syncUuid->isEmpty());

    LoyaltyRewardsCompanion edit;
    edit.cost = 25.0;
    EXPECT_EQ(QCoro::waitFor(queries.updateLoyaltyReward(id, edit)), 1);
    EXPECT_EQ(QCoro::waitFor(queries.updateLoyaltyReward(id + 100, edit)), 0);
    reward.cost = 25.0;
    EXPECT_EQ(QCoro::waitFor(queries.getLoyaltyRewardById(id)), reward);

    EXPECT_EQ(QCoro::waitFor(queries.softDeleteLoyaltyReward(id)), 1);
    EXPECT_EQ(QCoro::waitFor(queries.softDeleteLoyaltyReward(id + 100)), 0);
    const LoyaltyReward deleted = QCoro::waitFor(queries.getLoyaltyRewardById(id));
    EXPECT_EQ(deleted.deletedAt, std::optional<qint64>(kNow.toSecsSinceEpoch()));
    EXPECT_EQ(deleted.updatedAtSync, std::optional<qint64>(1600000000));

    // A deleted reward can still be edited.
    edit.cost = 20.0;
    EXPECT_EQ(QCoro::waitFor(queries.updateLoyaltyReward(id, edit)), 1);
    EXPECT_EQ(QCoro::waitFor(queries.getLoyaltyRewardById(id)).cost, 20.0);

    EXPECT_FALSE(testing::errorOf(queries.getLoyaltyRewardById(id + 100)).isEmpty());
}

TEST_F(LoyaltyQueriesTest, RewardsWatchListsInactiveOnesByDisplayOrderThenIdAndLeavesOutDeletedOnes)
{
    addReward("B2", 2);
    addReward("A1", 1, false);
    addReward("C2", 2);
    const qint64 gone = addReward("D0", 0);
    addReward("E1", 1);
    QCoro::waitFor(queries.softDeleteLoyaltyReward(gone));

    std::vector<std::vector<QString>> seen;
    QString error;
    auto watch = queries.watchLoyaltyRewards(StreamListener<std::vector<LoyaltyReward>>{
        [&](std::vector<LoyaltyReward> rewards) { seen.push_back(titlesOf(rewards)); },
        [&](QString e) { error = e; }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
    const std::vector<QString> first = {QStringLiteral("A1"), QStringLiteral("E1"),
                                        QStringLiteral("B2"), QStringLiteral("C2")};
    EXPECT_EQ(seen[0], first);

    addReward("F0", 0);
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1].front(), QStringLiteral("F0"));
    EXPECT_EQ(seen[1].size(), 5u);
    EXPECT_TRUE(error.isEmpty());
    watch->cancel();
}

TEST_F(LoyaltyQueriesTest, MintedRewardsAreActiveUnderAFreshCode)
{
    for (int i = 0; i < 200; ++i) {
        const QString code = LoyaltyQueries::newStampCode();
        ASSERT_EQ(code.size(), 11) << code.toStdString();
        ASSERT_TRUE(kStampCode.match(code).hasMatch()) << code.toStdString();
    }

    const StampReward reward = QCoro::waitFor(
        queries.mintStampReward(QStringLiteral("c0ffee00-0000-4000-8000-000000000001"),
                                QStringLiteral("0661000001"), 15.5));
    EXPECT_TRUE(kStampCode.match(reward.code).hasMatch()) << reward.code.toStdString();
    EXPECT_EQ(reward.status, QStringLiteral("active"));
    EXPECT_EQ(reward.value, 15.5);
    EXPECT_EQ(reward.phone, std::optional<QString>(QStringLiteral("0661000001")));
    EXPECT_EQ(reward.customerUuid,
              std::optional<QString>(QStringLiteral("c0ffee00-0000-4000-8000-000000000001")));
    EXPECT_EQ(reward.createdAt, kNow.toSecsSinceEpoch());
    EXPECT_FALSE(reward.usedAt.has_value());
    EXPECT_FALSE(reward.orderUuid.has_value());
    EXPECT_TRUE(reward.syncUuid && !reward.syncUuid->isEmpty());
    EXPECT_EQ(QCoro::waitFor(queries.getStampRewardByCode(reward.code)),
              std::optional<StampReward>(reward));

    const StampReward anonymous = QCoro::waitFor(
        queries.mintStampReward(std::nullopt, std::nullopt, 0.0));
    EXPECT_FALSE(anonymous.phone.has_value());
    EXPECT_FALSE(anonymous.customerUuid.has_value());
    EXPECT_NE(anonymous.code, reward.code);
}

TEST_F(LoyaltyQueriesTest, MintingDrawsAgainPastTakenCodesAndNeverMintsADuplicate)
{
    run(QStringLiteral("INSERT INTO stamp_rewards (code, status) VALUES ('FREE-AAAAAA', 'used'), "
                       "('FREE-BBBBBB', 'active');"));
    scriptedCodes = {QStringLiteral("FREE-AAAAAA"), QStringLiteral("FREE-BBBBBB"),
                     QStringLiteral("FREE-CCCCCC")};
    const StampReward reward = QCoro::waitFor(
        queries.mintStampReward(std::nullopt, std::nullopt, 5.0));
    EXPECT_EQ(reward.code, QStringLiteral("FREE-CCCCCC"));
    EXPECT_TRUE(scriptedCodes.isEmpty());

    for (const char* code : {"FREE-AAAAAA", "FREE-BBBBBB", "FREE-CCCCCC"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM stamp_rewards WHERE code = ?"),
                         {QString::fromLatin1(code)})
                      .toInt(),
                  1);
    }

    // Every draw taken: the call fails and nothing is written.
    for (int i = 0; i < LoyaltyQueries::maxStampCodeDraws; ++i)
        scriptedCodes.append(i % 2 ? QStringLiteral("FREE-AAAAAA") : QStringLiteral("FREE-CCCCCC"));
    scriptedCodes.append(QStringLiteral("FREE-DDDDDD")); // one draw too late
    EXPECT_EQ(testing::errorOf(queries.mintStampReward(std::nullopt, std::nullopt, 5.0)),
              QStringLiteral("No free stamp reward code after 100 draws"));
    EXPECT_EQ(scriptedCodes, QStringList{QStringLiteral("FREE-DDDDDD")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM stamp_rewards")).toInt(), 3);
}

TEST_F(LoyaltyQueriesTest, ARewardIsConsumedOnce)
{
    const StampReward minted = QCoro::waitFor(
        queries.mintStampReward(std::nullopt, QStringLiteral("0661000001"), 20.0));
    clock.advanceMs(90'000);

    const std::optional<StampReward> used = QCoro::waitFor(
        queries.consumeStampReward(minted.code, QStringLiteral("order-uuid-1")));
    ASSERT_TRUE(used);
    EXPECT_EQ(used->id, minted.id);
    EXPECT_EQ(used->status, QStringLiteral("used"));
    EXPECT_EQ(used->usedAt, std::optional<qint64>(kNow.toSecsSinceEpoch() + 90));
    EXPECT_EQ(used->orderUuid, std::optional<QString>(QStringLiteral("order-uuid-1")));
    EXPECT_EQ(used->updatedAtSync, minted.updatedAtSync);
    EXPECT_EQ(QCoro::waitFor(queries.getStampRewardByCode(minted.code)), used);

    clock.advanceMs(60'000);
    const struct
    {
        const char* what;
        QString code;
    } spent[] = {{"the same code again", minted.code},
                 {"an unknown code", QStringLiteral("FREE-000000")},
                 {"another case", minted.code.toLower()}};
    for (const auto& c : spent) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(
            QCoro::waitFor(queries.consumeStampReward(c.code, QStringLiteral("order-uuid-2"))));
    }
    EXPECT_EQ(QCoro::waitFor(queries.getStampRewardByCode(minted.code)), used);
    EXPECT_FALSE(QCoro::waitFor(queries.getStampRewardByCode(QStringLiteral("FREE-000000"))));

    // Without an order.
    const StampReward other = QCoro::waitFor(
        queries.mintStampReward(std::nullopt, std::nullopt, 1.0));
    const std::optional<StampReward> noOrder = QCoro::waitFor(
        queries.consumeStampReward(other.code, std::nullopt));
    ASSERT_TRUE(noOrder);
    EXPECT_FALSE(noOrder->orderUuid.has_value());
}

TEST_F(LoyaltyQueriesTest, TwoPaymentsRacingOnOneCodeSpendItOnce)
{
    const StampReward minted = QCoro::waitFor(
        queries.mintStampReward(std::nullopt, std::nullopt, 20.0));
    auto first = queries.consumeStampReward(minted.code, QStringLiteral("order-a"));
    auto second = queries.consumeStampReward(minted.code, QStringLiteral("order-b"));
    const std::optional<StampReward> a = QCoro::waitFor(std::move(first));
    const std::optional<StampReward> b = QCoro::waitFor(std::move(second));
    EXPECT_NE(a.has_value(), b.has_value());
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM stamp_rewards WHERE status = 'used'")).toInt(),
        1);
}

// Synced data from two devices may hold one active code twice: a payment spends the
// oldest only, and a lookup by that code refuses to pick one.
TEST_F(LoyaltyQueriesTest, ADuplicatedActiveCodeIsSpentOneRowAtATime)
{
    run(QStringLiteral("INSERT INTO stamp_rewards (id, code, value) VALUES (7, 'FREE-ABC123', 5), "
                       "(4, 'FREE-ABC123', 9);"));
    const std::optional<StampReward> used = QCoro::waitFor(
        queries.consumeStampReward(QStringLiteral("FREE-ABC123"), {}));
    ASSERT_TRUE(used);
    EXPECT_EQ(used->id, 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT status FROM stamp_rewards WHERE id = 7")).toString(),
              QStringLiteral("active"));
    EXPECT_FALSE(
        testing::errorOf(queries.getStampRewardByCode(QStringLiteral("FREE-ABC123"))).isEmpty());
}

TEST_F(LoyaltyQueriesTest, RedeemingTakesOneFullCardAndNeverGoesBelowZero)
{
    // With their sync UUIDs given, so that no stamping touches the change times.
    run(QStringLiteral(
        "INSERT INTO customers (id, name, stamp_earned, updated_at_sync, sync_uuid) VALUES "
        "(1, 'Amal', 2, 1600000000, 'u1'), (2, 'Badr', 0, 1600000000, 'u2'), "
        "(3, 'Chama', 1, 1600000000, 'u3');"));
    const struct
    {
        const char* what;
        qint64 id;
        std::optional<qint64> left; // on the returned customer; nothing for null
        qint64 stored;              // stamp_earned afterwards (-1: no such customer)
    } cases[] = {
        {"two cards leave one", 1, 1, 1},           {"one card leaves none", 1, 0, 0},
        {"no card left", 1, std::nullopt, 0},       {"never had one", 2, std::nullopt, 0},
        {"unknown customer", 99, std::nullopt, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Customer> customer = QCoro::waitFor(queries.redeemStampReward(c.id));
        ASSERT_EQ(customer.has_value(), c.left.has_value());
        if (customer) {
            EXPECT_EQ(customer->id, c.id);
            EXPECT_EQ(customer->stampEarned, *c.left);
        }
        const QVariant stored = scalar(
            QStringLiteral("SELECT stamp_earned FROM customers WHERE id = ?"), {c.id});
        EXPECT_EQ(stored.isValid() ? stored.toLongLong() : -1, c.stored);
    }
    // The touch trigger marked the redeemed customer changed; the other one is untouched.
    EXPECT_NE(
        scalar(QStringLiteral("SELECT updated_at_sync FROM customers WHERE id = 1")).toLongLong(),
        1600000000);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT updated_at_sync FROM customers WHERE id = 2")).toLongLong(),
        1600000000);

    // Two redemptions at once of a single card: one gets it, the other nothing.
    auto first = queries.redeemStampReward(3);
    auto second = queries.redeemStampReward(3);
    const std::optional<Customer> a = QCoro::waitFor(std::move(first));
    const std::optional<Customer> b = QCoro::waitFor(std::move(second));
    EXPECT_NE(a.has_value(), b.has_value());
    EXPECT_EQ(scalar(QStringLiteral("SELECT stamp_earned FROM customers WHERE id = 3")).toInt(), 0);
}

// Outside the handle, on a bare connection: minting opens and ends its own transaction,
// and a failed mint leaves none open behind it.
TEST(LoyaltyQueriesConnectionTest, MintingOnABareConnectionCommitsOrRollsBackItsOwnTransaction)
{
    testing::ScratchDatabase scratch;
    scratch.create<StampReward>();
    SqlConnection& c = scratch.connection();
    const auto sameCode = [] { return QStringLiteral("FREE-111111"); };

    const StampReward reward = LoyaltyQueries::mintStampReward(c, std::nullopt, std::nullopt, 3.0,
                                                               sameCode);
    EXPECT_EQ(reward.code, QStringLiteral("FREE-111111"));
    EXPECT_FALSE(c.inTransaction());
    EXPECT_THROW(LoyaltyQueries::mintStampReward(c, std::nullopt, std::nullopt, 3.0, sameCode),
                 StampCodeExhausted);
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM stamp_rewards")).toInt(), 1);
}

} // namespace
} // namespace varnek
