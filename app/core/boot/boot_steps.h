#pragma once

// The start-up stages of the app. Each stage is an ordered list of named steps that the
// subsystems add to as they arrive; running a stage runs every step in turn under its own
// guard, so a failing step is filed in the error log (kind "app", its own source) and the
// next one still runs. Nothing here ever stops the app.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace varnek {

class ProviderContainer;

struct BootStep
{
    // Where the step runs among the others: lower first, equal ones in the order added.
    // The after-first-frame numbers are fixed (1 backup schedule, 2 active currency,
    // 3 generic sync wiring, 4 realtime, 5 local heal, 6 offline pictures, 7 window,
    // 8 mesh, 9 hosted relay, 10 warehouse seeding, 11 recurring expenses, 12 updates,
    // 13 camera and vision auto-starts), so each subsystem adds its own in its place.
    int order = 0;
    // The error-log source of a failure of this step ("boot/windowBoot").
    QString source;
    // Runs the step; may throw. A step that only starts work returns once it is started.
    std::function<QCoro::Task<>(ProviderContainer&)> run;
};

// The same step written as plain code, for steps with nothing to wait for.
BootStep syncBootStep(int order, QString source, std::function<void(ProviderContainer&)> run);

// Files a failed step: kind, source, error, stack.
using BootFailureLogger = std::function<void(const QString& kind, const QString& source,
                                             const QString& error, const QString& stack)>;

class BootSequence
{
public:
    void add(BootStep step);
    const std::vector<BootStep>& steps() const { return m_steps; }

    // Runs the steps strictly in order; the default logger is logError.
    QCoro::Task<> run(ProviderContainer& container, BootFailureLogger log = {}) const;

private:
    std::vector<BootStep> m_steps;
};

// The steps that run once, after the first frame of the root view. Later subsystems add
// theirs here before the root view is built.
BootSequence& afterFirstFrameSteps();

// The steps that run each time the app comes back to the foreground (catching up with the
// cloud, draining the outbox, the LAN and relay checks). Each only starts its work; none
// is waited for.
BootSequence& whenResumedSteps();

} // namespace varnek
