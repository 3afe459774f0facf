#pragma once

namespace varnek {

class BootSequence;

// Adds the after-first-frame steps of the parts already in the app (the active currency,
// the offline picture download, the window's stored full-screen choice). Adding twice does nothing.
void registerCoreBootSteps(BootSequence& steps);

// Adds the pre-run step that starts resolving the stock writer's identity. Adding twice
// does nothing.
void registerStockPreRunSteps();

} // namespace varnek
