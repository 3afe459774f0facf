// Cost of one preferences write (atomic replace with fsync) as the UI thread pays it,
// with a store of realistic size (a hundred keys and a saved cart of 50 lines).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "platform/preferences.h"

static void BM_PreferencesSetString(benchmark::State& state)
{
    QTemporaryDir dir;
    varnek::Preferences prefs(dir.filePath(QStringLiteral("preferences.json")));
    for (int i = 0; i < 100; ++i)
        prefs.setString(QStringLiteral("key_%1").arg(i), QStringLiteral("value %1").arg(i));
    QString cart;
    for (int i = 0; i < 50; ++i)
        cart += QStringLiteral("{\"product_id\":%1,\"qty\":2.0,\"price\":12.5},").arg(i);
    int n = 0;
    for (auto _ : state) {
        if (!prefs.setString(QStringLiteral("carts_state_v1"), cart + QString::number(n++)))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_PreferencesSetString)->Unit(benchmark::kMicrosecond);
