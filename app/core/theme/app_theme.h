#pragma once

// The single source of the app's look: the light, dark and point-of-sale themes, the colour
// every screen asks for at the current brightness, and the shadows, glows and durations
// that obey the fast performance mode.

#include <chrono>

namespace varnek {

class AppTheme
{
public:
    AppTheme() = delete;

    // Process-wide switches, rewritten by the root view at every build from the fast
    // performance mode (both are its negation). Shadows and glows need effects; motion
    // (animations, press ripples, page fades) needs both.
    static bool motionEnabled();
    static bool effectsEnabled();
    static void setMotionEnabled(bool enabled);
    static void setEffectsEnabled(bool enabled);

    // The given duration while motion and effects are on, else zero.
    static std::chrono::milliseconds animDuration(std::chrono::milliseconds duration);
};

} // namespace varnek
