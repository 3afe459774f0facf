// The stock ledger's writer against the plain cost of its rows. Goals: 1,000 events in one
// applyAll within twice the time of bare SQLite inserts of the same rows (in one transaction
// each), and the card refresh of a product with 200,000 ledger rows under 5 ms.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/database/app_database.h"
#include "core/diagnostics/auto_writes.h"
#include "features/warehouses/data/batch_repository.h"
#include "features/warehouses/data/inventory_engine.h"
#include "platform/app_folders.h"

using namespace varnek;

namespace {

constexpr int kEvents = 1000;
constexpr int kProducts = 50;
constexpr int kHistory = 200000;

struct Store
{
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;

    Store()
    {
        AppFolders::overrideRoot(dir.path());
        db = std::make_unique<AppDatabase>(QStringLiteral("bench.db"), auditedStoreSchemaHooks());
        run([](Transaction& tx) {
            SqlConnection& c = tx.connection();
            c.execute(QStringLiteral("INSERT INTO warehouses (code, name, is_main, sync_uuid) "
                                     "VALUES ('MAIN', 'Main', 1, 'wh-bench')"));
            for (int i = 1; i <= kProducts; ++i)
                c.execute(
                    QStringLiteral("INSERT INTO products (name, price, stock) VALUES (?, 10, 0)"),
                    {QStringLiteral("Produit %1").arg(i)});
        });
    }
    ~Store()
    {
        QCoro::waitFor(db->close());
        AppFolders::resetOverride();
    }

    template <class Fn>
    void run(Fn fn)
    {
        QCoro::waitFor(db->transaction(std::move(fn)));
    }
};

// A sale's worth of movements spread over the products, with keys never used before.
QList<InventoryEvent> events(int round)
{
    QList<InventoryEvent> out;
    out.reserve(kEvents);
    for (int i = 0; i < kEvents; ++i) {
        InventoryEvent event;
        event.warehouseId = 1;
        event.productId = 1 + i % kProducts;
        event.movementType = MovementTypes::sale;
        event.quantityDelta = -1;
        event.refType = QStringLiteral("order");
        event.refId = QStringLiteral("order-%1").arg(round);
        event.syncUuid = QStringLiteral("bench-%1-%2").arg(round).arg(i);
        out.append(event);
    }
    return out;
}

void BM_ApplyAllThousandEvents(benchmark::State& state)
{
    Store store;
    const InventoryWriteContext context{QStringLiteral("VNK-DEV-BENC-0000-0000-0001"), {}, {}};
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<InventoryEvent> batch = events(++round);
        state.ResumeTiming();
        store.run([&](Transaction& tx) { InventoryEngine::applyAll(tx, batch, context); });
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_ApplyAllThousandEvents)->Unit(benchmark::kMillisecond);

void BM_BareInsertsOfTheSameRows(benchmark::State& state)
{
    Store store;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<InventoryEvent> batch = events(++round);
        state.ResumeTiming();
        store.run([&](Transaction& tx) {
            SqlConnection& c = tx.connection();
            for (const InventoryEvent& e : batch)
                c.execute(QStringLiteral(
                              "INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, "
                              "quantity_delta, ref_type, ref_id, device_id, created_at, "
                              "sync_uuid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {e.warehouseId, e.productId, e.movementType, e.quantityDelta, *e.refType,
                           *e.refId, QStringLiteral("VNK-DEV-BENC-0000-0000-0001"),
                           qint64(1760000000), e.syncUuid});
        });
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_BareInsertsOfTheSameRows)->Unit(benchmark::kMillisecond);

void BM_CardRefreshWithLongHistory(benchmark::State& state)
{
    Store store;
    const InventoryWriteContext context{QStringLiteral("VNK-DEV-BENC-0000-0000-0001"), {}, {}};
    // The history goes in through the engine, as a shop's would, in chunks.
    for (int done = 0; done < kHistory; done += 10000) {
        QList<InventoryEvent> chunk;
        for (int i = done; i < done + 10000; ++i) {
            InventoryEvent event;
            event.warehouseId = 1;
            event.productId = 1;
            event.movementType = i % 2 == 0 ? MovementTypes::purchase : MovementTypes::sale;
            event.quantityDelta = i % 2 == 0 ? 2 : -1;
            event.syncUuid = QStringLiteral("history-%1").arg(i);
            chunk.append(event);
        }
        store.run([&](Transaction& tx) { InventoryEngine::applyAll(tx, chunk, context); });
    }
    for (auto _ : state) {
        store.run([](Transaction& tx) {
            // Forces a write each time: the card is set off, then refreshed.
            tx.connection().execute(QStringLiteral("UPDATE products SET stock = -1 WHERE id = 1"));
            if (!BatchRepository::refreshProductStock(tx, 1))
                throw std::runtime_error("the card was not refreshed");
        });
    }
}
BENCHMARK(BM_CardRefreshWithLongHistory)->Unit(benchmark::kMillisecond);

} // namespace
