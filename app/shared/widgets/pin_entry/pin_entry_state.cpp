#include "shared/widgets/pin_entry/pin_entry_state.h"

#include <QPointer>

#include "platform/detached_task.h"

namespace varnek {

PinEntryState::PinEntryState(PinEntryOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    if (!m_options.timers)
        m_options.timers = qtServiceTimers();
    m_autoSubmitTimer = m_options.timers();
    m_joltTimer = m_options.timers();
}

PinEntryState::~PinEntryState()
{
    // A timer must not fire into an entry that has gone.
    m_autoSubmitTimer.reset();
    m_joltTimer.reset();
}

bool PinEntryState::canSubmit() const
{
    const qsizetype n = m_state.digits.size();
    return !m_state.busy && n >= m_options.minLength && n <= m_options.maxLength;
}

void PinEntryState::update(PinEntry next)
{
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT changed();
}

void PinEntryState::appendDigit(int digit)
{
    if (m_stopped || m_state.busy || m_state.digits.size() >= m_options.maxLength || digit < 0
        || digit > 9)
        return;
    update(withDigits(m_state.digits + QChar(u'0' + digit)));
    if (m_state.digits.size() != m_options.maxLength)
        return;
    if (m_options.autoSubmitDelay.count() == 0) {
        runDetached(QStringLiteral("PinEntry/pin"), submit());
        return;
    }
    QPointer<PinEntryState> self(this);
    m_autoSubmitTimer->start(m_options.autoSubmitDelay, TimerRepeat::Once, [self] {
        if (self)
            runDetached(QStringLiteral("PinEntry/pin"), self->submit());
    });
}

void PinEntryState::backspace()
{
    if (m_stopped || m_state.busy || m_state.digits.isEmpty())
        return;
    update(withDigits(m_state.digits.chopped(1)));
}

void PinEntryState::clear() { update(withDigits(QString())); }

// The entry with other digits and no error. Built field by field: GCC 12 at -O3 takes a
// copy whose optional is reset afterwards for one read uninitialised.
PinEntry PinEntryState::withDigits(QString digits) const
{
    return PinEntry{std::move(digits), std::nullopt, m_state.busy, m_state.shaking,
                    m_state.attempts};
}

void PinEntryState::clearDigits()
{
    PinEntry next = m_state;
    next.digits.clear();
    update(std::move(next));
}

void PinEntryState::setError(std::optional<QString> error)
{
    PinEntry next = m_state;
    next.error = std::move(error);
    update(std::move(next));
}

QCoro::Task<PinVerdict> pinVerdictOf(QCoro::Task<bool> attempt, PinRefusal refusal)
{
    const bool ok = co_await std::move(attempt);
    if (ok)
        co_return std::nullopt;
    co_return refusal;
}

QCoro::Task<bool> PinEntryState::submit()
{
    if (!canSubmit() || !m_options.checkPin)
        co_return false;
    const PinCheck checkPin = m_options.checkPin;
    const QString digits = m_state.digits;
    QCoro::Task<bool> running = check([checkPin, digits] { return checkPin(digits); });
    const bool ok = co_await std::move(running);
    co_return ok;
}

QCoro::Task<bool> PinEntryState::submitBadge(QString code)
{
    if (m_state.busy || code.trimmed().size() < 3 || !m_options.checkBadge)
        co_return false;
    const PinCheck checkBadge = m_options.checkBadge;
    QCoro::Task<bool> running = check([checkBadge, code] { return checkBadge(code); });
    const bool ok = co_await std::move(running);
    co_return ok;
}

QCoro::Task<bool> PinEntryState::check(PinAttempt attempt)
{
    if (m_stopped || m_state.busy)
        co_return false;
    QPointer<PinEntryState> self(this);
    PinEntry starting = m_state;
    starting.busy = true;
    starting.error.reset();
    update(std::move(starting));

    QCoro::Task<PinVerdict> running = attempt();
    const PinVerdict verdict = co_await std::move(running);
    if (!self || self->m_stopped)
        co_return !verdict.has_value();
    if (!verdict) {
        Q_EMIT accepted();
        co_return true;
    }
    PinEntry refused = m_state;
    refused.busy = false;
    refused.error = verdict->message;
    ++refused.attempts;
    if (verdict->digits == PinDigitsAfterRefusal::clear)
        refused.digits.clear();
    update(std::move(refused));
    if (verdict->jolt == PinJolt::yes)
        jolt();
    co_return false;
}

void PinEntryState::jolt()
{
    PinEntry next = m_state;
    next.shaking = true;
    update(std::move(next));
    QPointer<PinEntryState> self(this);
    m_joltTimer->start(m_options.joltDuration, TimerRepeat::Once, [self] {
        if (!self || self->m_stopped)
            return;
        PinEntry still = self->m_state;
        still.shaking = false;
        self->update(std::move(still));
    });
}

void PinEntryState::stop()
{
    m_stopped = true;
    m_autoSubmitTimer->stop();
    m_joltTimer->stop();
}

} // namespace varnek
