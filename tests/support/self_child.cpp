#include "support/self_child.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include "support/wait.h"

namespace varnek::testing {

SelfChild::SelfChild(const QString& childCase, const std::map<QString, QString>& variables)
    : m_process(std::make_unique<QProcess>())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables)
        environment.insert(name, value);
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=") + childCase});
}

SelfChild::~SelfChild()
{
    if (running()) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

const QByteArray& SelfChild::output()
{
    m_output += m_process->readAll();
    return m_output;
}

bool SelfChild::waitForOutput(const QByteArray& text, int timeoutMs)
{
    return waitUntil([&] { return output().contains(text) || !running(); }, timeoutMs)
           && output().contains(text);
}

bool SelfChild::waitForEnd(int timeoutMs)
{
    const bool ended = waitUntil([&] { return !running(); }, timeoutMs);
    output();
    return ended;
}

int SelfChild::exitCode() const
{
    if (running() || m_process->exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process->exitCode();
}

} // namespace varnek::testing
