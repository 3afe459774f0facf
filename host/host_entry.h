#pragma once

namespace varnek::host {

// The whole life of the program: opens the main window with the app inside, runs until
// the window is closed and returns the exit code (0 after a normal close, 1 when the
// window or the app's view could not be made, also when there is no display).
int runHost(int argc, char** argv);

// The program's handler of Qt's messages, which runHost installs first of all. A fatal
// message while the application is being made (no display) ends the program with 1 and
// says why; a later one is printed and ends in Qt's abort, after the handlers that the
// app lays over this one have had their turn.
void installMessageHandler();

} // namespace varnek::host
