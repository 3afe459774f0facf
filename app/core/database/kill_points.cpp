#include "core/database/kill_points.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace varnek {
namespace {

// Read once: a point sits in every transaction, and the environment does not change under
// a running process in any way we rely on.
const std::string& armedPoint()
{
    static const std::string armed = [] {
        const char* value = std::getenv(kKillAtVariable);
        return std::string(value ? value : "");
    }();
    return armed;
}

void writeAll(const char* text, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, size);
        if (written <= 0)
            return;
        text += written;
        size -= std::size_t(written);
    }
}

} // namespace

void killPoint(const char* name)
{
    const std::string& armed = armedPoint();
    if (armed.empty() || armed != name)
        return;
    // Straight to the descriptor: a buffered stream would die with the process unwritten.
    const std::string line = std::string(kKillPointMarker) + name + '\n';
    writeAll(line.data(), line.size());
    // SIGKILL cannot be caught: no destructor, no atexit handler and no SQLite clean-up
    // runs, as when the power goes or the system ends the program.
    ::kill(::getpid(), SIGKILL);
    // The signal is delivered before kill returns to a process that sends it to itself;
    // should it not be, the process must still not go on past the point.
    std::abort();
}

} // namespace varnek
