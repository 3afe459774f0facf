#pragma once

// Starts this test runner again as a child process that runs one child-mode case, for
// tests of what two processes do to each other (two copies of the program over one
// folder, two writers of one file). Unlike runKilledChild (killed_child.h) several children
// may run at once and the parent reads their output while they run.
//
// The child-mode case reads its instructions from environment variables the parent gave,
// and skips itself when run by hand (childValue of its variable is empty). Suites whose
// name ends in "ChildMode" are left out of ctest's list (see killed_child.h).

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <map>
#include <memory>

namespace varnek::testing {

class SelfChild
{
public:
    // Starts "SuiteChildMode.Case" with `variables` added to this process's environment.
    SelfChild(const QString& childCase, const std::map<QString, QString>& variables);
    ~SelfChild(); // kills a child that is still running

    SelfChild(const SelfChild&) = delete;
    SelfChild& operator=(const SelfChild&) = delete;

    // What it wrote to standard output and error so far.
    const QByteArray& output();
    // Waits (running the event loop) until its output holds `text` or it ended.
    bool waitForOutput(const QByteArray& text, int timeoutMs = 30000);
    // Waits until it ended; false when it did not within the time.
    bool waitForEnd(int timeoutMs = 30000);
    bool running() const { return m_process->state() != QProcess::NotRunning; }
    // 0 only for a normal exit with code 0 (a passing child case).
    int exitCode() const;
    qint64 pid() const { return m_process->processId(); }

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
};

// The value the parent gave a child, empty outside a child.
inline QString childValue(const char* name) { return qEnvironmentVariable(name); }

} // namespace varnek::testing
