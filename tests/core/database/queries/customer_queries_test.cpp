// Customers and their special prices on a real store file: phone lookups (exact and
// loose), soft deletes that queue a tombstone, the pickers' queries and the price upsert.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include "core/database/queries/customer_queries.h"
#include "core/database/schema_creation.h"
#include "platform/clock.h"
#include "support/scratch_database.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

const QDateTime kNow(QDate(2026, 3, 1), QTime(10, 0, 0, 250), Qt::UTC);

class CustomerQueriesTest : public ::testing::Test
{
protected:
    ~CustomerQueriesTest() override { QCoro::waitFor(db.close()); }

    void run(const QString& sql)
    {
        QCoro::waitFor(db.write([sql](SqlConnection& c) { c.executeScript(sql); },
                                {QStringLiteral("customers"), QStringLiteral("customer_prices")}));
    }
    QVariant scalar(const QString& sql, const SqlArgs& args = {})
    {
        const SqlRows rows = QCoro::waitFor(db.select(sql, args));
        return rows.isEmpty() ? QVariant() : rows.rows.front().front();
    }
    int tombstones()
    {
        return scalar(
                   QStringLiteral(
                       "SELECT COUNT(*) FROM vn_pending_tombstones WHERE table_name = 'customers'"))
            .toInt();
    }

    FixedClock clock{kNow};
    ScopedClock pinned{clock};
    testing::TempFolders folders;
    AppDatabase db{QStringLiteral("customers.db"), storeSchemaHooks()};
    CustomerQueries queries{db};
};

std::optional<qint64> idOf(const std::optional<Customer>& customer)
{
    return customer ? std::optional<qint64>(customer->id) : std::nullopt;
}

std::vector<qint64> idsOf(const std::vector<Customer>& customers)
{
    std::vector<qint64> ids;
    for (const Customer& customer : customers)
        ids.push_back(customer.id);
    return ids;
}

TEST_F(CustomerQueriesTest, PhoneLookupsMatchExactlyOrByTheLastDigits)
{
    run(QStringLiteral("INSERT INTO customers (id, name, phone, deleted_at) VALUES "
                       "(1, 'Amal', '0661000001', NULL),"
                       "(2, 'Badr', '0661 000002', NULL),"
                       "(3, 'Chama', '+212 661-000-003', NULL),"
                       "(4, 'Driss', '0661.000.004', NULL),"
                       "(5, 'Fouad', '0661000005', 1700000000),"
                       "(6, 'Ghita', '0770123456', NULL),"
                       "(7, 'Hamza', '+212770123456', NULL),"
                       "(8, 'Ilham', '(0661) 000008', NULL),"
                       "(9, 'Jamal', NULL, NULL);"));

    const struct
    {
        const char* phone;
        std::optional<qint64> id;
    } exact[] = {
        {"", std::nullopt},           {"    ", std::nullopt},       {"  0661000001  ", 1},
        {"0661000001\t", 1},          {"0661000002", std::nullopt}, // the stored phone has a blank inside
        {"0661 000002", 2},           {"661000001", std::nullopt}, // no partial match
        {"0661000005", std::nullopt},                              // deleted
    };
    for (const auto& c : exact) {
        SCOPED_TRACE(c.phone);
        EXPECT_EQ(idOf(QCoro::waitFor(queries.getCustomerByPhone(QString::fromUtf8(c.phone)))),
                  c.id);
    }

    const struct
    {
        const char* phone;
        std::optional<qint64> id;
    } loose[] = {
        {"", std::nullopt},
        {"61000", std::nullopt},      // 5 digits
        {"a6b1c0d0e0", std::nullopt}, // still 5 digits
        {"000008", 8},                // 6 digits are enough; parentheses and the blank are ignored
        {"661000001", 1},
        {"0661000001", 1},
        {"5661000001", 1}, // 10 digits: only the last 9 count
        {"+212 661 000 001", 1},
        {"661000003", 3}, // stored with a plus, blanks and hyphens
        {"06-61-00-00-03", 3},
        {"661000004", std::nullopt}, // stored with dots
        {"0661.000.004", std::nullopt},
        {"0661000005", std::nullopt}, // deleted
        {"0770123456", 6},            // two customers end with these 9 digits: the lower id
        {"+212770123456", 6},
        {"999999999", std::nullopt},
    };
    for (const auto& c : loose) {
        SCOPED_TRACE(c.phone);
        EXPECT_EQ(idOf(QCoro::waitFor(queries.getCustomerByPhoneLoose(QString::fromUtf8(c.phone)))),
                  c.id);
    }
}

// Blank and too short phones are answered before any statement: a connection without the
// table would fail the call otherwise.
TEST(CustomerQueriesPhoneTest, BlankOrShortPhonesAskNothing)
{
    testing::ScratchDatabase scratch;
    SqlConnection& c = scratch.connection();
    EXPECT_FALSE(CustomerQueries::getCustomerByPhone(c, QStringLiteral(" \t ")));
    EXPECT_FALSE(CustomerQueries::getCustomerByPhoneLoose(c, QStringLiteral("12-34-5")));
    EXPECT_THROW(CustomerQueries::getCustomerByPhone(c, QStringLiteral("0661")), SqlError);

    EXPECT_EQ(CustomerQueries::loosePhoneDigitsOf(QStringLiteral("+212 (6) 61-00-00-01")),
              QStringLiteral("661000001"));
    EXPECT_EQ(CustomerQueries::loosePhoneDigitsOf(QStringLiteral("123456")),
              QStringLiteral("123456"));
    EXPECT_EQ(CustomerQueries::loosePhoneDigitsOf(QStringLiteral("12345")), QString());
    // Only ASCII digits count, as the stored phones are compared digit by digit.
    EXPECT_EQ(CustomerQueries::loosePhoneDigitsOf(QStringLiteral("٠٦٦١٠٠٠٠٠١")), QString());
}

TEST_F(CustomerQueriesTest, ADeletedCustomerIsFoundByIdOnly)
{
    run(QStringLiteral("INSERT INTO customers (id, name, phone, created_at) VALUES "
                       "(1, 'Amal', '0661000001', 100), (2, 'Badr', '0661000002', 200);"));
    ASSERT_EQ(QCoro::waitFor(queries.deleteCustomer(2)), 1);

    const std::optional<Customer> deleted = QCoro::waitFor(queries.getCustomerById(2));
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->deletedAt, std::optional<qint64>(kNow.toSecsSinceEpoch()));
    EXPECT_FALSE(QCoro::waitFor(queries.getCustomerById(99)));
    EXPECT_FALSE(QCoro::waitFor(queries.getCustomerByPhone(QStringLiteral("0661000002"))));
    EXPECT_FALSE(QCoro::waitFor(queries.getCustomerByPhoneLoose(QStringLiteral("0661000002"))));
    EXPECT_EQ(idOf(QCoro::waitFor(queries.getCustomersNotIn({}))), std::optional<qint64>(1));

    std::vector<std::vector<qint64>> seen;
    auto watch = queries.watchCustomers(StreamListener<std::vector<Customer>>{
        [&](std::vector<Customer> list) { seen.push_back(idsOf(list)); }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], (std::vector<qint64>{1}));
    watch->cancel();
}

TEST_F(CustomerQueriesTest, DeletingStampsTheTimeAndQueuesTheTombstoneOfASyncedCustomer)
{
    run(QStringLiteral("INSERT INTO customers (id, name, sync_uuid) VALUES (1, 'Amal', "
                       "'c0ffee00-0000-4000-8000-000000000001'),"
                       "(2, 'Badr', NULL);"
                       "UPDATE customers SET sync_uuid = NULL WHERE id = 2;"));
    ASSERT_TRUE(scalar(QStringLiteral("SELECT sync_uuid FROM customers WHERE id = 2")).isNull());

    EXPECT_EQ(QCoro::waitFor(queries.deleteCustomer(99)), 0);
    EXPECT_EQ(tombstones(), 0);

    EXPECT_EQ(QCoro::waitFor(queries.deleteCustomer(1)), 1);
    EXPECT_EQ(tombstones(), 1);
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT sync_uuid FROM vn_pending_tombstones WHERE table_name = 'customers'")),
              QVariant(QStringLiteral("c0ffee00-0000-4000-8000-000000000001")));
    const Customer amal = *QCoro::waitFor(queries.getCustomerById(1));
    EXPECT_EQ(amal.deletedAt, std::optional<qint64>(kNow.toSecsSinceEpoch()));
    EXPECT_EQ(amal.updatedAtSync, std::optional<qint64>(kNow.toSecsSinceEpoch()));

    // Deleting again moves the deletion time; the queue keeps its one entry.
    clock.advanceMs(60'000);
    EXPECT_EQ(QCoro::waitFor(queries.deleteCustomer(1)), 1);
    EXPECT_EQ(QCoro::waitFor(queries.getCustomerById(1))->deletedAt,
              std::optional<qint64>(kNow.toSecsSinceEpoch() + 60));
    EXPECT_EQ(tombstones(), 1);

    // Without a sync UUID the cloud never had it: nothing to tell.
    EXPECT_EQ(QCoro::waitFor(queries.deleteCustomer(2)), 1);
    EXPECT_EQ(tombstones(), 1);
}

TEST_F(CustomerQueriesTest, AddingKeepsAGivenChangeTimeAndUpdatingAlwaysStampsNow)
{
    const qint64 now = kNow.toSecsSinceEpoch();
    // Both carry a sync UUID: stamping a missing one is an update, and the customers'
    // touch trigger would then overwrite the change time with the system's clock.
    CustomersCompanion plain = CustomersCompanion::insert(QStringLiteral("Amal"));
    plain.phone = std::optional<QString>(QStringLiteral("0661000001"));
    plain.syncUuid = std::optional<QString>(QStringLiteral("c0ffee00-0000-4000-8000-000000000001"));
    const qint64 first = QCoro::waitFor(queries.addCustomer(plain));
    CustomersCompanion synced = CustomersCompanion::insert(QStringLiteral("Badr"));
    synced.syncUuid = std::optional<QString>(
        QStringLiteral("c0ffee00-0000-4000-8000-000000000002"));
    synced.updatedAtSync = std::optional<qint64>(1600000000);
    const qint64 second = QCoro::waitFor(queries.addCustomer(synced));
    const qint64 third = QCoro::waitFor(
        queries.addCustomer(CustomersCompanion::insert(QStringLiteral("Chama"))));

    const Customer amal = *QCoro::waitFor(queries.getCustomerById(first));
    EXPECT_EQ(amal.updatedAtSync, std::optional<qint64>(now));
    EXPECT_EQ(amal.phone, std::optional<QString>(QStringLiteral("0661000001")));
    EXPECT_EQ(amal.priceLevel, QStringLiteral("normal"));
    EXPECT_EQ(QCoro::waitFor(queries.getCustomerById(second))->updatedAtSync,
              std::optional<qint64>(1600000000));
    const Customer chama = *QCoro::waitFor(queries.getCustomerById(third));
    EXPECT_TRUE(chama.syncUuid && !chama.syncUuid->isEmpty()); // stamped by the insert trigger
    EXPECT_TRUE(chama.updatedAtSync.has_value());

    clock.advanceMs(5'000);
    CustomersCompanion edit;
    edit.id = first;
    edit.email = std::optional<QString>(QStringLiteral("amal@example.ma"));
    edit.updatedAtSync = std::optional<qint64>(1600000000); // replaced by now
    EXPECT_TRUE(QCoro::waitFor(queries.updateCustomer(edit)));
    const Customer edited = *QCoro::waitFor(queries.getCustomerById(first));
    EXPECT_EQ(edited.email, std::optional<QString>(QStringLiteral("amal@example.ma")));
    EXPECT_EQ(edited.updatedAtSync, std::optional<qint64>(now + 5));
    EXPECT_EQ(edited.name, QStringLiteral("Amal"));
    EXPECT_EQ(edited.phone, amal.phone);

    edit.id = qint64(99);
    EXPECT_FALSE(QCoro::waitFor(queries.updateCustomer(edit)));

    CustomersCompanion withoutId;
    withoutId.name = QStringLiteral("Nobody");
    EXPECT_FALSE(testing::errorOf(queries.updateCustomer(withoutId)).isEmpty());
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE name = 'Nobody'")).toInt(), 0);
    EXPECT_EQ(QCoro::waitFor(queries.getCustomerById(first)), edited);
}

TEST_F(CustomerQueriesTest, NotInLooksAtTheFiftyNewestLiveCustomersOnly)
{
    EXPECT_FALSE(QCoro::waitFor(queries.getCustomersNotIn({})));
    run(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
        "INSERT INTO customers (id, name) SELECT i, 'C' || i FROM n;"
        "UPDATE customers SET deleted_at = 1 WHERE id = 60;"));
    QSet<qint64> newestFifty;
    for (qint64 id = 10; id <= 59; ++id)
        newestFifty.insert(id);
    QSet<qint64> newestFortyNine = newestFifty;
    newestFortyNine.remove(10);

    const struct
    {
        const char* what;
        QSet<qint64> ids;
        std::optional<qint64> expected;
    } cases[] = {
        {"nothing taken: the newest live one", {}, 59},
        {"the newest ones taken", {59, 58}, 57},
        {"the deleted one counts for nothing", {60}, 59},
        {"49 of the window taken", newestFortyNine, 10},
        {"the whole window taken: older ones are not looked at", newestFifty, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(idOf(QCoro::waitFor(queries.getCustomersNotIn(c.ids))), c.expected);
    }
}

TEST_F(CustomerQueriesTest, WatchListsLiveCustomersNewestFirstAndFollowsChanges)
{
    run(QStringLiteral(
        "INSERT INTO customers (id, name, created_at) VALUES (1, 'Amal', 300), (2, 'Badr', 100), "
        "(3, 'Chama', 200);"));
    std::vector<std::vector<qint64>> seen;
    QString error;
    auto watch = queries.watchCustomers(StreamListener<std::vector<Customer>>{
        [&](std::vector<Customer> list) { seen.push_back(idsOf(list)); },
        [&](QString e) { error = e; }});
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], (std::vector<qint64>{1, 3, 2}));

    CustomersCompanion newest = CustomersCompanion::insert(QStringLiteral("Driss"));
    newest.createdAt = qint64(400);
    const qint64 id = QCoro::waitFor(queries.addCustomer(newest));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], (std::vector<qint64>{id, 1, 3, 2}));

    QCoro::waitFor(queries.deleteCustomer(1));
    ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2], (std::vector<qint64>{id, 3, 2}));
    EXPECT_TRUE(error.isEmpty());
    watch->cancel();
}

TEST_F(CustomerQueriesTest, PriceUpsertKeepsOneRowPerPairWithItsUuidAndRevivesADeletedOne)
{
    const QString nowText = QStringLiteral("2026-03-01T10:00:00.250Z");
    EXPECT_FALSE(QCoro::waitFor(queries.getCustomerPriceRow(1, 10)));

    const QString uuid = QCoro::waitFor(queries.upsertCustomerPrice(1, 10, 12.5));
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
            .match(uuid)
            .hasMatch())
        << uuid.toStdString();
    // Written by the cloud push earlier; the next change must set it again.
    run(QStringLiteral("UPDATE customer_prices SET push_pending = 0;"));

    clock.advanceMs(1'000);
    EXPECT_EQ(QCoro::waitFor(queries.upsertCustomerPrice(1, 10, 11.0)), uuid);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM customer_prices")).toInt(), 1);
    std::optional<QVariantMap> row = QCoro::waitFor(queries.getCustomerPriceRow(1, 10));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(QStringLiteral("uuid")).toString(), uuid);
    EXPECT_EQ(row->value(QStringLiteral("price")).toDouble(), 11.0);
    EXPECT_EQ(row->value(QStringLiteral("push_pending")).toInt(), 1);
    EXPECT_EQ(row->value(QStringLiteral("tenant_id")).toString(), QStringLiteral("default"));
    EXPECT_EQ(row->value(QStringLiteral("updated_at")).toString(),
              QStringLiteral("2026-03-01T10:00:01.250Z"));
    EXPECT_EQ(row->value(QStringLiteral("updated_at_sync")).toString(),
              QStringLiteral("2026-03-01T10:00:01.250Z"));
    EXPECT_TRUE(row->value(QStringLiteral("deleted_at")).isNull());

    // A deleted price is still read as a row, and an upsert brings it back.
    run(QStringLiteral(
        "UPDATE customer_prices SET deleted_at = '2026-03-01T09:00:00.000Z', push_pending = 0;"));
    row = QCoro::waitFor(queries.getCustomerPriceRow(1, 10));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->value(QStringLiteral("deleted_at")).isNull());
    EXPECT_TRUE(QCoro::waitFor(queries.getCustomerPriceMap(1)).isEmpty());

    clock.set(kNow);
    EXPECT_EQ(QCoro::waitFor(queries.upsertCustomerPrice(1, 10, 9.75)), uuid);
    row = QCoro::waitFor(queries.getCustomerPriceRow(1, 10));
    EXPECT_TRUE(row->value(QStringLiteral("deleted_at")).isNull());
    EXPECT_EQ(row->value(QStringLiteral("push_pending")).toInt(), 1);
    EXPECT_EQ(row->value(QStringLiteral("updated_at")).toString(), nowText);
    EXPECT_EQ(QCoro::waitFor(queries.getCustomerPriceMap(1)), (CustomerPriceMap{{10, 9.75}}));
}

TEST_F(CustomerQueriesTest, PriceMapHoldsTheCustomersLivePricesAsRealNumbers)
{
    run(QStringLiteral(
        "INSERT INTO customer_prices (uuid, customer_id, product_id, price, deleted_at) VALUES "
        "('a', 1, 10, 5, NULL), ('b', 1, 11, 7.25, NULL), ('c', 1, 12, 3, "
        "'2026-01-01T00:00:00.000Z'),"
        "('d', 2, 10, 99, NULL);"));
    const struct
    {
        qint64 customerId;
        CustomerPriceMap expected;
    } cases[] = {
        {1, {{10, 5.0}, {11, 7.25}}},
        {2, {{10, 99.0}}},
        {3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.customerId);
        EXPECT_EQ(QCoro::waitFor(queries.getCustomerPriceMap(c.customerId)), c.expected);
    }
    // A second pair for another customer does not disturb the first one's uuid.
    const QString uuid = QCoro::waitFor(queries.upsertCustomerPrice(2, 11, 1.5));
    EXPECT_NE(uuid, QStringLiteral("d"));
    EXPECT_EQ(QCoro::waitFor(queries.upsertCustomerPrice(1, 10, 6.0)), QStringLiteral("a"));
}

} // namespace
} // namespace varnek
