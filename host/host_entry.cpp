#include "host_entry.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "command_line.h"
#include "engine_window.h"
#include "platform/app_folders.h"
#include "platform/single_instance.h"
#include "varnek_version.h"

namespace varnek::host {
namespace {

QtMessageHandler g_previousHandler = nullptr;
bool g_makingApplication = false;
int g_signalPipe[2] = {-1, -1};

// Qt ends the process with an abort when it cannot reach a display; the program instead
// says why and exits with 1, like any other failure to open its window. Any later fatal
// message returns to Qt, which aborts: the app's own handler has logged it by then, and
// the core dump shows where it came from.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "varnek-pos: %s\n", message.toLocal8Bit().constData());
        std::fflush(stderr);
        if (g_makingApplication)
            std::_Exit(1);
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}

// A session that ends, or a terminal's Ctrl+C, closes the window through its normal path
// instead of killing the program mid-write.
void installTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace

void installMessageHandler() { g_previousHandler = qInstallMessageHandler(messageHandler); }

int runHost(int argc, char** argv)
{
    installMessageHandler();
    installTerminationSignals();
    // Read before Qt takes its own options out of argv: the app gets the whole line.
    QStringList arguments = readCommandLineArguments(argc, argv);

    g_makingApplication = true;
    QApplication app(argc, argv);
    g_makingApplication = false;
    QApplication::setOrganizationName(QStringLiteral("com.varnek.pos"));
    QApplication::setApplicationName(QStringLiteral("Varnek pos"));
    QApplication::setApplicationVersion(QStringLiteral(VARNEK_VERSION_TEXT));
    QApplication::setApplicationDisplayName(QStringLiteral("Varnek POS"));
    QApplication::setDesktopFileName(QStringLiteral("varnek-pos"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/host/varnek-pos.png")));

    // Two copies over one support folder would each write back their own view of its
    // files and lose the other's changes: a second start brings the first one forward.
    const QString supportFolder = AppFolders::support();
    SingleInstance instance(supportFolder);
    switch (instance.claim()) {
    case SingleInstance::Claim::primary: break;
    case SingleInstance::Claim::handedOver:
        qCInfo(lcHost) << "already running over" << supportFolder << "- brought it forward";
        return 0;
    case SingleInstance::Claim::heldElsewhere:
        std::fprintf(stderr,
                     "varnek-pos: another copy is running over %s but does not answer; close "
                     "it before starting again\n",
                     QFile::encodeName(supportFolder).constData());
        return 1;
    }

    auto window = std::make_unique<EngineWindow>(EngineProject{std::move(arguments)});
    if (!window->create(QStringLiteral("Varnek POS"), QPoint(10, 10), QSize(1280, 720))) {
        window.reset();
        return 1;
    }
    window->setQuitWhenDestroyed(true);
    QObject::connect(&instance, &SingleInstance::handoverRequested, window.get(),
                     [&window] { window->bringForward(); });

    std::unique_ptr<QSocketNotifier> signals;
    if (g_signalPipe[1] >= 0) {
        signals = std::make_unique<QSocketNotifier>(g_signalPipe[1], QSocketNotifier::Read);
        QObject::connect(signals.get(), &QSocketNotifier::activated, window.get(), [&window] {
            char byte = 0;
            [[maybe_unused]] const auto got = ::read(g_signalPipe[1], &byte, 1);
            window->close();
        });
    }

    window->showMaximized();
    QApplication::exec();
    signals.reset();
    window.reset();
    return 0;
}

} // namespace varnek::host
