// The merges of twin products and customers on a real store file: what is merged, what is
// left apart, and that no stock or money appears or vanishes on the way.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <map>
#include <memory>
#include <numeric>

#include "core/database/queries/stock_heal_queries.h"
#include "core/database/repairs/dedupe_repairs.h"
#include "core/database/repairs/store_repair_hooks.h"
#include "core/database/schema_creation.h"
#include "support/printed_lines.h"
#include "support/task_result.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

using open_time::AutoWrite;

struct Totals
{
    double purchases = 0;
    double paid = 0;
    double wallet = 0;
    double productStock = 0;
    double balances = 0;
};

class DedupeRepairsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            AppDatabase db(QString(), storeSchemaHooks());
            const QString error = testing::errorOf(db.select(QStringLiteral("SELECT 1")));
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            QCoro::waitFor(db.close());
        }
        m_connection = std::make_unique<SqlConnection>(path());
    }

    static QString path() { return AppFolders::support() + QStringLiteral("/pos_tarvel.db"); }
    SqlConnection& c() { return *m_connection; }

    qint64 insert(const QString& sql, const SqlArgs& args = {})
    {
        c().execute(sql, args);
        return c().lastInsertRowId();
    }

    qint64 customer(const QString& name, const QVariant& phone = {}, double purchases = 0,
                    double paid = 0, double wallet = 0, const QVariant& email = {})
    {
        return insert(QStringLiteral("INSERT INTO customers (name, phone, email, total_purchases, "
                                     "total_paid, loyalty_wallet) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
                      {name, phone, email, purchases, paid, wallet});
    }

    qint64 product(const QString& barcode, double stock, bool withUuid = true)
    {
        const qint64 id = insert(
            QStringLiteral(
                "INSERT INTO products (name, price, stock, barcode) VALUES ('Thé', 10, ?, ?)"),
            {stock, barcode});
        if (!withUuid)
            c().execute(QStringLiteral("UPDATE products SET sync_uuid = NULL WHERE id = ?"), {id});
        if (stock != 0)
            c().execute(QStringLiteral("INSERT INTO warehouse_balances (warehouse_id, product_id, "
                                       "quantity, updated_at) "
                                       "VALUES (1, ?, ?, 1000)"),
                        {id, stock});
        return id;
    }

    bool isLive(const QString& table, qint64 id)
    {
        return c().scalar(
                      QStringLiteral("SELECT deleted_at IS NULL FROM %1 WHERE id = ?").arg(table),
                      {id})
                   .toLongLong()
               == 1;
    }

    double number(const QString& sql, const SqlArgs& args = {})
    {
        return c().scalar(sql, args).toDouble();
    }

    Totals totals()
    {
        Totals t;
        t.purchases = number(QStringLiteral(
            "SELECT TOTAL(total_purchases) FROM customers WHERE deleted_at IS NULL"));
        t.paid = number(
            QStringLiteral("SELECT TOTAL(total_paid) FROM customers WHERE deleted_at IS NULL"));
        t.wallet = number(
            QStringLiteral("SELECT TOTAL(loyalty_wallet) FROM customers WHERE deleted_at IS NULL"));
        t.productStock = number(
            QStringLiteral("SELECT TOTAL(stock) FROM products WHERE deleted_at IS NULL"));
        t.balances = number(QStringLiteral("SELECT TOTAL(quantity) FROM warehouse_balances"));
        return t;
    }

    void expectMoneyKept(const Totals& before)
    {
        const Totals after = totals();
        EXPECT_DOUBLE_EQ(after.purchases, before.purchases);
        EXPECT_DOUBLE_EQ(after.paid, before.paid);
        EXPECT_DOUBLE_EQ(after.wallet, before.wallet);
    }

    bool tombstoneQueued(const QString& table, qint64 id)
    {
        return c()
            .scalar(QStringLiteral(
                        "SELECT 1 FROM vn_pending_tombstones WHERE table_name = ? AND sync_uuid = "
                        "(SELECT sync_uuid FROM %1 WHERE id = ?)")
                        .arg(table),
                    {table, id})
            .isValid();
    }

    std::vector<AutoWrite> records;
    open_time::RecordAutoWrite record = [this](const AutoWrite& write) {
        records.push_back(write);
    };

private:
    testing::TempFolders m_folders;
    std::unique_ptr<SqlConnection> m_connection;
};

OwnerAnswerLookup settledAs(const QString& answer)
{
    return [answer](SqlConnection&, const QString&) { return OwnerAnswerState{answer, {}}; };
}

// ---- phone groups and questions ----------------------------------------------------

TEST_F(DedupeRepairsTest, PhoneGroupsUseTheLastNineCleanedCharacters)
{
    const qint64 a = customer(QStringLiteral("Ali"), QStringLiteral("+212 612-345-678"));
    const qint64 b = customer(QStringLiteral("Ali"), QStringLiteral("0612345678"));
    customer(QStringLiteral("Sara"), QStringLiteral("1234-5678")); // 8 characters once cleaned
    customer(QStringLiteral("Sara"), QStringLiteral("12345678"));
    customer(QStringLiteral("Nour"), QStringLiteral("(0)5 22 33 44 55"));
    const qint64 gone = customer(QStringLiteral("Ali"), QStringLiteral("0612345678"));
    c().execute(QStringLiteral("UPDATE customers SET deleted_at = 1 WHERE id = ?"), {gone});
    c().execute(QStringLiteral("UPDATE customers SET sync_uuid = 'u' || id"));

    const auto groups = DedupeRepairs::phoneGroups(c());
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(groups[0][0].key, QStringLiteral("612345678"));
    EXPECT_EQ(groups[0][0].id, a);
    EXPECT_EQ(groups[0][1].id, b);
    EXPECT_EQ(groups[0][0].phone, QStringLiteral("+212 612-345-678"));
}

TEST_F(DedupeRepairsTest, PhoneGroupsAreEmptyWithoutTwins)
{
    customer(QStringLiteral("Ali"), QStringLiteral("0612345678"));
    customer(QStringLiteral("Omar"), QStringLiteral("0612345679"));
    EXPECT_TRUE(DedupeRepairs::phoneGroups(c()).empty());
    EXPECT_EQ(DedupeRepairs::dedupeCustomersByPhone(c(), record, {}), 0);
    EXPECT_TRUE(DedupeRepairs::phoneMergeQuestions(c(), {}).isEmpty());
}

TEST_F(DedupeRepairsTest, CustomerRefsAndNameKeys)
{
    DedupeCustomer withUuid;
    withUuid.id = 3;
    withUuid.syncUuid = QStringLiteral("b-uuid");
    DedupeCustomer without;
    without.id = 12;
    EXPECT_EQ(DedupeRepairs::customerRef(withUuid), QStringLiteral("b-uuid"));
    EXPECT_EQ(DedupeRepairs::customerRef(without), QStringLiteral("l12"));
    EXPECT_EQ(DedupeRepairs::phoneQuestionId({without, withUuid}),
              QStringLiteral("phone-merge:b-uuid|l12"));

    const auto keyed = [](std::initializer_list<const char*> keys) {
        CustomerGroup group;
        for (const char* key : keys) {
            DedupeCustomer row;
            row.nameKey = QString::fromUtf8(key);
            group.push_back(row);
        }
        return group;
    };
    EXPECT_FALSE(DedupeRepairs::namesDiffer(keyed({"ali", "ali"})));
    EXPECT_FALSE(DedupeRepairs::namesDiffer(keyed({"ali", ""})));
    EXPECT_FALSE(DedupeRepairs::namesDiffer(keyed({"", ""})));
    EXPECT_TRUE(DedupeRepairs::namesDiffer(keyed({"ali", "", "omar"})));
}

struct PhoneCase
{
    const char* label;
    const char* first;
    const char* second;
    OwnerAnswerLookup answers;
    bool merges;
    bool asks;
    QMap<QString, QString> deviceAnswers;
};

TEST_F(DedupeRepairsTest, PhoneTwinsMergeUnlessNamesDifferWithoutAYes)
{
    const QMap<QString, QString> split{{QStringLiteral("till-1"), QStringLiteral("yes")},
                                       {QStringLiteral("till-2"), QStringLiteral("no")}};
    const std::vector<PhoneCase> cases = {
        {"same name, other case and a leading space", "Ali", " ali", {}, true, false, {}},
        {"one twin without a name", "Ali", "", {}, true, false, {}},
        {"different names, never answered", "Ali", "Omar", {}, false, true, {}},
        {"different names, settled yes",
         "Ali",
         "Omar",
         settledAs(QStringLiteral("yes")),
         true,
         false,
         {}},
        {"different names, settled no",
         "Ali",
         "Omar",
         settledAs(QStringLiteral("no")),
         false,
         false,
         {}},
        {"different names, a settled text other than yes",
         "Ali",
         "Omar",
         settledAs(QStringLiteral("Yes")),
         false,
         false,
         {}},
        {"different names, devices disagree", "Ali", "Omar",
         [split](SqlConnection&, const QString&) {
             return OwnerAnswerState{std::nullopt, split};
         },
         false, true, split},
    };
    for (const PhoneCase& tc : cases) {
        SCOPED_TRACE(tc.label);
        c().execute(QStringLiteral("DELETE FROM customers"));
        records.clear();
        const qint64 kept = customer(QString::fromUtf8(tc.first), QStringLiteral("0612345678"), 10);
        const qint64 twin = customer(QString::fromUtf8(tc.second), QStringLiteral("+212612345678"),
                                     5);
        c().execute(
            QStringLiteral("UPDATE customers SET sync_uuid = CASE id WHEN ? THEN 'a' ELSE 'b' END"),
            {kept});
        const Totals before = totals();

        QString askedId;
        const OwnerAnswerLookup lookup = [&](SqlConnection& connection, const QString& id) {
            askedId = id;
            return tc.answers ? tc.answers(connection, id) : OwnerAnswerState{};
        };
        const QList<PhoneMergeQuestion> questions = DedupeRepairs::phoneMergeQuestions(c(), lookup);
        ASSERT_EQ(questions.size(), tc.asks ? 1 : 0);
        if (tc.asks) {
            EXPECT_EQ(questions[0].id, QStringLiteral("phone-merge:a|b"));
            EXPECT_EQ(askedId, questions[0].id);
            EXPECT_EQ(questions[0].names,
                      (QStringList{QString::fromUtf8(tc.first), QString::fromUtf8(tc.second)}))
                << "names come in kept-row order";
            EXPECT_EQ(questions[0].deviceAnswers, tc.deviceAnswers);
        }

        EXPECT_EQ(DedupeRepairs::dedupeCustomersByPhone(c(), record, lookup), tc.merges ? 1 : 0);
        EXPECT_TRUE(isLive(QStringLiteral("customers"), kept));
        EXPECT_EQ(isLive(QStringLiteral("customers"), twin), !tc.merges);
        if (tc.merges) {
            EXPECT_DOUBLE_EQ(
                number(QStringLiteral("SELECT total_purchases FROM customers WHERE id = ?"),
                       {kept}),
                15);
            ASSERT_EQ(records.size(), 2u);
            EXPECT_EQ(records[0].writer, QStringLiteral("phoneCustomerMerge"));
            EXPECT_EQ(
                records[0].reason,
                QStringLiteral("زبائنُ بالهاتف نفسِه (…612345678) ⇒ جُمعت مجاميعُ 1 نسخةً في الباقي"));
        } else {
            EXPECT_TRUE(records.empty());
        }
        expectMoneyKept(before);
    }
}

TEST_F(DedupeRepairsTest, PhoneMergeAddsTheTotalsAndRecordsBoth)
{
    const qint64 kept = customer(QStringLiteral("Ali"), QStringLiteral("0612345678"), 100, 60, 3.5);
    const qint64 twin = customer(QStringLiteral("Ali"), QStringLiteral("612 345 678"), 40, 40,
                                 1.25);
    c().execute(
        QStringLiteral("UPDATE customers SET sync_uuid = CASE id WHEN ? THEN 'a' ELSE 'b' END"),
        {kept});
    const qint64 order = insert(
        QStringLiteral(
            "INSERT INTO orders (invoice_number, subtotal, total, paid_amount, customer_id) "
            "VALUES ('INV-9', 40, 40, 40, ?)"),
        {twin});
    const Totals before = totals();
    testing::PrintedLines printed;

    EXPECT_EQ(DedupeRepairs::dedupeCustomersByPhone(c(), record, {}), 1);

    EXPECT_DOUBLE_EQ(
        number(QStringLiteral("SELECT total_purchases FROM customers WHERE id = ?"), {kept}), 140);
    EXPECT_DOUBLE_EQ(
        number(QStringLiteral("SELECT total_paid FROM customers WHERE id = ?"), {kept}), 100);
    EXPECT_DOUBLE_EQ(
        number(QStringLiteral("SELECT loyalty_wallet FROM customers WHERE id = ?"), {kept}), 4.75);
    EXPECT_FALSE(isLive(QStringLiteral("customers"), twin));
    EXPECT_TRUE(
        c().scalar(QStringLiteral("SELECT updated_at_sync FROM customers WHERE id = ?"), {twin})
            .isValid());
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT customer_id FROM orders WHERE id = ?"), {order})
                  .toLongLong(),
              kept);
    EXPECT_TRUE(tombstoneQueued(QStringLiteral("customers"), twin));
    expectMoneyKept(before);

    ASSERT_EQ(records.size(), 2u);
    const AutoWrite& money = records[0];
    EXPECT_EQ(money.kind, QStringLiteral("money"));
    EXPECT_EQ(money.tableName, QStringLiteral("customers"));
    EXPECT_EQ(money.rowRef, QStringLiteral("#%1").arg(kept));
    EXPECT_EQ(money.field, QStringLiteral("total_purchases|total_paid|loyalty_wallet"));
    EXPECT_EQ(money.before, QStringLiteral("100.00|60.00|3.50"));
    EXPECT_EQ(money.after, QStringLiteral("140.00|100.00|4.75"));
    EXPECT_EQ(money.amount, 40.0);
    const AutoWrite& tomb = records[1];
    EXPECT_EQ(tomb.writer, QStringLiteral("phoneCustomerMerge"));
    EXPECT_EQ(tomb.rowRef, QStringLiteral("#%1").arg(twin));
    EXPECT_EQ(tomb.field, QStringLiteral("deleted_at"));
    EXPECT_FALSE(tomb.before.has_value());
    EXPECT_EQ(tomb.after, QStringLiteral("قبر · دُمج في #%1").arg(kept));
    EXPECT_FALSE(tomb.amount.has_value());
    EXPECT_EQ(tomb.reason,
              QStringLiteral("زبائنُ بالهاتف نفسِه (…612345678) ⇒ فواتيرُه نُقلت إلى #%1").arg(kept));
    EXPECT_EQ(printed.startingWith(QStringLiteral("🩹 [Dedupe/phone] ")),
              QStringList{QStringLiteral(
                  "🩹 [Dedupe/phone] 1 هاتف مكرّر → دُمج 1 صفّ")});

    // A second run finds nothing left to do.
    records.clear();
    EXPECT_EQ(DedupeRepairs::dedupeCustomersByPhone(c(), record, {}), 0);
    EXPECT_TRUE(records.empty());
}

TEST_F(DedupeRepairsTest, MergeWithoutMovedMoneyRecordsOnlyTheDuplicates)
{
    customer(QStringLiteral("Ali"), QStringLiteral("0612345678"), 100);
    customer(QStringLiteral("Ali"), QStringLiteral("0612345678"));
    customer(QStringLiteral("ALI"), QStringLiteral("0612345678"));
    c().execute(QStringLiteral("UPDATE customers SET sync_uuid = 'u' || id"));
    EXPECT_EQ(DedupeRepairs::dedupeCustomersByPhone(c(), record, {}), 2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].field, QStringLiteral("deleted_at"));
    EXPECT_EQ(records[1].field, QStringLiteral("deleted_at"));
}

// A failure ends the repair and reaches the caller; the groups merged before it stay
// merged, and the failing group keeps its money where it was.
TEST_F(DedupeRepairsTest, FailingMergeEndsTheRepairWithoutMovingItsMoney)
{
    const qint64 firstKept = customer(QStringLiteral("Ali"), QStringLiteral("0611111111"), 10);
    const qint64 firstTwin = customer(QStringLiteral("Ali"), QStringLiteral("0611111111"), 5);
    const qint64 secondKept = customer(QStringLiteral("Sara"), QStringLiteral("0622222222"), 20);
    const qint64 secondTwin = customer(QStringLiteral("Sara"), QStringLiteral("0622222222"), 7);
    c().execute(QStringLiteral("UPDATE customers SET sync_uuid = 'u' || id"));
    c().execute(
        QStringLiteral("CREATE TRIGGER refuse_delete BEFORE UPDATE OF deleted_at ON customers "
                       "WHEN NEW.id = %1 BEGIN SELECT RAISE(ABORT, 'disk refused'); END")
            .arg(secondTwin));
    const Totals before = totals();

    EXPECT_THROW(DedupeRepairs::dedupeCustomersByPhone(c(), record, {}), SqlError);

    EXPECT_FALSE(isLive(QStringLiteral("customers"), firstTwin));
    EXPECT_DOUBLE_EQ(
        number(QStringLiteral("SELECT total_purchases FROM customers WHERE id = ?"), {firstKept}),
        15);
    EXPECT_TRUE(isLive(QStringLiteral("customers"), secondTwin));
    EXPECT_DOUBLE_EQ(
        number(QStringLiteral("SELECT total_purchases FROM customers WHERE id = ?"), {secondKept}),
        20);
    expectMoneyKept(before);
    EXPECT_EQ(records.size(), 2u) << "only the merge that happened is recorded";
    EXPECT_FALSE(c().inTransaction());

    // Once the cause is gone, the next run finishes the rest.
    c().execute(QStringLiteral("DROP TRIGGER refuse_delete"));
    EXPECT_EQ(DedupeRepairs::dedupeCustomersByPhone(c(), record, {}), 1);
    EXPECT_DOUBLE_EQ(
        number(QStringLiteral("SELECT total_purchases FROM customers WHERE id = ?"), {secondKept}),
        27);
    expectMoneyKept(before);
}

// ---- contactless customers ---------------------------------------------------------

TEST_F(DedupeRepairsTest, ContactlessNamesMergeButAContactKeepsARowApart)
{
    const qint64 kept = customer(QStringLiteral("Walk-in"));
    const qint64 twin = customer(QStringLiteral(" walk-in "), QStringLiteral("  "));
    const qint64 withEmail = customer(QStringLiteral("Walk-in"), {}, 0, 0, 0,
                                      QStringLiteral("w@example.ma"));
    const qint64 withId = insert(
        QStringLiteral("INSERT INTO customers (name, national_id) VALUES ('Walk-in', 'AB123')"));
    const Totals before = totals();
    testing::PrintedLines printed;

    EXPECT_EQ(DedupeRepairs::dedupeAnonymousCustomers(c(), record), 1);

    const qint64 first =
        c().scalar(QStringLiteral(
                       "SELECT id FROM customers WHERE id IN (?, ?) ORDER BY sync_uuid LIMIT 1"),
                   {kept, twin})
            .toLongLong();
    const qint64 second = first == kept ? twin : kept;
    EXPECT_TRUE(isLive(QStringLiteral("customers"), first));
    EXPECT_FALSE(isLive(QStringLiteral("customers"), second));
    EXPECT_TRUE(isLive(QStringLiteral("customers"), withEmail));
    EXPECT_TRUE(isLive(QStringLiteral("customers"), withId));
    expectMoneyKept(before);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].writer, QStringLiteral("anonCustomerMerge"));
    EXPECT_EQ(
        records[0].reason,
        QStringLiteral("زبائنُ بلا هاتفٍ ولا بريدٍ باسم «walk-in» ⇒ فواتيرُه نُقلت إلى #%1").arg(first));
    EXPECT_EQ(
        printed.startingWith(QStringLiteral("🩹 [Dedupe/anon] ")),
        QStringList{QStringLiteral(
            "🩹 [Dedupe/anon] 1 اسماً مجهول الهوية → دُمج 1 صفّ")});
}

// Two people called Ahmed who both owe the shop are two accounts, whatever their names.
struct AccountCase
{
    const char* label;
    std::vector<double> debts;  // one row each, in insertion order; 0 = no account
    std::vector<bool> hasOrder; // a live order names the row
    std::vector<bool> live;     // expected afterwards
    int merged;
    std::vector<int> stamps = {}; // stamps on each row's card; none when empty
};

TEST_F(DedupeRepairsTest, ContactlessNamesNeverJoinTwoAccounts)
{
    const std::vector<AccountCase> cases = {
        {"two debts stay apart", {50, 30}, {false, false}, {true, true}, 0},
        {"a debt and an order's customer stay apart", {50, 0}, {false, true}, {true, true}, 0},
        {"copies without account fold into the single account",
         {0, 50, 0},
         {false, false, false},
         {false, true, false},
         2},
        {"an order makes the account", {0, 0}, {false, true}, {false, true}, 1},
        {"two accounts stay, the copies fold together",
         {50, 0, 30, 0},
         {false, false, false, false},
         {true, true, true, false},
         1},
        {"two stamp cards stay apart", {0, 0}, {false, false}, {true, true}, 0, {3, 2}},
        {"a copy folds into the one stamp card", {0, 0}, {false, false}, {false, true}, 1, {0, 4}},
    };
    for (const AccountCase& tc : cases) {
        SCOPED_TRACE(tc.label);
        c().execute(QStringLiteral("DELETE FROM orders"));
        c().execute(QStringLiteral("DELETE FROM customers"));
        records.clear();
        std::vector<qint64> ids;
        for (std::size_t i = 0; i < tc.debts.size(); ++i) {
            // Increasing UUIDs keep insertion order as kept-row order.
            ids.push_back(customer(QStringLiteral("Ahmed"), {}, tc.debts[i], 0));
            c().execute(QStringLiteral("UPDATE customers SET sync_uuid = ? WHERE id = ?"),
                        {QStringLiteral("u%1").arg(i), ids.back()});
            if (!tc.stamps.empty())
                c().execute(QStringLiteral("UPDATE customers SET stamp_count = ? WHERE id = ?"),
                            {tc.stamps[i], ids.back()});
            if (tc.hasOrder[i])
                insert(QStringLiteral("INSERT INTO orders (invoice_number, subtotal, total, "
                                      "paid_amount, customer_id) "
                                      "VALUES (?, 1, 1, 1, ?)"),
                       {QStringLiteral("INV-%1").arg(i), ids.back()});
        }
        const Totals before = totals();
        EXPECT_EQ(DedupeRepairs::dedupeAnonymousCustomers(c(), record), tc.merged);
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(isLive(QStringLiteral("customers"), ids[i]), tc.live[i]) << "row " << i;
        // Every debt stays on a live row, and every order with it.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (tc.debts[i] != 0) {
                EXPECT_DOUBLE_EQ(
                    number(QStringLiteral("SELECT total_purchases FROM customers WHERE id = ?"),
                           {ids[i]}),
                    tc.debts[i]);
            }
        }
        EXPECT_EQ(
            c().scalar(QStringLiteral(
                           "SELECT COUNT(*) FROM orders o JOIN customers c ON c.id = o.customer_id "
                           "WHERE c.deleted_at IS NOT NULL"))
                .toLongLong(),
            0);
        expectMoneyKept(before);
        EXPECT_EQ(number(QStringLiteral(
                      "SELECT TOTAL(stamp_count) FROM customers WHERE deleted_at IS NULL")),
                  std::accumulate(tc.stamps.begin(), tc.stamps.end(), 0));
    }
}

// A merged customer keeps every stamp and every earned reward of its twins; full cards
// among the summed stamps become earned rewards, as a sale reaching the goal makes them.
TEST_F(DedupeRepairsTest, PhoneMergeSumsStampsAndEarnedRewards)
{
    struct StampCase
    {
        const char* label;
        int goal;
        int keptStamps, keptEarned;
        int twinStamps, twinEarned;
        int stamps, earned; // on the kept row afterwards
    };
    const std::vector<StampCase> cases = {
        {"without a goal the stamps add up", 0, 3, 0, 4, 1, 7, 1},
        {"below the goal", 10, 3, 1, 4, 0, 7, 1},
        {"two half cards fill one", 10, 6, 0, 7, 1, 3, 2},
        {"exactly one full card", 5, 2, 0, 3, 0, 0, 1},
        {"only the twin's earned rewards", 10, 0, 0, 0, 2, 0, 2},
    };
    for (const StampCase& tc : cases) {
        SCOPED_TRACE(tc.label);
        c().execute(QStringLiteral("DELETE FROM customers"));
        c().execute(QStringLiteral("UPDATE loyalty_settings SET stamp_goal = ? WHERE id = 1"),
                    {tc.goal});
        records.clear();
        const qint64 kept = customer(QStringLiteral("Ali"), QStringLiteral("0612345678"));
        const qint64 twin = customer(QStringLiteral("Ali"), QStringLiteral("612 345 678"));
        c().execute(QStringLiteral("UPDATE customers SET sync_uuid = CASE id WHEN ? THEN 'a' ELSE "
                                   "'b' END, stamp_count = CASE id WHEN ? THEN ? ELSE ? END, "
                                   "stamp_earned = CASE id WHEN ? THEN ? ELSE ? END"),
                    {kept, kept, tc.keptStamps, tc.twinStamps, kept, tc.keptEarned, tc.twinEarned});

        EXPECT_EQ(DedupeRepairs::dedupeCustomersByPhone(c(), record, {}), 1);

        EXPECT_FALSE(isLive(QStringLiteral("customers"), twin));
        EXPECT_EQ(number(QStringLiteral("SELECT stamp_count FROM customers WHERE id = ?"), {kept}),
                  tc.stamps);
        EXPECT_EQ(number(QStringLiteral("SELECT stamp_earned FROM customers WHERE id = ?"), {kept}),
                  tc.earned);
        ASSERT_EQ(records.size(), 2u);
        const AutoWrite& stamps = records[0];
        EXPECT_EQ(stamps.rowRef, QStringLiteral("#%1").arg(kept));
        EXPECT_EQ(stamps.field, QStringLiteral("stamp_count|stamp_earned"));
        EXPECT_EQ(stamps.before, QStringLiteral("%1|%2").arg(tc.keptStamps).arg(tc.keptEarned));
        EXPECT_EQ(stamps.after, QStringLiteral("%1|%2").arg(tc.stamps).arg(tc.earned));
        EXPECT_EQ(records[1].field, QStringLiteral("deleted_at"));
    }
}

// ---- products ----------------------------------------------------------------------

struct BarcodeCase
{
    const char* label;
    double keptStock;
    double twinStock;
    bool merges;
};

TEST_F(DedupeRepairsTest, BarcodeTwinsMergeOnlyWhenTheirStocksAgree)
{
    const std::vector<BarcodeCase> cases = {
        {"equal stocks", 5, 5, true},
        {"the twin holds nothing", 5, 0, true},
        {"the kept row holds nothing", 0, 5, false},
        {"different stocks", 5, 3, false},
    };
    for (const BarcodeCase& tc : cases) {
        SCOPED_TRACE(tc.label);
        c().execute(QStringLiteral("DELETE FROM warehouse_balances"));
        c().execute(QStringLiteral("DELETE FROM products"));
        records.clear();
        const qint64 kept = product(QStringLiteral("6111234567890"), tc.keptStock);
        const qint64 twin = product(QStringLiteral("  6111234567890 "), tc.twinStock);
        c().execute(
            QStringLiteral("UPDATE products SET sync_uuid = CASE id WHEN ? THEN 'a' ELSE 'b' END"),
            {kept});
        const qint64 line = insert(
            QStringLiteral(
                "INSERT INTO order_items (order_id, product_id, product_name, unit_price, "
                "unit_cost, quantity, subtotal) VALUES (1, ?, 'Thé', 10, 8, 1, 10)"),
            {twin});
        const Totals before = totals();
        testing::PrintedLines printed;

        EXPECT_EQ(DedupeRepairs::dedupeProductsByBarcode(c(), record), tc.merges ? 1 : 0);

        EXPECT_TRUE(isLive(QStringLiteral("products"), kept));
        EXPECT_EQ(isLive(QStringLiteral("products"), twin), !tc.merges);
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {kept}),
                         tc.keptStock)
            << "stocks are never added";
        const Totals after = totals();
        if (tc.merges) {
            // The twin held the same stock seen twice, or none: the shop has the kept row's.
            EXPECT_DOUBLE_EQ(after.productStock, tc.keptStock);
            EXPECT_DOUBLE_EQ(after.balances, tc.keptStock);
            EXPECT_EQ(c().scalar(QStringLiteral("SELECT product_id FROM order_items WHERE id = ?"),
                                 {line})
                          .toLongLong(),
                      kept);
            EXPECT_TRUE(tombstoneQueued(QStringLiteral("products"), twin));
            ASSERT_EQ(records.size(), 1u);
            const AutoWrite& w = records[0];
            EXPECT_EQ(w.writer, QStringLiteral("barcodeProductMerge"));
            EXPECT_EQ(w.kind, QStringLiteral("stock"));
            EXPECT_EQ(w.tableName, QStringLiteral("products"));
            EXPECT_EQ(w.rowRef, QStringLiteral("#%1 (باركود 6111234567890)").arg(twin));
            EXPECT_EQ(w.field, QStringLiteral("deleted_at"));
            EXPECT_EQ(w.before,
                      QStringLiteral("مخزون ")
                          + (tc.twinStock == 0 ? QStringLiteral("0.0") : QStringLiteral("5.0")));
            EXPECT_EQ(w.after, QStringLiteral("قبر · دُمج في #%1 (مخزونه 5.0)").arg(kept));
            EXPECT_EQ(w.amount, tc.twinStock);
            EXPECT_EQ(w.reason, QStringLiteral("باركودٌ مكرّر بالمخزون نفسِه ⇒ دُمج في الباقي"));
            EXPECT_EQ(
                printed.startingWith(QStringLiteral("🩹 [Dedupe/barcode] ")),
                QStringList{QStringLiteral(
                    "🩹 [Dedupe/barcode] 1 باركود مكرّر → دُمج 1 صفّ")});
            EXPECT_TRUE(printed.startingWith(QStringLiteral("🛑")).isEmpty());
        } else {
            EXPECT_DOUBLE_EQ(after.productStock, before.productStock);
            EXPECT_DOUBLE_EQ(after.balances, before.balances);
            EXPECT_TRUE(records.empty());
            EXPECT_EQ(
                printed.startingWith(QStringLiteral("🛑 [Dedupe/barcode] ")),
                QStringList{QStringLiteral(
                    "🛑 [Dedupe/barcode] 1 باركوداً بمخزونين مختلفين "
                    "— لم يُدمج، ينتظر الجرد")});
            EXPECT_TRUE(printed.startingWith(QStringLiteral("🩹")).isEmpty());
        }
    }
}

struct LedgerRow
{
    qint64 warehouse;
    const char* type;
    double delta;
};

struct TwinStockCase
{
    const char* label;
    double keptStock;
    std::vector<LedgerRow> keptLedger;
    double twinStock;
    std::vector<LedgerRow> twinLedger;
    std::map<qint64, double> ledger; // the kept product's ledger per warehouse afterwards
};

// Twins that hold the same stock seen twice merge into one stock: the card, every
// warehouse's balance and the ledger agree on it right after the merge, and the next heals
// (which run after any edit, purchase or refund) leave it as it is.
TEST_F(DedupeRepairsTest, MergedTwinsHoldOneStockInCardBalancesAndLedger)
{
    const std::vector<TwinStockCase> cases = {
        {"both opened the same stock in one warehouse",
         5,
         {{1, "opening", 5}},
         5,
         {{1, "opening", 5}},
         {{1, 5}}},
        {"the twin opened it in another warehouse",
         5,
         {{1, "opening", 5}},
         5,
         {{2, "opening", 5}},
         {{1, 5}, {2, 0}}},
        {"only the twin's ledger explains the stock", 5, {}, 5, {{1, "purchase", 5}}, {{1, 5}}},
        {"the twin sold what it had",
         5,
         {{1, "opening", 5}},
         0,
         {{1, "opening", 2}, {1, "sale", -2}},
         {{1, 5}}},
        {"a kept card its own ledger does not explain",
         5,
         {{1, "sale", -1}},
         0,
         {{1, "opening", 3}, {1, "sale", -3}},
         {{1, 5}}},
        {"neither has a ledger", 5, {}, 5, {}, {}},
    };
    for (const TwinStockCase& tc : cases) {
        SCOPED_TRACE(tc.label);
        for (const char* table : {"stock_ledger", "warehouse_balances", "products"})
            c().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        records.clear();
        // Each twin's balances as its own ledger (or, without one, its card) left them.
        auto twin = [&](double stock, const std::vector<LedgerRow>& rows) {
            const qint64 id = product(QStringLiteral("6111234567890"), stock);
            if (rows.empty())
                return id;
            c().execute(QStringLiteral("DELETE FROM warehouse_balances WHERE product_id = ?"),
                        {id});
            for (const LedgerRow& row : rows) {
                c().execute(QStringLiteral("INSERT INTO stock_ledger (warehouse_id, product_id, "
                                           "movement_type, quantity_delta) VALUES (?, ?, ?, ?)"),
                            {row.warehouse, id, QString::fromLatin1(row.type), row.delta});
                c().execute(
                    QStringLiteral(
                        "INSERT INTO warehouse_balances (warehouse_id, product_id, "
                        "quantity, updated_at) VALUES (?, ?, ?, 1000) "
                        "ON CONFLICT DO UPDATE SET quantity = quantity + excluded.quantity"),
                    {row.warehouse, id, row.delta});
            }
            return id;
        };
        const qint64 kept = twin(tc.keptStock, tc.keptLedger);
        const qint64 dup = twin(tc.twinStock, tc.twinLedger);
        c().execute(
            QStringLiteral("UPDATE products SET sync_uuid = CASE id WHEN ? THEN 'a' ELSE 'b' END"),
            {kept});

        ASSERT_EQ(DedupeRepairs::dedupeProductsByBarcode(c(), record), 1);
        EXPECT_FALSE(isLive(QStringLiteral("products"), dup));

        auto expectOneStock = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_DOUBLE_EQ(
                number(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {kept}),
                tc.keptStock);
            EXPECT_DOUBLE_EQ(totals().balances, tc.keptStock);
            std::map<qint64, double> ledger;
            c().query(QStringLiteral("SELECT warehouse_id, TOTAL(quantity_delta) FROM "
                                     "stock_ledger WHERE product_id = ? GROUP BY warehouse_id"),
                      {kept},
                      [&ledger](const SqlCursor& row) { ledger[row.int64(0)] = row.real(1); });
            EXPECT_EQ(ledger, tc.ledger);
            for (const auto& [warehouse, quantity] : tc.ledger) {
                const QVariant balance = c().scalar(
                    QStringLiteral("SELECT quantity FROM warehouse_balances WHERE "
                                   "warehouse_id = ? AND product_id = ?"),
                    {warehouse, kept});
                EXPECT_DOUBLE_EQ(balance.toDouble(), quantity) << "warehouse " << warehouse;
            }
            EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM stock_ledger WHERE product_id = "
                                            "?"),
                             {dup}),
                      0);
        };
        expectOneStock("right after the merge");
        StockHealQueries::healCardStockFromLedgerFor(c(), {kept});
        StockHealQueries::healWarehouseBalances(c());
        expectOneStock("after the next heals");
    }
}

// The adjusting row is named after the twin and the warehouse, so every device that makes
// the same merge writes the same row, and it is in the audit.
TEST_F(DedupeRepairsTest, TheAdjustingRowIsTheSameOnEveryDeviceAndAudited)
{
    const qint64 kept = product(QStringLiteral("6111234567890"), 5);
    const qint64 dup = product(QStringLiteral("6111234567890"), 5);
    c().execute(QStringLiteral("UPDATE products SET sync_uuid = CASE id WHEN ? THEN 'a' ELSE "
                               "'dup-uuid' END"),
                {kept});
    const qint64 shop = insert(QStringLiteral(
        "INSERT INTO warehouses (code, name, is_main, sync_uuid) VALUES ('SHOP', 'Shop', 1, "
        "'wh-main-default')"));
    for (const qint64 id : {kept, dup}) {
        c().execute(QStringLiteral("UPDATE warehouse_balances SET warehouse_id = ? WHERE "
                                   "product_id = ?"),
                    {shop, id});
        c().execute(QStringLiteral("INSERT INTO stock_ledger (warehouse_id, product_id, "
                                   "movement_type, quantity_delta) VALUES (?, ?, 'opening', 5)"),
                    {shop, id});
    }

    ASSERT_EQ(DedupeRepairs::dedupeProductsByBarcode(c(), record), 1);

    const SqlRows adjusting = c().select(
        QStringLiteral("SELECT movement_type, quantity_delta, sync_uuid, ref_type, ref_id FROM "
                       "stock_ledger WHERE ref_type = 'merge'"));
    ASSERT_EQ(adjusting.size(), 1u);
    EXPECT_EQ(adjusting.value(0, QStringLiteral("movement_type")).toString(),
              QStringLiteral("count_adjust"));
    EXPECT_DOUBLE_EQ(adjusting.value(0, QStringLiteral("quantity_delta")).toDouble(), -5);
    EXPECT_EQ(adjusting.value(0, QStringLiteral("sync_uuid")).toString(),
              QStringLiteral("merge-dup-uuid-wh-main-default"));
    EXPECT_EQ(adjusting.value(0, QStringLiteral("ref_id")).toString(),
              QStringLiteral("product:dup-uuid"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].tableName, QStringLiteral("stock_ledger"));
    EXPECT_EQ(records[0].kind, QStringLiteral("stock"));
    EXPECT_EQ(records[0].amount, -5.0);
    EXPECT_EQ(records[1].field, QStringLiteral("deleted_at"));
}

TEST_F(DedupeRepairsTest, AnEmptyTwinsNewerBalanceNeverWipesTheKeptStock)
{
    const qint64 kept = product(QStringLiteral("6111234567890"), 5);
    const qint64 twin = product(QStringLiteral("6111234567890"), 0);
    c().execute(
        QStringLiteral("UPDATE products SET sync_uuid = CASE id WHEN ? THEN 'a' ELSE 'b' END"),
        {kept});
    // The twin was counted empty after the kept row's balance was written.
    c().execute(
        QStringLiteral(
            "INSERT INTO warehouse_balances (warehouse_id, product_id, quantity, updated_at) "
            "VALUES (1, ?, 0, 2000)"),
        {twin});
    EXPECT_EQ(DedupeRepairs::dedupeProductsByBarcode(c(), record), 1);
    EXPECT_DOUBLE_EQ(
        number(QStringLiteral("SELECT quantity FROM warehouse_balances WHERE product_id = ?"),
               {kept}),
        5);
    EXPECT_DOUBLE_EQ(totals().balances, 5);
}

TEST_F(DedupeRepairsTest, BarcodeTwinWithoutSyncUuidIsNeverKept)
{
    const qint64 older = product(QStringLiteral("6111234567890"), 5, false);
    const qint64 newer = product(QStringLiteral("6111234567890"), 5);
    EXPECT_EQ(DedupeRepairs::dedupeProductsByBarcode(c(), record), 1);
    EXPECT_FALSE(isLive(QStringLiteral("products"), older));
    EXPECT_TRUE(isLive(QStringLiteral("products"), newer));
    EXPECT_DOUBLE_EQ(totals().balances, 5);
}

TEST_F(DedupeRepairsTest, ShortOrDeletedBarcodesAreNotTwins)
{
    product(QStringLiteral("12345"), 1);
    product(QStringLiteral(" 12345 "), 1);
    product(QStringLiteral("6111234567890"), 1);
    const qint64 gone = product(QStringLiteral("6111234567890"), 1);
    c().execute(QStringLiteral("UPDATE products SET deleted_at = 1 WHERE id = ?"), {gone});
    testing::PrintedLines printed;
    EXPECT_EQ(DedupeRepairs::dedupeProductsByBarcode(c(), record), 0);
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(printed.startingWith(QStringLiteral("🩹")).isEmpty());
}

TEST_F(DedupeRepairsTest, ConflictingGroupsAreCountedWhileOthersMerge)
{
    product(QStringLiteral("6111234567890"), 0);
    product(QStringLiteral("6111234567890"), 5);
    product(QStringLiteral("7000000000001"), 2);
    product(QStringLiteral("7000000000001"), 2);
    product(QStringLiteral("7000000000001"), 0);
    c().execute(QStringLiteral("UPDATE products SET sync_uuid = 'u' || id"));
    testing::PrintedLines printed;
    EXPECT_EQ(DedupeRepairs::dedupeProductsByBarcode(c(), record), 2);
    EXPECT_EQ(printed.startingWith(QStringLiteral("🩹 [Dedupe/barcode] ")),
              QStringList{QStringLiteral(
                  "🩹 [Dedupe/barcode] 1 باركود مكرّر → دُمج 2 صفّ")});
    EXPECT_EQ(printed.startingWith(QStringLiteral("🛑 [Dedupe/barcode] ")).size(), 1);
}

// ---- through the handle ------------------------------------------------------------

TEST_F(DedupeRepairsTest, HandleRunsThePhoneRepairAgainAndWakesCustomerWatchers)
{
    const qint64 kept = customer(QStringLiteral("Ali"), QStringLiteral("0612345678"), 100);
    const qint64 twin = customer(QStringLiteral("Omar"), QStringLiteral("0612345678"), 40);
    c().execute(
        QStringLiteral("UPDATE customers SET sync_uuid = CASE id WHEN ? THEN 'a' ELSE 'b' END"),
        {kept});

    AppDatabase db(QString(), storeSchemaHooks());
    QString answer;
    DedupeRepairs repairs(db, record, [&answer](SqlConnection&, const QString& id) {
        EXPECT_EQ(id, QStringLiteral("phone-merge:a|b"));
        return answer.isEmpty() ? OwnerAnswerState{} : OwnerAnswerState{answer, {}};
    });
    const QList<PhoneMergeQuestion> questions = QCoro::waitFor(repairs.phoneMergeQuestions());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].names, (QStringList{QStringLiteral("Ali"), QStringLiteral("Omar")}));
    EXPECT_EQ(questions[0].phone, QStringLiteral("0612345678"));

    QSignalSpy changed(&db, &AppDatabase::tablesChanged);
    answer = QStringLiteral("yes");
    EXPECT_EQ(QCoro::waitFor(repairs.dedupeCustomersByPhone()), 1);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(changed[0][0].value<QSet<QString>>().contains(QStringLiteral("customers")));
    EXPECT_TRUE(QCoro::waitFor(repairs.phoneMergeQuestions()).isEmpty());
    QCoro::waitFor(db.close());
    EXPECT_DOUBLE_EQ(
        number(QStringLiteral("SELECT total_purchases FROM customers WHERE id = ?"), {kept}), 140);
    EXPECT_FALSE(isLive(QStringLiteral("customers"), twin));
}

TEST_F(DedupeRepairsTest, HandleWakesWatchersEvenWhenTheRepairFails)
{
    const qint64 first = customer(QStringLiteral("Ali"), QStringLiteral("0611111111"), 10);
    const qint64 firstTwin = customer(QStringLiteral("Ali"), QStringLiteral("0611111111"), 5);
    customer(QStringLiteral("Sara"), QStringLiteral("0622222222"));
    const qint64 blocked = customer(QStringLiteral("Sara"), QStringLiteral("0622222222"));
    c().execute(QStringLiteral("UPDATE customers SET sync_uuid = 'u' || id"));
    c().execute(
        QStringLiteral("CREATE TRIGGER refuse_delete BEFORE UPDATE OF deleted_at ON customers "
                       "WHEN NEW.id = %1 BEGIN SELECT RAISE(ABORT, 'disk refused'); END")
            .arg(blocked));

    AppDatabase db(QString(), storeSchemaHooks());
    DedupeRepairs repairs(db, record);
    QSignalSpy changed(&db, &AppDatabase::tablesChanged);
    EXPECT_TRUE(
        testing::errorOf(repairs.dedupeCustomersByPhone()).contains(QStringLiteral("disk refused")));
    ASSERT_EQ(changed.size(), 1) << "the group merged before the failure must reach the lists";
    EXPECT_TRUE(changed[0][0].value<QSet<QString>>().contains(QStringLiteral("customers")));
    QCoro::waitFor(db.close());
    EXPECT_FALSE(isLive(QStringLiteral("customers"), firstTwin));
    EXPECT_DOUBLE_EQ(
        number(QStringLiteral("SELECT total_purchases FROM customers WHERE id = ?"), {first}), 15);
}

TEST_F(DedupeRepairsTest, OpeningPassRunsTheFilledHooks)
{
    const qint64 keptProduct = product(QStringLiteral("6111234567890"), 5);
    const qint64 twinProduct = product(QStringLiteral("6111234567890"), 0);
    const qint64 walkIn = customer(QStringLiteral("Walk-in"));
    const qint64 walkInTwin = customer(QStringLiteral("walk-in"));
    const qint64 ali = customer(QStringLiteral("Ali"), QStringLiteral("0612345678"));
    const qint64 omar = customer(QStringLiteral("Omar"), QStringLiteral("0612345678"));
    c().execute(
        QStringLiteral("UPDATE products SET sync_uuid = CASE id WHEN ? THEN 'a' ELSE 'b' END"),
        {keptProduct});
    c().execute(QStringLiteral("UPDATE customers SET sync_uuid = 'c' || id"));
    // The pass runs once per version: take its marker away so the next opening runs it.
    c().execute(QStringLiteral("DELETE FROM app_settings WHERE app_id = '__schema_ensured_v'"));

    open_time::OpenTimeOptions options;
    options.recordAutoWrite = record;
    options = storeRepairHooks(options, {});
    {
        AppDatabase db(QString(), storeSchemaHooks(options));
        const QString error = testing::errorOf(db.select(QStringLiteral("SELECT 1")));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QCoro::waitFor(db.close());
    }
    EXPECT_TRUE(isLive(QStringLiteral("products"), keptProduct));
    EXPECT_FALSE(isLive(QStringLiteral("products"), twinProduct));
    EXPECT_NE(isLive(QStringLiteral("customers"), walkIn),
              isLive(QStringLiteral("customers"), walkInTwin));
    // No lookup: nobody answered, so the two names on one phone stay apart.
    EXPECT_TRUE(isLive(QStringLiteral("customers"), ali));
    EXPECT_TRUE(isLive(QStringLiteral("customers"), omar));
    // A shop with data keeps exactly one live main warehouse.
    EXPECT_EQ(number(QStringLiteral(
                  "SELECT COUNT(*) FROM warehouses WHERE is_main = 1 AND deleted_at IS NULL")),
              1);
}

} // namespace
} // namespace varnek
