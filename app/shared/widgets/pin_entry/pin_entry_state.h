#pragma once

// What a PIN entry knows, apart from how it looks: the digits typed so far, whether a check
// is running, the refusal to show and the jolt after one. The login page and the lock
// screen check different things, so the checks come in as functions; the password and
// badge checks of a page run through the same busy and refusal state, so a page never
// runs two checks at once. No widget here: tested without a window.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/services/service_timer.h"

namespace varnek {

enum class PinJolt { no, yes };
enum class PinDigitsAfterRefusal { keep, clear };

// Why a check said no, and what the entry does about it.
struct PinRefusal
{
    QString message;
    PinJolt jolt = PinJolt::yes;
    PinDigitsAfterRefusal digits = PinDigitsAfterRefusal::clear;
};

// No refusal means the secret was accepted.
using PinVerdict = std::optional<PinRefusal>;
using PinCheck = std::function<QCoro::Task<PinVerdict>(QString secret)>;
using PinAttempt = std::function<QCoro::Task<PinVerdict>()>;

// Waits for a check that answers yes or no and turns a no into `refusal`.
QCoro::Task<PinVerdict> pinVerdictOf(QCoro::Task<bool> attempt, PinRefusal refusal);

struct PinEntryOptions
{
    int minLength = 4;
    int maxLength = 6;
    // The last possible digit submits by itself after this pause (none: at once).
    std::chrono::milliseconds autoSubmitDelay{0};
    std::chrono::milliseconds joltDuration{400};
    PinCheck checkPin;
    // A scanned or typed badge code; codes shorter than three characters are never tried.
    PinCheck checkBadge;
    ServiceTimerFactory timers;
};

// The state as the view draws it.
struct PinEntry
{
    QString digits;
    std::optional<QString> error;
    bool busy = false;
    bool shaking = false;
    // Refused checks so far.
    int attempts = 0;

    bool operator==(const PinEntry&) const = default;
};

class PinEntryState final : public QObject
{
    Q_OBJECT
public:
    explicit PinEntryState(PinEntryOptions options, QObject* parent = nullptr);
    ~PinEntryState() override;

    const PinEntry& state() const { return m_state; }
    int minLength() const { return m_options.minLength; }
    int maxLength() const { return m_options.maxLength; }
    bool canSubmit() const;

    // Ignored while a check runs or when the PIN is full; clears the refusal.
    void appendDigit(int digit);
    void backspace();
    // Empties the digits and the refusal (another user, Escape).
    void clear();
    void clearDigits();
    void setError(std::optional<QString> error);

    // Each answers whether the check accepted; false also when it did not start. After an
    // accepted check the entry stays busy: the page that asked goes away.
    QCoro::Task<bool> submit();
    QCoro::Task<bool> submitBadge(QString code);
    // Runs any other check of the page (a password) under the same busy and refusal state.
    QCoro::Task<bool> check(PinAttempt attempt);

    // The page is done with it: checks still running change nothing any more.
    void stop();

Q_SIGNALS:
    void changed();
    void accepted();

private:
    void update(PinEntry next);
    PinEntry withDigits(QString digits) const;
    void jolt();

    PinEntryOptions m_options;
    PinEntry m_state;
    bool m_stopped = false;
    std::unique_ptr<ServiceTimer> m_autoSubmitTimer;
    std::unique_ptr<ServiceTimer> m_joltTimer;
};

} // namespace varnek
