#pragma once

// Cloud pushes after a committed local change: the caller never waits for them and their
// failure never reaches it; the error log keeps it under kind "push".

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace varnek {

using PushAction = std::function<QCoro::Task<>()>;

// Starts `action` at once and returns (at its first suspension, or when it ends without one).
// Whatever the action, or the making of it, throws is reported to the background error sink
// with kind "push" and `tag` as source; nothing is rethrown and nothing is shown.
void fireSafely(PushAction action, QString tag);

} // namespace varnek
