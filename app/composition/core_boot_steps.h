#pragma once

namespace varnek {

class BootSequence;

// Adds the after-first-frame steps of the parts already in the app (the active currency,
// the offline picture download, the window's stored full-screen choice). Adding twice does nothing.
void registerCoreBootSteps(BootSequence& steps);

} // namespace varnek
