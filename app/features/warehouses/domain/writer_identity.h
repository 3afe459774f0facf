#pragma once

// Which device wrote a stock-ledger row. The identity is the device fingerprint, looked up
// once per process and kept; without it no stock movement may be written, so a sale never
// records money without its stock. Callers await `require()` before they open the
// transaction that writes, and hand the answer in: nothing is awaited inside a transaction.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

namespace varnek {

enum class IdentityState { unresolved, ready, unavailable };

// No identity could be had: nothing may be written. Its text is for the cashier.
class IdentityUnavailableException : public std::runtime_error
{
public:
    IdentityUnavailableException();
};

class WriterIdentity
{
public:
    using Resolver = std::function<QCoro::Task<QString>()>;

    // The identity, or IdentityUnavailableException. Callers arriving while a look-up
    // runs share it; after a failure the next call looks up again.
    static QCoro::Task<QString> require();
    // One attempt unless already known; never fails.
    static QCoro::Task<IdentityState> bootstrap();
    static IdentityState state();

    // Tests: the look-up to use (empty restores the device fingerprint), and a fresh start.
    static void setResolverForTesting(Resolver resolver);
    static void resetForTesting();

private:
    static QCoro::Task<QString> _lookup();
};

} // namespace varnek
