#pragma once

#include <functional>

namespace varnek::testing {

// Runs the event loop until `condition` holds or `timeoutMs` passes; true when it held.
// The default is generous: it only bounds how long a failing test waits, and a loaded CI
// machine can be slow.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

// Runs the event loop for about `ms` milliseconds.
void pumpEvents(int ms);

} // namespace varnek::testing
