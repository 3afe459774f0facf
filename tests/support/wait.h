#pragma once

#include <functional>

namespace varnek::testing {

// Runs the event loop until `condition` holds or `timeoutMs` passes; true when it held.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop for about `ms` milliseconds.
void pumpEvents(int ms);

} // namespace varnek::testing
