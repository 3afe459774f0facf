#pragma once

namespace varnek::host {

// The whole life of the program: opens the main window with the app inside, runs until
// the window is closed and returns the exit code (0 after a normal close, 1 when the
// window or the app's view could not be made, also when there is no display).
int runHost(int argc, char** argv);

} // namespace varnek::host
