// Time from starting varnek-pos to its first painted frame (the login page for a signed-out
// user), as a user waits for it, with a new empty store and with a store of 20,000
// products, and the program's peak resident memory at that moment.
// Run: build/bench/host_startup_bench (offscreen unless QT_QPA_PLATFORM says otherwise).
#include <benchmark/benchmark.h>

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>

#include "core/database/app_database.h"
#include "core/database/open_time/open_time_sequence.h"
#include "core/database/schema_creation.h"
#include "core/database/table_ops.h"
#include "core/database/tables/products_table.h"
#include "host_binary_path.h"

namespace {

using namespace varnek;

// Where the program looks for the default store under XDG_DATA_HOME.
QString storePath(const QString& dataHome)
{
    return dataHome + QStringLiteral("/com.varnek.pos/Varnek pos/pos_tarvel.db");
}

void makeStore(const QString& dataHome, int products)
{
    const QString path = storePath(dataHome);
    QDir().mkpath(QFileInfo(path).absolutePath());
    SqlConnection connection(path);
    connection.executeScript(QStringLiteral("PRAGMA journal_mode = WAL;"));
    createStoreSchema(connection);
    connection.execute(QStringLiteral("PRAGMA user_version = %1").arg(AppDatabase::schemaVersion));
    connection.executeScript(QStringLiteral("BEGIN"));
    for (int i = 1; i <= products; ++i) {
        ProductsCompanion p = ProductsCompanion::insert(QStringLiteral("Produit %1").arg(i),
                                                        10.0 + i % 50);
        p.barcode = std::optional<QString>(
            QStringLiteral("611%1").arg(i, 10, 10, QLatin1Char('0')));
        insertRow(connection, p);
    }
    connection.executeScript(QStringLiteral("COMMIT"));
    // A shop's file has been through the opening's once-per-version pass already; what is
    // measured is the start of the program on it, not that pass.
    open_time::runOpenTimeSequence(connection, AppDatabase::schemaVersion,
                                   AppDatabase::schemaVersion);
}

// Peak resident memory of a running process, in MiB (VmHWM of /proc/<pid>/status).
double peakMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void startToFirstFrame(benchmark::State& state, int products)
{
    QTemporaryDir home;
    if (products > 0)
        makeStore(home.path(), products);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("varnek.host.info=true"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());

    double peak = 0;
    for (auto _ : state) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        program.start(QStringLiteral(VARNEK_HOST_BINARY), {});
        QByteArray log;
        while (!log.contains("first frame shown")) {
            if (!program.waitForReadyRead(30000)) {
                state.SkipWithError("varnek-pos showed no frame");
                return;
            }
            log += program.readAll();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        peak = std::max(peak, peakMiB(program.processId()));
        ::kill(pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(30000))
            qWarning() << "not finished:" << program.state() << program.error()
                       << program.errorString();
    }
    state.counters["peak_MiB"] = peak;
}

void BM_StartToFirstFrameEmptyStore(benchmark::State& state) { startToFirstFrame(state, 0); }

void BM_StartToFirstFrame20kProducts(benchmark::State& state) { startToFirstFrame(state, 20000); }

} // namespace

BENCHMARK(BM_StartToFirstFrameEmptyStore)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_StartToFirstFrame20kProducts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
