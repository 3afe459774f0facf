// The till's product list for the device's warehouse: the synchronous statement on one
// SqlConnection (what a reader worker runs) over 20,000 products in 3 warehouses with
// 1,000,000 stock ledger rows, with negative-stock sales refused and allowed. The goal is
// under 100 ms per list. The store schema is the one a new file gets, with the opening's
// own pass, so it measures the indexes the app really has.
//
// The fixture file is kept in the temporary folder between runs (it takes seconds to
// make); delete it, or change kFixtureName, when the schema or the data changes.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <memory>

#include "core/database/open_time/open_time_sequence.h"
#include "core/database/queries/product_queries.h"
#include "core/database/schema_creation.h"

using namespace varnek;

namespace {

constexpr int kProducts = 20000;
constexpr int kWarehouses = 3;
constexpr int kLedgerRows = 1000000;
const char* const kFixtureName = "varnek-pos-list-bench-v1.db";

void build(SqlConnection& c)
{
    c.executeScript(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF;"));
    createStoreSchema(c);
    open_time::runOpenTimeSequence(c, std::nullopt, AppDatabase::schemaVersion);
    c.executeScript(QStringLiteral("BEGIN"));
    // A quarter of the catalogue is never tracked in warehouses; a few products belong to
    // one warehouse, a few are hidden from the till or deleted.
    for (int i = 1; i <= kProducts; ++i) {
        c.execute(QStringLiteral(
                      "INSERT INTO products (id, name, price, stock, created_at, visible_in_pos, "
                      "warehouse_id, deleted_at, image_bytes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {i, QStringLiteral("Produit %1").arg(i), 5.0 + i % 50, double(i % 17),
                   1700000000 + i, i % 50 != 0,
                   i % 29 == 0 ? QVariant(1 + i % kWarehouses) : QVariant(),
                   i % 97 == 0 ? QVariant(1700000000) : QVariant(),
                   i % 10 == 0 ? QVariant(QByteArray(2048, 'x')) : QVariant()});
    }
    // Balances of the tracked products in every warehouse: some positive, some at zero,
    // some below, and some traces.
    for (int i = 1; i <= kProducts; ++i) {
        if (i % 4 == 0)
            continue;
        for (int w = 1; w <= kWarehouses; ++w) {
            const int pick = (i + w) % 5;
            const double quantity = pick == 0   ? 0.0
                                    : pick == 1 ? -2.0
                                    : pick == 2 ? 0.00005
                                                : 3.0 * w;
            c.execute(QStringLiteral(
                          "INSERT INTO warehouse_balances (warehouse_id, product_id, quantity) "
                          "VALUES (?, ?, ?)"),
                      {w, i, quantity});
        }
    }
    // The ledger: 1,000,000 rows spread over the tracked products (t-th tracked product:
    // id 4 * (t / 3) + t % 3 + 1) and the warehouses, in one statement.
    const int tracked = kProducts / 4 * 3;
    c.execute(QStringLiteral(
                  "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
                  "INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, "
                  "quantity_delta, created_at) "
                  "SELECT 1 + (k / %2) % %3, 4 * ((k % %2) / 3) + (k % %2) % 3 + 1, 'sale', -1.0, "
                  "1700000000 + k "
                  "FROM n")
                  .arg(kLedgerRows - 1)
                  .arg(tracked)
                  .arg(kWarehouses));
    c.executeScript(QStringLiteral("COMMIT"));
    c.executeScript(QStringLiteral("ANALYZE"));
}

SqlConnection& fixture()
{
    static std::unique_ptr<SqlConnection> connection = [] {
        const QString path = QDir(QDir::tempPath()).filePath(QLatin1String(kFixtureName));
        if (!QFile::exists(path)) {
            const QString making = path + QStringLiteral(".making");
            QFile::remove(making);
            QElapsedTimer timer;
            timer.start();
            {
                SqlConnection c(making);
                build(c);
                c.executeScript(QStringLiteral(
                    "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE;"));
            }
            QFile::rename(making, path);
            std::fprintf(stderr, "fixture made in %lld ms: %s\n", timer.elapsed(),
                         qPrintable(path));
        }
        auto reader = std::make_unique<SqlConnection>(path);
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

} // namespace
