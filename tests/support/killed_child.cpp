#include "support/killed_child.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/kill_points.h"
#include "core/diagnostics/auto_writes.h"
#include "platform/app_folders.h"
#include "support/task_result.h"

extern char** environ;

namespace varnek::testing {
namespace {

const char* const kOperationVariable = "VARNEK_CHILD_OPERATION";
const char* const kRootVariable = "VARNEK_CHILD_ROOT";
const char* const kStoreVariable = "VARNEK_CHILD_STORE";
// Written by the child after its operation and the store's close, so that an exit without
// it (a filter that matched no case, a case that skipped) is not taken for a finished run.
const char* const kDoneMarker = "varnek: child operation done: ";

// This process's environment with `set` put in place of any earlier value of those names.
std::vector<std::string> childEnvironment(
    const std::vector<std::pair<std::string, std::string>>& set)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        bool replaced = false;
        for (const auto& [name, value] : set)
            replaced = replaced || text.rfind(name + '=', 0) == 0;
        if (!replaced)
            entries.push_back(text);
    }
    for (const auto& [name, value] : set)
        entries.push_back(name + '=' + value);
    return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

const char* endName(ChildEnd end)
{
    switch (end) {
    case ChildEnd::killedAtPoint: return "killed at the point";
    case ChildEnd::finished: return "finished without reaching the point";
    case ChildEnd::failed: return "failed";
    case ChildEnd::hung: return "hung";
    }
    return "?";
}

} // namespace

QString ChildRun::describe() const
{
    QString line = QStringLiteral("child %1").arg(QString::fromLatin1(endName(end)));
    if (signal != 0)
        line += QStringLiteral(" (signal %1)").arg(signal);
    else if (exitCode >= 0)
        line += QStringLiteral(" (exit code %1)").arg(exitCode);
    return line + QStringLiteral("; its output:\n") + output;
}

ChildRun runKilledChild(const KilledChildRequest& request)
{
    ChildRun run;
    QTemporaryDir logDir;
    const QString logPath = logDir.filePath(QStringLiteral("child.log"));
    const int logFd = ::open(QFile::encodeName(logPath).constData(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (logFd < 0) {
        run.output = QStringLiteral("could not create the child's log at ") + logPath;
        return run;
    }

    std::vector<std::string> arguments = {
        QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString(),
        "--gtest_filter=" + request.childCase.toStdString(),
    };
    std::vector<std::string> environment = childEnvironment({
        {kKillAtVariable, request.killAt.toStdString()},
        {kOperationVariable, request.operation.toStdString()},
        {kRootVariable, QFile::encodeName(request.root).toStdString()},
        {kStoreVariable, request.storeFileName.toStdString()},
    });
    std::vector<char*> argv = pointersTo(arguments);
    std::vector<char*> envp = pointersTo(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, logFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
    pid_t pid = 0;
    // The runner itself, whatever name it was started under.
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(),
                                    envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(logFd);
    if (spawned != 0) {
        run.output = QStringLiteral("could not start the child: ")
                     + QString::fromLocal8Bit(std::strerror(spawned));
        return run;
    }

    int status = 0;
    QElapsedTimer waited;
    waited.start();
    bool hung = false;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            break;
        if (ended < 0) {
            run.output = QStringLiteral("lost the child: ")
                         + QString::fromLocal8Bit(std::strerror(errno));
            return run;
        }
        if (waited.elapsed() > request.timeoutMs) {
            hung = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        QThread::msleep(5);
    }

    QFile log(logPath);
    if (log.open(QIODevice::ReadOnly))
        run.output = QString::fromLocal8Bit(log.readAll());
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    else if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);

    const QString killedLine = QString::fromLatin1(kKillPointMarker) + request.killAt
                               + QLatin1Char('\n');
    const QString doneLine = QString::fromLatin1(kDoneMarker) + request.operation
                             + QLatin1Char('\n');
    if (hung)
        run.end = ChildEnd::hung;
    else if (run.signal == SIGKILL && run.output.contains(killedLine))
        run.end = ChildEnd::killedAtPoint;
    else if (run.exitCode == 0 && run.output.contains(doneLine))
        run.end = ChildEnd::finished;
    else
        run.end = ChildEnd::failed;
    return run;
}

bool inKilledChild() { return qEnvironmentVariableIsSet(kOperationVariable); }

void runChildOperation(const ChildOperations& operations)
{
    const QString name = qEnvironmentVariable(kOperationVariable);
    const auto operation = operations.find(name);
    ASSERT_NE(operation, operations.end()) << "no operation named " << name.toStdString();

    AppFolders::overrideRoot(qEnvironmentVariable(kRootVariable));
    // As the program opens its store: what the opening repairs is part of what a crash
    // test sees.
    auto db = std::make_shared<AppDatabase>(qEnvironmentVariable(kStoreVariable),
                                            auditedStoreSchemaHooks());
    operation->second(db);
    rethrowFailure(db->close());
    AppFolders::resetOverride();
    std::printf("%s%s\n", kDoneMarker, name.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace varnek::testing
