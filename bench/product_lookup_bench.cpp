// One scan at the till: the synchronous barcode lookup on one SqlConnection (what a reader
// worker runs), over 100,000 products with 50,000 extra barcodes, for 10,000 mixed scans:
// main barcodes, extra barcodes, 12-digit scans of stored EAN-13 codes, and misses (the
// slowest path: every variant tried). Reports p50 and p99 per lookup; the goal is a p99
// under 200 us. The scale-label lookup is measured the same way over 2,000 weighed goods. The store schema is the one a new file gets, so it measures the indexes the
// app really has.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <random>

#include "core/database/open_time/open_time_sequence.h"
#include "core/database/queries/product_lookup_queries.h"
#include "core/database/schema_creation.h"
#include "core/database/table_ops.h"

using namespace varnek;

namespace {

constexpr int kProducts = 100000;
constexpr int kExtras = 50000;
constexpr int kScans = 10000;
// Weighed goods whose barcode is the scale's product code with the zeros the shop typed
// before it ("0042"), and labels that print it without them ("42").
constexpr int kScaleProducts = 2000;

QString ean13(qint64 base)
{
    const QString twelve = QStringLiteral("%1").arg(base, 12, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (twelve.at(i).unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    return twelve + QChar('0' + (10 - sum % 10) % 10);
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<SqlConnection> connection;
    QStringList scans;

    Fixture()
    {
        connection = std::make_unique<SqlConnection>(dir.filePath(QStringLiteral("bench.db")));
        connection->executeScript(
            QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"));
        createStoreSchema(*connection);
        // The opening's own pass too: it makes the indexes the scans rely on.
        open_time::runOpenTimeSequence(*connection, std::nullopt, AppDatabase::schemaVersion);
        connection->executeScript(QStringLiteral("BEGIN"));
        for (int i = 1; i <= kProducts; ++i) {
            ProductsCompanion p = ProductsCompanion::insert(QStringLiteral("Produit %1").arg(i),
                                                            10.0);
            p.barcode = std::optional<QString>(ean13(611000000000 + i));
            insertRow(*connection, p);
        }
        for (int i = 1; i <= kExtras; ++i)
            insertRow(*connection,
                      ProductBarcodesCompanion::insert(i * 2, ean13(622000000000 + i)));
        for (int i = 1; i <= kScaleProducts; ++i) {
            ProductsCompanion p = ProductsCompanion::insert(QStringLiteral("Pesé %1").arg(i), 30.0);
            p.barcode = std::optional<QString>(
                QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
            p.sellByWeight = true;
            insertRow(*connection, p);
        }
        connection->executeScript(QStringLiteral("COMMIT"));

        std::mt19937 random(140);
        std::uniform_int_distribution<int> product(1, kProducts);
        std::uniform_int_distribution<int> extra(1, kExtras);
        for (int i = 0; i < kScans; ++i) {
            switch (i % 4) {
            case 0: scans.append(ean13(611000000000 + product(random))); break;
            case 1:
                scans.append(ean13(622000000000 + extra(random)) + QStringLiteral("\r\n"));
                break;
            case 2: scans.append(ean13(611000000000 + product(random)).left(12)); break;
            default: scans.append(ean13(633000000000 + product(random))); break;
            }
        }
        std::uniform_int_distribution<int> weighed(1, kScaleProducts);
        for (int i = 0; i < kScans; ++i) {
            const int code = weighed(random);
            switch (i % 3) {
            case 0: scaleCodes.append(QString::number(code)); break; // printed without zeros
            case 1:
                scaleCodes.append(QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0')));
                break;
            default: scaleCodes.append(QString::number(kScaleProducts + code)); break; // unknown
            }
        }
    }

    QStringList scaleCodes;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// p50 and p99 of one lookup over every code, in microseconds.
template <class Lookup>
void measureLookups(benchmark::State& state, const QStringList& codes, Lookup lookup)
{
    std::vector<double> micros;
    micros.reserve(std::size_t(codes.size()));
    int found = 0;
    for (auto _ : state) {
        micros.clear();
        found = 0;
        for (const QString& code : codes) {
            QElapsedTimer timer;
            timer.start();
            const auto product = lookup(code);
            micros.push_back(double(timer.nsecsElapsed()) / 1000.0);
            found += product ? 1 : 0;
            benchmark::DoNotOptimize(product);
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["found"] = found;
    state.counters["scans"] = double(codes.size());
}

// The scale lookup writes a line per step to the debug output; the till's console is not
// what is measured.
void dropDebugOutput(QtMsgType, const QMessageLogContext&, const QString&) {}

void BM_BarcodeLookupMixedScans(benchmark::State& state)
{
    Fixture& f = fixture();
    measureLookups(state, f.scans, [&f](const QString& scan) {
        return ProductLookupQueries::getProductByBarcode(*f.connection, scan);
    });
}
BENCHMARK(BM_BarcodeLookupMixedScans)->Iterations(1)->Unit(benchmark::kMillisecond);

// Scale labels: a third print the code without its zeros (the padded lookup), a third with
// them, a third name no product (every step runs).
void BM_ScaleCodeLookup(benchmark::State& state)
{
    Fixture& f = fixture();
    const QtMessageHandler previous = qInstallMessageHandler(dropDebugOutput);
    measureLookups(state, f.scaleCodes, [&f](const QString& code) {
        return ProductLookupQueries::getProductByScaleCode(*f.connection, code);
    });
    qInstallMessageHandler(previous);
}
BENCHMARK(BM_ScaleCodeLookup)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
