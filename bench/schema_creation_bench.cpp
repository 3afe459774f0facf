// Creating a new store file at the current schema version, as the first start of a shop
// does: open, every table, the default rows, the currencies and the indexes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "core/database/schema_creation.h"
#include "platform/app_folders.h"

using namespace varnek;

static void BM_CreateNewStoreFile(benchmark::State& state)
{
    QTemporaryDir root;
    AppFolders::overrideRoot(root.path());
    int n = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("store_%1.db").arg(n++);
        AppDatabase db(name, storeSchemaHooks());
        QCoro::waitFor(db.select(QStringLiteral("SELECT 1")));
        state.PauseTiming();
        QCoro::waitFor(db.close());
        state.ResumeTiming();
    }
    AppFolders::resetOverride();
}
BENCHMARK(BM_CreateNewStoreFile)->Unit(benchmark::kMillisecond)->Iterations(20);
