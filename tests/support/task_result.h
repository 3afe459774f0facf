#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace varnek::testing {

// QCoro::waitFor loses an exception (its loop never ends), so failures are caught inside
// a coroutine of our own first.
struct Failure
{
    std::exception_ptr error; // a task's own result cannot be an exception_ptr
};

template <class T>
QCoro::Task<Failure> captureFailure(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Failure{std::current_exception()};
    }
    co_return Failure{};
}

// A task that is done at once with `value`: what a stand-in for a dialog answers.
template <class T>
QCoro::Task<T> answered(T value)
{
    co_return value;
}

// What a task failed with, rethrown here; nothing when it succeeded.
template <class T>
void rethrowFailure(QCoro::Task<T> task)
{
    if (const Failure failure = QCoro::waitFor(captureFailure(std::move(task))); failure.error)
        std::rethrow_exception(failure.error);
}

// The task's value; a failure is thrown here instead of hanging the wait.
template <class T>
T valueOf(QCoro::Task<T> task)
{
    std::optional<T> value;
    rethrowFailure([](QCoro::Task<T> inner, std::optional<T>* out) -> QCoro::Task<> {
        out->emplace(co_await std::move(inner));
    }(std::move(task), &value));
    return std::move(*value);
}

// The error text a task ends with, or empty when it succeeds.
template <class T>
QString errorOf(QCoro::Task<T> task)
{
    try {
        rethrowFailure(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace varnek::testing
