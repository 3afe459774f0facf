// Fingerprints of product lists and the calmed product streams: a list goes on only when a
// field that the screen shows changed.
#include <gtest/gtest.h>

#include <QDateTime>

#include "core/database/queries/product_streams.h"
#include "core/database/schema_creation.h"
#include "core/database/table_ops.h"
#include "platform/clock.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

Product sample(qint64 id)
{
    Product p;
    p.id = id;
    p.name = QStringLiteral("Product %1").arg(id);
    p.barcode = QStringLiteral("611%1").arg(id);
    p.categoryId = 3;
    p.price = 10;
    p.stock = 4;
    p.available = true;
    p.minStock = 5;
    p.costPrice = 6;
    return p;
}

struct FieldCase
{
    const char* field;
    std::function<void(Product&)> change;
    bool changesDefault;
    bool changesInventory;
};

TEST(ProductStreamsFingerprintTest, FollowsTheShownFieldsOnly)
{
    const FieldCase cases[] = {
        {"id", [](Product& p) { p.id = 99; }, true, true},
        {"name", [](Product& p) { p.name = QStringLiteral("Other"); }, true, true},
        {"barcode", [](Product& p) { p.barcode = QStringLiteral("612"); }, true, true},
        {"barcode to null", [](Product& p) { p.barcode.reset(); }, true, true},
        {"categoryId", [](Product& p) { p.categoryId.reset(); }, true, true},
        {"price", [](Product& p) { p.price = 10.5; }, true, true},
        {"wholesalePrice set", [](Product& p) { p.wholesalePrice = 8.0; }, true, true},
        {"stock by a trace", [](Product& p) { p.stock = 4.00005; }, true, true},
        {"available", [](Product& p) { p.available = false; }, true, true},
        {"imageUrl", [](Product& p) { p.imageUrl = QStringLiteral("https://img/1.png"); }, true,
         true},
        {"imageUrl empty, not null", [](Product& p) { p.imageUrl = QString(); }, true, true},
        {"imageHash", [](Product& p) { p.imageHash = QStringLiteral("abc"); }, true, true},
        {"sellByWeight", [](Product& p) { p.sellByWeight = true; }, true, true},
        {"unit", [](Product& p) { p.unit = QStringLiteral("kg"); }, true, true},
        {"deletedAt", [](Product& p) { p.deletedAt = qint64(1700000000); }, true, true},
        {"minStock", [](Product& p) { p.minStock = 2; }, false, true},
        {"costPrice", [](Product& p) { p.costPrice = 7; }, false, true},
        {"lastSaleAt", [](Product& p) { p.lastSaleAt = qint64(1700000000); }, false, true},
        {"description", [](Product& p) { p.description = QStringLiteral("new text"); }, false,
         false},
        {"semiWholesalePrice", [](Product& p) { p.semiWholesalePrice = 9.0; }, false, false},
        {"imageBytes", [](Product& p) { p.imageBytes = QByteArray("png"); }, false, false},
        {"showInKitchen", [](Product& p) { p.showInKitchen = !p.showInKitchen; }, false, false},
        {"updatedAtSync", [](Product& p) { p.updatedAtSync = qint64(1); }, false, false},
    };
    const ProductList base{sample(1), sample(2)};
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.field);
        ProductList changed = base;
        c.change(changed[1]);
        EXPECT_EQ(productFingerprint(changed) != productFingerprint(base), c.changesDefault);
        EXPECT_EQ(inventoryProductFingerprint(changed) != inventoryProductFingerprint(base),
                  c.changesInventory);
    }

    // Order and length count; equal lists give equal values.
    EXPECT_EQ(productFingerprint(base), productFingerprint(ProductList{sample(1), sample(2)}));
    EXPECT_NE(productFingerprint(base), productFingerprint(ProductList{sample(2), sample(1)}));
    EXPECT_NE(productFingerprint(base), productFingerprint(ProductList{sample(1)}));
    EXPECT_NE(productFingerprint({}), productFingerprint(ProductList{sample(1)}));
}

// Timers that fire only when the test moves the clock on.
class SteppedScheduler final : public Scheduler
{
public:
    explicit SteppedScheduler(FixedClock& clock) : m_clock(clock) {}

    std::shared_ptr<Subscription> schedule(qint64 delayMs, std::function<void()> fn) override
    {
        auto timer = std::make_shared<Timer>();
        timer->due = m_clock.elapsedMs() + delayMs;
        timer->fn = std::move(fn);
        m_timers.push_back(timer);
        return timer;
    }

    void advanceBy(qint64 ms)
    {
        const qint64 end = m_clock.elapsedMs() + ms;
        for (;;) {
            std::shared_ptr<Timer> next;
            for (const auto& timer : m_timers) {
                if (!timer->done && timer->due <= end && (!next || timer->due < next->due))
                    next = timer;
            }
            if (!next)
                break;
            m_clock.advanceMs(next->due - m_clock.elapsedMs());
            next->done = true;
            next->fn();
        }
        m_clock.advanceMs(end - m_clock.elapsedMs());
    }

private:
    struct Timer final : Subscription
    {
        qint64 due = 0;
        bool done = false;
        std::function<void()> fn;
        void cancel() override { done = true; }
    };
    FixedClock& m_clock;
    std::vector<std::shared_ptr<Timer>> m_timers;
};

struct HandSource
{
    struct Handle final : Subscription
    {
        StreamListener<ProductList> listener;
        void cancel() override {}
    };
    StreamSource<ProductList> source()
    {
        return [this](StreamListener<ProductList> listener) -> std::shared_ptr<Subscription> {
            auto handle = std::make_shared<Handle>();
            handle->listener = std::move(listener);
            handles.push_back(handle);
            return handle;
        };
    }
    void emit(ProductList list) { handles.back()->listener.onData(std::move(list)); }
    std::vector<std::shared_ptr<Handle>> handles;
};

TEST(ProductStreamsDebounceTest, InventoryFingerprintPassesMinStockAndTheDefaultDoesNot)
{
    FixedClock clock(QDateTime::fromSecsSinceEpoch(1750000000));
    ScopedClock pinned(clock);
    SteppedScheduler scheduler(clock);

    ProductList lowered{sample(1)};
    lowered[0].minStock = 1;
    ProductList described = lowered;
    described[0].description = QStringLiteral("longer text");

    for (const bool inventory : {false, true}) {
        SCOPED_TRACE(inventory ? "inventory" : "default");
        HandSource source;
        auto stream = inventory ? debouncedProducts(source.source(), inventoryProductFingerprint,
                                                    scheduler)
                                : debouncedProducts(source.source(), {}, scheduler);
        std::vector<ProductList> sent;
        stream->listen([&](ProductList list) { sent.push_back(std::move(list)); });
        ASSERT_EQ(source.handles.size(), 1u);

        source.emit({sample(1)});
        ASSERT_EQ(sent.size(), 1u);
        scheduler.advanceBy(5000);
        source.emit(lowered);
        EXPECT_EQ(sent.size(), inventory ? 2u : 1u);
        // Outside both fingerprints: never sent.
        scheduler.advanceBy(5000);
        source.emit(described);
        EXPECT_EQ(sent.size(), inventory ? 2u : 1u);
        // A shown field, within the quiet time: it follows 600 ms later.
        scheduler.advanceBy(100);
        ProductList renamed = described;
        renamed[0].name = QStringLiteral("Renamed");
        source.emit(renamed);
        EXPECT_EQ(sent.size(), inventory ? 2u : 1u);
        scheduler.advanceBy(600);
        ASSERT_EQ(sent.size(), inventory ? 3u : 2u);
        EXPECT_EQ(sent.back().front().name, QStringLiteral("Renamed"));
        stream->cancel();
    }
}

TEST(ProductStreamsDebounceTest, FollowsALiteWatchOnAStoreFile)
{
    testing::TempFolders folders;
    AppDatabase db(QStringLiteral("streams.db"), storeSchemaHooks());
    ProductQueries queries(db);
    const qint64 id = QCoro::waitFor(
        queries.addProduct(ProductsCompanion::insert(QStringLiteral("Tea"), 12.0)));

    std::vector<ProductList> sent;
    auto stream = debouncedProducts(queries.watchProductsLite());
    stream->listen([&](ProductList list) { sent.push_back(std::move(list)); });
    ASSERT_TRUE(testing::waitUntil([&] { return sent.size() == 1; }));
    EXPECT_EQ(sent[0].front().name, QStringLiteral("Tea"));

    // A description alone redraws nothing; the price change after it is sent.
    QCoro::waitFor(db.execute(QStringLiteral("UPDATE products SET description = 'x' WHERE id = ?"),
                              {id}, {QStringLiteral("products")}));
    QCoro::waitFor(db.execute(QStringLiteral("UPDATE products SET price = 13 WHERE id = ?"), {id},
                              {QStringLiteral("products")}));
    ASSERT_TRUE(testing::waitUntil([&] { return sent.size() == 2; }));
    EXPECT_EQ(sent[1].front().price, 13.0);
    testing::pumpEvents(800);
    EXPECT_EQ(sent.size(), 2u);
    stream->cancel();
    QCoro::waitFor(db.close());
}

} // namespace
} // namespace varnek
