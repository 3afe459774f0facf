#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace varnek {

// Where failures of background work go. The app's error log installs itself here when the
// app starts (it keeps what comes before a store is open); with no sink they go to the
// debug output.
using BackgroundErrorSink = std::function<void(const QString& source, const QString& message)>;
void setBackgroundErrorSink(BackgroundErrorSink sink);
void reportBackgroundError(const QString& source, const QString& message);

// The same with the kind of failure the error log files it under ("push" for cloud pushes);
// failures reported without a kind are of kind "background". A sink installed through
// setBackgroundErrorSink above simply does not see the kind.
using BackgroundErrorKindSink =
    std::function<void(const QString& kind, const QString& source, const QString& message)>;
void setBackgroundErrorKindSink(BackgroundErrorKindSink sink);
void reportBackgroundError(const QString& kind, const QString& source, const QString& message);

// Starts work that nobody awaits. Whatever it throws is caught and reported under `source`
// ("boot/backupScheduler", "checkout/postCommit", ...): a background failure never ends
// the program. The task keeps running after this returns.
void runDetached(QString source, QCoro::Task<> task);

template <class T>
void runDetached(QString source, QCoro::Task<T> task)
{
    runDetached(std::move(source), [](QCoro::Task<T> inner) -> QCoro::Task<> {
        co_await std::move(inner);
    }(std::move(task)));
}

} // namespace varnek
