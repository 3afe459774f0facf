#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "platform/method_channel.h"

namespace varnek {

// What the program hands the app when it starts it.
struct EngineProject
{
    // Arguments of the command line without the program's name, in order.
    QStringList entryArguments;
};

// The running app as the program sees it: its root view and the messenger that carries
// the channels between the two. The program owns it; the view is handed over once, to be
// embedded in the main window.
class AppEngine
{
public:
    using RootViewFactory = std::function<QWidget*(AppEngine&)>;

    // Starts the app and builds its root view; nullptr when the view cannot be built.
    static std::unique_ptr<AppEngine> start(EngineProject project);
    // The same with a root view of the caller's choosing (tests, benchmarks).
    static std::unique_ptr<AppEngine> start(EngineProject project, const RootViewFactory& factory);

    ~AppEngine();
    AppEngine(const AppEngine&) = delete;
    AppEngine& operator=(const AppEngine&) = delete;

    const EngineProject& project() const { return m_project; }
    ChannelMessenger& messenger() { return m_messenger; }
    // The root view until it is taken; nullptr afterwards or when building it failed.
    QWidget* view() const { return m_view; }
    // Hands the root view to a parent widget, which then owns it.
    QWidget* takeView();

private:
    explicit AppEngine(EngineProject project);

    EngineProject m_project;
    ChannelMessenger m_messenger;
    QPointer<QWidget> m_view;
    bool m_viewTaken = false;
};

// The app's own root view: what the user sees inside the main window.
QWidget* buildRootView(AppEngine& engine);

} // namespace varnek
