// The till's product list for the device's warehouse: the synchronous statement on one
// SqlConnection (what a reader worker runs) over the large store (20,000 products in 3
// warehouses with 1,000,000 stock ledger rows), with negative-stock sales refused and
// allowed. The goal is under 50 ms per list. The balance heal, which holds the writer while
// it runs, is measured on the same store.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/database/queries/product_queries.h"
#include "core/database/queries/stock_heal_queries.h"
#include "core/database/sql_connection.h"
#include "support/large_store.h"

using namespace varnek;

namespace {

SqlConnection& fixture()
{
    static std::unique_ptr<SqlConnection> connection = [] {
        auto reader = std::make_unique<SqlConnection>(bench::largeStorePath());
        // The settings the handle gives its reader connections.
        reader->executeScript(
            QStringLiteral("PRAGMA temp_store = MEMORY; PRAGMA cache_size = -8000; "
                           "PRAGMA mmap_size = 67108864;"));
        return reader;
    }();
    return *connection;
}

void BM_PosListForDeviceWarehouse(benchmark::State& state)
{
    SqlConnection& c = fixture();
    const PosListOptions options{state.range(0) ? PosListOptions::NegativeStock::Allowed
                                                : PosListOptions::NegativeStock::Refused,
                                 qint64(1)};
    std::size_t listed = 0;
    for (auto _ : state) {
        const ProductList list = ProductQueries::getPosProductsLite(c, options);
        listed = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["listed"] = double(listed);
    state.SetLabel(state.range(0) ? "negative stock allowed" : "negative stock refused");
}
BENCHMARK(BM_PosListForDeviceWarehouse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same list without a warehouse, for comparison: products only.
void BM_PosListWithoutWarehouse(benchmark::State& state)
{
    SqlConnection& c = fixture();
    for (auto _ : state) {
        const ProductList list = ProductQueries::getPosProductsLite(c, {});
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_PosListWithoutWarehouse)->Unit(benchmark::kMillisecond);

// The whole balance heal over the 1,000,000 ledger rows, rolled back so the kept store
// stays as it was made.
void BM_HealWarehouseBalances(benchmark::State& state)
{
    SqlConnection writer(bench::largeStorePath());
    for (auto _ : state) {
        writer.execute(QStringLiteral("BEGIN IMMEDIATE"));
        StockHealQueries::healWarehouseBalances(writer);
        state.PauseTiming();
        writer.execute(QStringLiteral("ROLLBACK"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HealWarehouseBalances)->Unit(benchmark::kMillisecond);

} // namespace
