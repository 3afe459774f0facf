// The cloud pushes and the hosted relay as the rest of the app calls them: the inactive
// stand-ins answer at once and touch nothing, and a push that fails or hangs never holds up
// or breaks the store write that came before it.
#include <gtest/gtest.h>

#include <QDirIterator>

#include "core/database/app_database.h"
#include "core/database/schema_creation.h"
#include "core/database/table_ops.h"
#include "core/database/tables/addons_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/expenses_table.h"
#include "core/database/tables/ingredients_table.h"
#include "core/database/tables/loyalty_rewards_table.h"
#include "core/database/tables/loyalty_settings_table.h"
#include "core/database/tables/order_items_table.h"
#include "core/database/tables/orders_table.h"
#include "core/database/tables/printer_profiles_table.h"
#include "core/database/tables/product_addons_table.h"
#include "core/database/tables/product_barcodes_table.h"
#include "core/database/tables/product_batches_table.h"
#include "core/database/tables/product_variants_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/recipe_items_table.h"
#include "core/database/tables/stock_ledger_table.h"
#include "core/database/tables/wallet_entries_table.h"
#include "core/diagnostics/error_log.h"
#include "core/services/cpanel_sync_bridge.h"
#include "core/services/sync_service.h"
#include "core/utils/fire_safely.h"
#include "support/recording_sync_service.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

#include <functional>
#include <stdexcept>

namespace varnek {
namespace {

using testing::RecordingSyncService;
using testing::SyncCall;
using namespace std::chrono_literals;

// How a call went as seen right after it returned, before the event loop ran again.
struct Started
{
    bool ready = false;
    bool threw = false;
    std::optional<bool> answer;
};

// Awaiting a finished task goes on at once, so what it gave is known when this returns.
template <class T>
Started inspect(QCoro::Task<T> task)
{
    Started started;
    started.ready = task.isReady();
    if (!started.ready)
        return started;
    [[maybe_unused]] auto read = [](QCoro::Task<T> inner, Started* out) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
            } else {
                const T value = co_await std::move(inner);
                out->answer = value;
            }
        } catch (...) {
            out->threw = true;
        }
    }(std::move(task), &started);
    return started;
}

template <class Row>
Row rowWithId(qint64 id, const QString& uuid)
{
    Row row;
    row.id = id;
    row.syncUuid = uuid;
    return row;
}

// Every operation, started once on `service`, with the line the recording fake writes for it.
struct PushCase
{
    const char* line;
    bool answers; // a push that answers a flag (the others answer nothing)
    std::function<Started(SyncService&)> start;
};

std::vector<PushCase> everyPush()
{
    StockLedgerData movement = rowWithId<StockLedgerData>(31, QStringLiteral("led-31"));
    Order order = rowWithId<Order>(12, QStringLiteral("ord-12"));
    QList<OrderItem> items{rowWithId<OrderItem>(120, QStringLiteral("it-120")),
                           rowWithId<OrderItem>(121, QStringLiteral("it-121"))};
    PrinterProfile printer;
    printer.id = QStringLiteral("prn-kitchen");
    LoyaltySetting loyalty;
    loyalty.id = 1;
    return {
        {"pushWmsMovement 31 uuid=led-31 noMesh product=p-7 warehouse=wh-2", false,
         [=](SyncService& s) {
             return inspect(
                 s.pushWmsMovement(movement, QStringLiteral("wh-2"),
                                   {.productUuid = QStringLiteral("p-7"), .emitMesh = false}));
         }},
        {"pushOrder 12 uuid=ord-12 items=120,121", false,
         [=](SyncService& s) { return inspect(s.pushOrder(order, items)); }},
        {"pushStockDebit uuid=p-7 qty=2.5", true,
         [](SyncService& s) { return inspect(s.pushStockDebit(QStringLiteral("p-7"), 2.5)); }},
        {"pushProduct 7 uuid=p-7 omitStock", true,
         [](SyncService& s) {
             return inspect(
                 s.pushProduct(rowWithId<Product>(7, QStringLiteral("p-7")), {.omitStock = true}));
         }},
        {"pushWalletEntry 40 uuid=w-40", false,
         [](SyncService& s) {
             return inspect(s.pushWalletEntry(rowWithId<WalletEntry>(40, QStringLiteral("w-40"))));
         }},
        {"pushCustomer 5 uuid=c-5 noMesh", true,
         [](SyncService& s) {
             return inspect(s.pushCustomer(rowWithId<Customer>(5, QStringLiteral("c-5")),
                                           {.emitMesh = false}));
         }},
        {"pushCustomerPrice 5 productId=7", true,
         [](SyncService& s) { return inspect(s.pushCustomerPrice(5, 7)); }},
        {"pushProductBatch 9 uuid=b-9", false,
         [](SyncService& s) {
             return inspect(s.pushProductBatch(rowWithId<ProductBatch>(9, QStringLiteral("b-9"))));
         }},
        {"pushProductAddon 3 uuid=pa-3", false,
         [](SyncService& s) {
             return inspect(s.pushProductAddon(rowWithId<ProductAddon>(3, QStringLiteral("pa-3"))));
         }},
        {"pushProductVariant 4 uuid=pv-4", false,
         [](SyncService& s) {
             return inspect(
                 s.pushProductVariant(rowWithId<ProductVariant>(4, QStringLiteral("pv-4"))));
         }},
        {"pushRecipeItem 6 uuid=ri-6", false,
         [](SyncService& s) {
             return inspect(s.pushRecipeItem(rowWithId<RecipeItem>(6, QStringLiteral("ri-6"))));
         }},
        {"pushAddon 8 uuid=a-8", false,
         [](SyncService& s) {
             return inspect(s.pushAddon(rowWithId<Addon>(8, QStringLiteral("a-8"))));
         }},
        {"pushIngredient 10 uuid=g-10", false,
         [](SyncService& s) {
             return inspect(s.pushIngredient(rowWithId<Ingredient>(10, QStringLiteral("g-10"))));
         }},
        {"pushProductBarcode 11 uuid=bc-11", false,
         [](SyncService& s) {
             return inspect(
                 s.pushProductBarcode(rowWithId<ProductBarcode>(11, QStringLiteral("bc-11"))));
         }},
        {"pushPrinterProfile prn-kitchen", false,
         [=](SyncService& s) { return inspect(s.pushPrinterProfile(printer)); }},
        {"pushExpense 13 uuid=e-13", false,
         [](SyncService& s) {
             return inspect(s.pushExpense(rowWithId<Expense>(13, QStringLiteral("e-13"))));
         }},
        {"pushLoyaltySettings 1", false,
         [=](SyncService& s) { return inspect(s.pushLoyaltySettings(loyalty)); }},
        {"pushReward 14 uuid=r-14", false,
         [](SyncService& s) {
             return inspect(s.pushReward(rowWithId<LoyaltyReward>(14, QStringLiteral("r-14"))));
         }},
    };
}

QStringList filesUnder(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

TEST(SyncServiceStandIn, EveryPushEndsAtOnceWithoutAnswerOrTraceAndNoCloudClient)
{
    testing::TempFolders folders;
    ProviderContainer container;
    const std::shared_ptr<SyncService> service = container.read(syncServiceProvider);
    ASSERT_TRUE(service);
    EXPECT_FALSE(service->hasCloudClient());
    for (const PushCase& push : everyPush()) {
        SCOPED_TRACE(push.line);
        const Started started = push.start(*service);
        EXPECT_TRUE(started.ready);
        EXPECT_FALSE(started.threw);
        EXPECT_EQ(started.answer, push.answers ? std::optional<bool>(false) : std::nullopt);
    }
    EXPECT_EQ(filesUnder(folders.root()), QStringList());
}

TEST(SyncServiceStandIn, SaleRefIsOrderPrefixAndTheUuidAsGiven)
{
    const struct
    {
        QString uuid;
        QString ref;
    } cases[] = {
        {QStringLiteral("0b6a1c9e-7d1f-4c39-9a53-2f3a5e2b8c11"),
         QStringLiteral("order:0b6a1c9e-7d1f-4c39-9a53-2f3a5e2b8c11")},
        {QStringLiteral("ORD 7"), QStringLiteral("order:ORD 7")},
        {QString(), QStringLiteral("order:")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncService::saleRefFor(c.uuid), c.ref) << c.uuid.toStdString();
}

TEST(CpanelSyncStandIn, IsInactiveAnswersFalseAtOnceAndSchedulesNothing)
{
    ProviderContainer container;
    const std::shared_ptr<CpanelCloudSyncNotifier> relay = container.notifier(cpanelSyncProvider);
    ASSERT_TRUE(relay);
    int changes = 0;
    QObject::connect(relay.get(), &NotifierBase::changed, [&] { ++changes; });
    CpanelSyncBridge& bridge = *relay;

    EXPECT_FALSE(bridge.isSyncActive());
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "plain");
        const Started started = inspect(bridge.syncNow({.force = force}));
        EXPECT_TRUE(started.ready);
        EXPECT_EQ(started.answer, std::optional<bool>(false));
    }
    bridge.triggerDebouncedSync();
    bridge.triggerDebouncedSync();
    testing::pumpEvents(20);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(container.read(cpanelSyncProvider), CpanelSyncState{});
    EXPECT_FALSE(bridge.isSyncActive());
}

TEST(RecordingSyncServiceFake, RecordsEveryCallInOrderWithItsOptions)
{
    auto fake = std::make_shared<RecordingSyncService>();
    ProviderContainer container(testing::cloudOverrides(fake));
    const std::shared_ptr<SyncService> service = container.read(syncServiceProvider);
    const std::shared_ptr<CpanelCloudSyncNotifier> relay = container.notifier(cpanelSyncProvider);
    ASSERT_EQ(service.get(), static_cast<SyncService*>(fake.get()));
    ASSERT_EQ(relay.get(), static_cast<CpanelCloudSyncNotifier*>(fake.get()));

    QStringList expected;
    relay->triggerDebouncedSync();
    expected << QStringLiteral("triggerDebouncedSync");
    for (const PushCase& push : everyPush()) {
        SCOPED_TRACE(push.line);
        const Started started = push.start(*service);
        EXPECT_TRUE(started.ready);
        EXPECT_EQ(started.answer, push.answers ? std::optional<bool>(true) : std::nullopt);
        expected << QString::fromLatin1(push.line);
    }
    const Started synced = inspect(relay->syncNow({.force = true}));
    expected << QStringLiteral("syncNow force");
    relay->triggerDebouncedSync();
    expected << QStringLiteral("triggerDebouncedSync");

    EXPECT_EQ(synced.answer, std::optional<bool>(true));
    EXPECT_EQ(fake->journal(), expected);
    EXPECT_EQ(fake->triggerCount(), 2);
    for (const SyncCall& call : fake->calls())
        EXPECT_EQ(call.outcome, SyncCall::Outcome::done) << call.describe().toStdString();
    // The defaults of the named options leave nothing to write.
    const Started plain = inspect(
        service->pushProduct(rowWithId<Product>(7, QStringLiteral("p-7"))));
    EXPECT_TRUE(plain.ready);
    EXPECT_EQ(fake->journal().constLast(), QStringLiteral("pushProduct 7 uuid=p-7"));
    ASSERT_EQ(fake->callsOf(QStringLiteral("pushProduct")).size(), 2u);
    EXPECT_TRUE(fake->callsOf(QStringLiteral("pushProduct"))[0].omitStock);
    EXPECT_FALSE(fake->callsOf(QStringLiteral("pushProduct"))[1].omitStock);
}

TEST(RecordingSyncServiceFake, FailsAndHangsOnlyWhereTold)
{
    RecordingSyncService fake;
    fake.failOn(QStringLiteral("pushAddon"), QStringLiteral("cloud refused the row"));
    fake.hangOn(QStringLiteral("pushProduct"), 30ms);
    fake.setAnswer(false);
    fake.setSyncActive(true);
    fake.setCloudClient(true);

    EXPECT_EQ(testing::errorOf(fake.pushAddon(rowWithId<Addon>(8, QStringLiteral("a-8")))),
              QStringLiteral("cloud refused the row"));
    const Started hanging = inspect(fake.pushProduct(rowWithId<Product>(7, QStringLiteral("p-7"))));
    EXPECT_FALSE(hanging.ready);
    EXPECT_EQ(fake.calls().back().outcome, SyncCall::Outcome::pending);
    // The same operation hangs again and answers false without throwing once the limit passes.
    EXPECT_FALSE(QCoro::waitFor(fake.pushProduct(rowWithId<Product>(8, QStringLiteral("p-8")))));
    ASSERT_TRUE(testing::waitUntil([&] {
        return fake.callsOf(QStringLiteral("pushProduct"))[0].outcome
               == SyncCall::Outcome::timedOut;
    }));
    EXPECT_EQ(inspect(fake.pushCustomerPrice(5, 7)).answer, std::optional<bool>(false));
    EXPECT_TRUE(fake.isSyncActive());
    EXPECT_TRUE(fake.hasCloudClient());

    std::vector<SyncCall::Outcome> outcomes;
    for (const SyncCall& call : fake.calls())
        outcomes.push_back(call.outcome);
    EXPECT_EQ(outcomes, (std::vector<SyncCall::Outcome>{
                            SyncCall::Outcome::failed, SyncCall::Outcome::timedOut,
                            SyncCall::Outcome::timedOut, SyncCall::Outcome::done}));
}

// A sale as the checkout writes it: the order and its items in one transaction, then the
// push started without waiting.
struct Sale
{
    Order order;
    QList<OrderItem> items;
};

class CloudPushAfterCommit : public ::testing::Test
{
protected:
    void SetUp() override { setCurrentErrorLog(log); }
    void TearDown() override
    {
        setCurrentErrorLog(nullptr);
        QCoro::waitFor(db->close());
    }

    QCoro::Task<Sale> commitSale(QString uuid)
    {
        auto committed = db->transaction([uuid](Transaction& tx) {
            OrdersCompanion order = OrdersCompanion::insert(QStringLiteral("INV-1"), 30.0, 30.0);
            order.syncUuid = std::optional<QString>(uuid);
            const qint64 orderId = insertRow(tx, order);
            for (const QString& name : {QStringLiteral("Tea"), QStringLiteral("Bread")}) {
                OrderItemsCompanion item = OrderItemsCompanion::insert(orderId, name, 15.0, 5.0, 1,
                                                                       15.0);
                item.syncUuid = std::optional<QString>(uuid + QLatin1Char('-') + name);
                insertRow(tx, item);
            }
            Sale sale;
            sale.order = *selectFirst<Order>(
                tx.connection(), QStringLiteral("SELECT * FROM orders WHERE id = ?"), {orderId});
            for (const OrderItem& item : selectRows<OrderItem>(
                     tx.connection(),
                     QStringLiteral("SELECT * FROM order_items WHERE order_id = ? ORDER BY id"),
                     {orderId}))
                sale.items << item;
            return sale;
        });
        co_return co_await std::move(committed);
    }

    // Commits, starts the push, and notes how far the push had come when the sale returned.
    QCoro::Task<Sale> sell(QString uuid)
    {
        auto committing = commitSale(uuid);
        Sale sale = co_await std::move(committing);
        fireSafely([cloud = cloud, sale]() { return cloud->pushOrder(sale.order, sale.items); },
                   QStringLiteral("checkout/order"));
        pushWhenSaleReturned = cloud->calls().back().outcome;
        co_return sale;
    }

    qint64 storedOrders()
    {
        auto rows = db->select(QStringLiteral("SELECT COUNT(*) FROM orders"));
        return QCoro::waitFor(std::move(rows)).rows.at(0).at(0).toLongLong();
    }

    QList<AppErrorEntry> pushErrors()
    {
        auto recent = log->recent(QStringLiteral("push"));
        return QCoro::waitFor(std::move(recent));
    }

    testing::TempFolders folders;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(QStringLiteral("sync.db"),
                                                                    storeSchemaHooks());
    std::shared_ptr<ErrorLog> log = std::make_shared<ErrorLog>(*db);
    std::shared_ptr<RecordingSyncService> cloud = std::make_shared<RecordingSyncService>();
    std::optional<SyncCall::Outcome> pushWhenSaleReturned;
};

TEST_F(CloudPushAfterCommit, HangingPushLeavesTheSaleCommittedAndReturnedBeforeItEnds)
{
    cloud->hangOn(QStringLiteral("pushOrder"), 50ms);
    const Sale sale = QCoro::waitFor(sell(QStringLiteral("ord-1")));

    EXPECT_EQ(pushWhenSaleReturned, SyncCall::Outcome::pending);
    EXPECT_EQ(storedOrders(), 1);
    ASSERT_EQ(cloud->calls().size(), 1u);
    EXPECT_EQ(cloud->journal().constFirst(), QStringLiteral("pushOrder %1 uuid=ord-1 items=%2,%3")
                                                 .arg(sale.order.id)
                                                 .arg(sale.items.at(0).id)
                                                 .arg(sale.items.at(1).id));

    ASSERT_TRUE(testing::waitUntil(
        [&] { return cloud->calls().front().outcome == SyncCall::Outcome::timedOut; }));
    // A failing push after the time-out lands in the log once its write is done; the writes
    // go in order, so a report of the time-out would be there before it.
    cloud->failOn(QStringLiteral("pushExpense"), QStringLiteral("marker"));
    fireSafely([cloud = cloud]() { return cloud->pushExpense(Expense{}); },
               QStringLiteral("expenses/push"));
    ASSERT_TRUE(testing::waitUntil([&] { return !pushErrors().isEmpty(); }));
    const QList<AppErrorEntry> errors = pushErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].message, QStringLiteral("marker"));
}

TEST_F(CloudPushAfterCommit, FailingPushReachesTheErrorLogNotTheSale)
{
    cloud->failOn(QStringLiteral("pushOrder"), QStringLiteral("cloud unreachable"));
    const Sale sale = QCoro::waitFor(sell(QStringLiteral("ord-2")));

    EXPECT_EQ(pushWhenSaleReturned, SyncCall::Outcome::failed);
    EXPECT_EQ(sale.order.syncUuid, std::optional<QString>(QStringLiteral("ord-2")));
    EXPECT_EQ(storedOrders(), 1);
    ASSERT_TRUE(testing::waitUntil([&] { return !pushErrors().isEmpty(); }));
    const QList<AppErrorEntry> errors = pushErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].kind, QStringLiteral("push"));
    EXPECT_EQ(errors[0].source, QStringLiteral("checkout/order"));
    EXPECT_EQ(errors[0].message, QStringLiteral("cloud unreachable"));
}

} // namespace
} // namespace varnek
