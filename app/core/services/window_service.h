#pragma once

// The app's side of the window channel "varnek/window": full screen on and off, whether the
// window is full screen, minimise and close. The full-screen choice is kept under
// "window_fullscreen_v1" so the app comes back the way the user left it (full screen when
// nothing is stored). The host may lack the channel: every call then still updates the
// app's own flags and preference, and none of them fails.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "platform/provider_container.h"

namespace varnek {

class ChannelMessenger;
class Preferences;

// A process-wide observable boolean.
class ObservableFlag final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool value() const { return m_value; }
    void setValue(bool value)
    {
        if (value == m_value)
            return;
        m_value = value;
        Q_EMIT changed(value);
    }

Q_SIGNALS:
    void changed(bool value);

private:
    bool m_value = false;
};

class WindowService
{
public:
    static inline const QString kChannelName = QStringLiteral("varnek/window");
    static inline const QString kFullscreenKey = QStringLiteral("window_fullscreen_v1");

    using PreferencesSource = std::function<std::shared_ptr<Preferences>()>;

    // Talks to the host through `messenger` (null: no host, every call fails quietly) and
    // keeps the choice in the store `prefs` hands out (empty: the app's shared store).
    static void install(ChannelMessenger* messenger, PreferencesSource prefs = {});

    // False at start; follows every change the app makes or learns of.
    static ObservableFlag& isFullscreenNotifier();
    // Called with every value setFullscreen publishes; empty to stop.
    static void setFullscreenMirror(std::function<void(bool)> mirror);

    static QCoro::Task<> setFullscreen(bool fullscreen);
    static QCoro::Task<bool> isFullscreen();
    static QCoro::Task<> minimize();
    static QCoro::Task<> close();
    // Leaves full screen, or minimises a window that is not full screen.
    static QCoro::Task<> handleEscape();
    // Applies the stored choice at start and returns it.
    static QCoro::Task<bool> applyStartupPreference();
};

// What the window buttons show; false when created.
class WindowFullscreenNotifier final : public Notifier<bool>
{
public:
    WindowFullscreenNotifier() : Notifier<bool>(false) {}
    void set(bool fullscreen) { setState(fullscreen); }
};

extern const NotifierProvider<WindowFullscreenNotifier> windowFullscreenProvider;

// Read once at boot: mirrors the service's flag into windowFullscreenProvider while it
// lives and applies the stored choice right after the current task.
struct WindowBoot
{};
extern const Provider<WindowBoot> windowBootProvider;

} // namespace varnek
