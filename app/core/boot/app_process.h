#pragma once

// Values of the running process that the boot writes and other parts read. Nothing here
// is stored; each lives as long as the process.

#include <QString>

#include <functional>

class QWidget;

namespace varnek {

// The running version, sent by the backend clients; "1.0.0" until the boot reads the
// program's own version.
QString appVersion();
void setAppVersion(const QString& version);

// Milliseconds from the entry to the end of the first frame; 0 until then.
qint64 bootElapsedMs();
void setBootElapsedMs(qint64 ms);
// Starts the boot's stopwatch (the entry calls it first).
void startBootStopwatch();
// Whole milliseconds since startBootStopwatch (or since the first call of either).
qint64 bootStopwatchMs();

// The widget over which services show their dialogs (the root view while it lives).
using RootContextResolver = std::function<QWidget*()>;
RootContextResolver rootContextResolver();
void setRootContextResolver(RootContextResolver resolver);

} // namespace varnek
