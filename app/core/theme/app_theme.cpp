#include "core/theme/app_theme.h"

#include <atomic>

namespace varnek {
namespace {

std::atomic<bool> g_motionEnabled{true};
std::atomic<bool> g_effectsEnabled{true};

} // namespace

bool AppTheme::motionEnabled()
{
    return g_motionEnabled.load(std::memory_order_relaxed);
}

bool AppTheme::effectsEnabled()
{
    return g_effectsEnabled.load(std::memory_order_relaxed);
}

void AppTheme::setMotionEnabled(bool enabled)
{
    g_motionEnabled.store(enabled, std::memory_order_relaxed);
}

void AppTheme::setEffectsEnabled(bool enabled)
{
    g_effectsEnabled.store(enabled, std::memory_order_relaxed);
}

std::chrono::milliseconds AppTheme::animDuration(std::chrono::milliseconds duration)
{
    return motionEnabled() && effectsEnabled() ? duration : std::chrono::milliseconds{0};
}

} // namespace varnek
