#include "core/boot/boot_steps.h"

#include <QDebug>

#include <algorithm>
#include <exception>

#include "core/diagnostics/error_log.h"

namespace varnek {

namespace {

QCoro::Task<> runPlain(std::function<void(ProviderContainer&)> run, ProviderContainer* container)
{
    run(*container);
    co_return;
}

} // namespace

BootStep syncBootStep(int order, QString source, std::function<void(ProviderContainer&)> run)
{
    return BootStep{order, std::move(source), [run = std::move(run)](ProviderContainer& container) {
                        return runPlain(run, &container);
                    }};
}

void BootSequence::add(BootStep step)
{
    auto at = std::upper_bound(
        m_steps.begin(), m_steps.end(), step.order,
        [](int order, const BootStep& other) { return order < other.order; });
    m_steps.insert(at, std::move(step));
}

QCoro::Task<> BootSequence::run(ProviderContainer& container, BootFailureLogger log) const
{
    if (!log) {
        log = [](const QString& kind, const QString& source, const QString& error,
                 const QString& stack) {
            logError(kind, source, error,
                     stack.isEmpty() ? std::optional<QString>() : std::optional<QString>(stack));
        };
    }
    // A copy: a step may add to the live list without disturbing this run.
    const std::vector<BootStep> steps = m_steps;
    for (const BootStep& step : steps) {
        QString error;
        try {
            if (step.run) {
                auto running = step.run(container);
                co_await std::move(running);
            }
            continue;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        qDebug().noquote() << "⚠️ [Boot]" << step.source << "failed:" << error;
        log(QStringLiteral("app"), step.source, error, QString());
    }
}

BootSequence& afterFirstFrameSteps()
{
    static BootSequence steps;
    return steps;
}

BootSequence& whenResumedSteps()
{
    static BootSequence steps;
    return steps;
}

} // namespace varnek
