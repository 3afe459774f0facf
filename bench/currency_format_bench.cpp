// 100 000 amounts formatted as a long order list or report shows them: the languages in
// turn, standard dirhams and riyals. The goal is well under 100 ms for the batch.
#include <benchmark/benchmark.h>

#include "core/constants/currency_formatter.h"

static void BM_CurrencyFormat100k(benchmark::State& state)
{
    const bool riyal = state.range(0) != 0;
    varnek::CurrencyCacheData data;
    data.currency = varnek::CurrencyInfo::builtInMad();
    if (riyal)
        data.displayMode = QStringLiteral("riyal");
    varnek::ActiveCurrency::replace(data);
    const QString languages[] = {QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("en")};
    for (auto _ : state) {
        qsizetype length = 0;
        for (int i = 0; i < 100000; ++i)
            length += varnek::CurrencyFormatter::format(i * 1.37 + 0.05, languages[i % 3]).size();
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_CurrencyFormat100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
