// Time from starting varnek-pos to its first painted frame, as a user waits for it.
// Run: build/bench/host_startup_bench (offscreen unless QT_QPA_PLATFORM says otherwise).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>

static void BM_StartToFirstFrame(benchmark::State& state)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("varnek.host.info=true"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());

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
        ::kill(pid_t(program.processId()), SIGTERM);
        program.waitForFinished(30000);
    }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
