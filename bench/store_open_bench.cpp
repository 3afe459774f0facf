// Opening a shop's store file: an upgrade from version 83 of a store with 20,000
// products, 100,000 orders and 400,000 order lines (also with products that have no sync
// UUID yet, as an old version wrote them), and a plain reopen of a file already at the
// current version. The version-83 file is today's shape stamped 83, so the steps from
// 84 on run over real data volumes (their probes find the columns already there).
// Also an upgrade from version 60 of 100,000 orders and 200,000 lines (one order in fifty
// with a line given back) whose order-lines index an old rebuild of the lines dropped: the
// refunded-amount repair reads the lines of every order.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "core/database/schema_creation.h"
#include "core/diagnostics/auto_writes.h"
#include "platform/app_folders.h"

using namespace varnek;

namespace {

struct StoreFiles
{
    QTemporaryDir root;
    QString seed; // a filled store file at the current version

    explicit StoreFiles(int linesPerOrder = 4)
    {
        AppFolders::overrideRoot(root.path());
        {
            AppDatabase db(QStringLiteral("seed.db"), storeSchemaHooks());
            QCoro::waitFor(db.transaction([linesPerOrder](Transaction& tx) {
                SqlConnection& c = tx.connection();
                for (int p = 1; p <= 20000; ++p) {
                    c.execute(QStringLiteral(
                                  "INSERT INTO products (name, price, stock) VALUES (?, ?, ?)"),
                              {QStringLiteral("Produit %1").arg(p), 10.0 + p % 50, double(p % 30)});
                }
                for (int o = 1; o <= 100000; ++o) {
                    c.execute(
                        QStringLiteral(
                            "INSERT INTO orders (invoice_number, subtotal, total, paid_amount) "
                            "VALUES (?, ?, ?, ?)"),
                        {QStringLiteral("INV-%1").arg(o), 40.0, 40.0, 40.0});
                    for (int l = 0; l < linesPerOrder; ++l) {
                        const int product = (o * linesPerOrder + l) % 20000 + 1;
                        c.execute(QStringLiteral("INSERT INTO order_items (order_id, product_id, "
                                                 "product_name, unit_price, "
                                                 "unit_cost, quantity, refunded_quantity, "
                                                 "subtotal) VALUES (?, ?, ?, "
                                                 "10.0, 6.0, 1, ?, 10.0)"),
                                  {o, product, QStringLiteral("Produit %1").arg(product),
                                   linesPerOrder == 2 && l == 0 && o % 50 == 0 ? 1 : 0});
                    }
                }
                return 0;
            }));
            QCoro::waitFor(db.close());
        }
        seed = AppFolders::support() + QStringLiteral("/seed.db");
    }
    ~StoreFiles() { AppFolders::resetOverride(); }

    // A fresh copy of the seed, stamped with `version`; with `withoutSyncUuids` its
    // products lose their sync UUIDs, as in a file written by an old version.
    QString copyAt(const QString& name, int version, bool withoutSyncUuids = false,
                   bool withoutLineIndex = false) const
    {
        const QString path = AppFolders::support() + QLatin1Char('/') + name;
        QFile::remove(path);
        QFile::copy(seed, path);
        SqlConnection c(path);
        c.execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
        if (withoutLineIndex)
            c.execute(QStringLiteral("DROP INDEX IF EXISTS idx_order_items_order_id"));
        if (withoutSyncUuids) {
            c.execute(QStringLiteral("DROP INDEX IF EXISTS idx_products_sync_uuid"));
            c.execute(QStringLiteral("DROP TRIGGER IF EXISTS trg_products_touch_uas"));
            c.execute(QStringLiteral("UPDATE products SET sync_uuid = NULL"));
        }
        return name;
    }
};

StoreFiles& files()
{
    static StoreFiles f;
    return f;
}

// 100,000 orders of two lines each.
StoreFiles& twoLineFiles()
{
    static StoreFiles f(2);
    return f;
}

void openAndMeasure(benchmark::State& state, int version, bool withoutSyncUuids = false,
                    StoreFiles& from = files(), bool withoutLineIndex = false)
{
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = from.copyAt(QStringLiteral("open_%1.db").arg(n++), version,
                                         withoutSyncUuids, withoutLineIndex);
        state.ResumeTiming();
        // The opening the app itself does: upgrades, repairs and their audit.
        AppDatabase db(name, auditedStoreSchemaHooks());
        QCoro::waitFor(db.select(QStringLiteral("SELECT 1")));
        state.PauseTiming();
        QCoro::waitFor(db.close());
        state.ResumeTiming();
    }
}

} // namespace

static void BM_OpenUpgradeFrom83(benchmark::State& state) { openAndMeasure(state, 83); }
BENCHMARK(BM_OpenUpgradeFrom83)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_OpenUpgradeFrom60WithoutLineIndex(benchmark::State& state)
{
    openAndMeasure(state, 60, false, twoLineFiles(), true);
}
BENCHMARK(BM_OpenUpgradeFrom60WithoutLineIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_ReopenAtCurrentVersion(benchmark::State& state)
{
    openAndMeasure(state, AppDatabase::schemaVersion);
}
BENCHMARK(BM_ReopenAtCurrentVersion)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first opening of a version-83 file whose 20,000 products carry no sync UUID yet.
static void BM_FirstOpenWithoutSyncUuids(benchmark::State& state)
{
    openAndMeasure(state, 83, true);
}
BENCHMARK(BM_FirstOpenWithoutSyncUuids)->Unit(benchmark::kMillisecond)->Iterations(1);
