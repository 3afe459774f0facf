// The program as a user starts it: a child process, its exit code and its window.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>

#include "host_binary_path.h"
#include "support/wait.h"

namespace {

QProcessEnvironment environment(const QString& platform)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("varnek.host.info=true"));
    return env;
}

TEST(ProgramTest, ShowsItsWindowAndEndsWithZeroWhenClosed)
{
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = environment(QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(VARNEK_HOST_BINARY),
                  {QStringLiteral("--anything"), QStringLiteral("a b")});
    ASSERT_TRUE(program.waitForStarted());

    QByteArray log;
    const bool shown = varnek::testing::waitUntil(
        [&] {
            program.waitForReadyRead(20);
            log += program.readAll();
            return log.contains("first frame shown") || program.state() == QProcess::NotRunning;
        },
        30000);
    ASSERT_TRUE(shown) << log.constData();
    ASSERT_EQ(program.state(), QProcess::Running) << log.constData();

    // A session that ends closes the window the normal way.
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// Two copies over one support folder would lose each other's writes: the second start
// brings the first forward and ends.
TEST(ProgramTest, SecondStartOverTheSameFolderBringsTheFirstForwardAndEnds)
{
    QTemporaryDir home;
    QProcessEnvironment env = environment(QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(VARNEK_HOST_BINARY), {});
    ASSERT_TRUE(first.waitForStarted());
    QByteArray firstLog;
    const auto firstLogHas = [&](const QByteArray& text) {
        return varnek::testing::waitUntil(
                   [&] {
                       first.waitForReadyRead(20);
                       firstLog += first.readAll();
                       return firstLog.contains(text) || first.state() == QProcess::NotRunning;
                   },
                   30000)
               && firstLog.contains(text);
    };
    ASSERT_TRUE(firstLogHas("first frame shown")) << firstLog.constData();

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(VARNEK_HOST_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    const QByteArray secondLog = second.readAll();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << secondLog.constData();
    EXPECT_FALSE(secondLog.contains("first frame shown")) << "the second start opened a window";
    EXPECT_TRUE(firstLogHas("brought forward for a second start")) << firstLog.constData();
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(ProgramTest, WithoutADisplayEndsWithOneAndSaysWhy)
{
    QProcess program;
    QProcessEnvironment env = environment(QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":987"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VARNEK_HOST_BINARY), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains("varnek-pos:"));
}

} // namespace
