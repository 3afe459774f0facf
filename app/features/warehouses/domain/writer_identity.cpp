#include "features/warehouses/domain/writer_identity.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <vector>

#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/services/device_fingerprint_service.h"
#include "platform/detached_task.h"

namespace varnek {

namespace {

// One look-up that any number of callers wait for.
struct Lookup
{
    bool done = false;
    QString value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
};

struct LookupAwaiter
{
    std::shared_ptr<Lookup> lookup;

    bool await_ready() const noexcept { return lookup->done; }
    void await_suspend(std::coroutine_handle<> waiter) { lookup->waiters.push_back(waiter); }
    QString await_resume() const
    {
        if (lookup->error)
            std::rethrow_exception(lookup->error);
        return lookup->value;
    }
};

QString g_identity;
IdentityState g_state = IdentityState::unresolved;
std::shared_ptr<Lookup> g_inFlight;
WriterIdentity::Resolver g_resolver;

QCoro::Task<> drive(std::shared_ptr<Lookup> lookup, QCoro::Task<QString> task)
{
    try {
        lookup->value = co_await std::move(task);
    } catch (...) {
        lookup->error = std::current_exception();
    }
    if (g_inFlight == lookup)
        g_inFlight.reset();
    lookup->done = true;
    // Resumed one by one from here; a waiter that starts another look-up finds the slot
    // already free.
    const std::vector<std::coroutine_handle<>> waiters = std::move(lookup->waiters);
    for (std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

} // namespace

IdentityUnavailableException::IdentityUnavailableException()
    : std::runtime_error(currentLocalizations().stockIdentityUnavailable().toStdString())
{}

QCoro::Task<QString> WriterIdentity::_lookup()
{
    try {
        Resolver resolver = g_resolver
                                ? g_resolver
                                : Resolver([] { return DeviceFingerprintService::getDeviceId(); });
        auto pending = resolver();
        QString id = co_await std::move(pending);
        if (id.trimmed().isEmpty())
            throw IdentityUnavailableException();
        g_identity = id;
        g_state = IdentityState::ready;
        co_return id;
    } catch (...) {
        g_identity.clear();
        g_state = IdentityState::unavailable;
    }
    // The cause stays behind: the cashier can only restart, and support reads the log.
    throw IdentityUnavailableException();
}

QCoro::Task<QString> WriterIdentity::require()
{
    if (!g_identity.isEmpty())
        co_return g_identity;
    std::shared_ptr<Lookup> lookup = g_inFlight;
    if (!lookup) {
        lookup = std::make_shared<Lookup>();
        g_inFlight = lookup;
        runDetached(QStringLiteral("writerIdentity/lookup"), drive(lookup, _lookup()));
    }
    // A named awaiter: GCC 12 destroys a temporary one holding a shared_ptr twice.
    LookupAwaiter awaiter{std::move(lookup)};
    QString id = co_await awaiter;
    co_return id;
}

QCoro::Task<IdentityState> WriterIdentity::bootstrap()
{
    if (g_state == IdentityState::ready)
        co_return g_state;
    try {
        auto pending = require();
        co_await std::move(pending);
    } catch (...) {}
    co_return g_state;
}

IdentityState WriterIdentity::state() { return g_state; }

void WriterIdentity::setResolverForTesting(Resolver resolver) { g_resolver = std::move(resolver); }

void WriterIdentity::resetForTesting()
{
    g_identity.clear();
    g_state = IdentityState::unresolved;
    g_inFlight.reset();
    g_resolver = {};
}

} // namespace varnek
