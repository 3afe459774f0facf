// Cost of preferences writes with a store of realistic size (a hundred keys and a saved cart
// of 50 lines): what the UI thread pays for a set, and what one write of the file costs the
// worker that makes it (atomic replace with fsync).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "platform/preferences.h"

namespace {

QString cartText()
{
    QString cart;
    for (int i = 0; i < 50; ++i)
        cart += QStringLiteral("{\"product_id\":%1,\"qty\":2.0,\"price\":12.5},").arg(i);
    return cart;
}

void fill(varnek::Preferences& prefs)
{
    for (int i = 0; i < 100; ++i)
        prefs.setString(QStringLiteral("key_%1").arg(i), QStringLiteral("value %1").arg(i));
}

} // namespace

static void BM_PreferencesSetString(benchmark::State& state)
{
    QTemporaryDir dir;
    varnek::Preferences prefs(dir.filePath(QStringLiteral("preferences.json")));
    fill(prefs);
    const QString cart = cartText();
    int n = 0;
    for (auto _ : state) {
        if (!prefs.setString(QStringLiteral("carts_state_v1"), cart + QString::number(n++)))
            state.SkipWithError("refused");
    }
}
BENCHMARK(BM_PreferencesSetString)->Unit(benchmark::kMicrosecond);

static void BM_PreferencesFileWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    varnek::Preferences prefs(dir.filePath(QStringLiteral("preferences.json")));
    fill(prefs);
    const QString cart = cartText();
    int n = 0;
    for (auto _ : state) {
        prefs.setString(QStringLiteral("carts_state_v1"), cart + QString::number(n++));
        if (!prefs.flush())
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_PreferencesFileWrite)->Unit(benchmark::kMicrosecond);
