#pragma once

#include <QLoggingCategory>
#include <QMainWindow>

#include <functional>
#include <memory>

#include "composition/app_engine.h"
#include "platform/method_channel.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace varnek::host {

inline constexpr auto kWindowChannelName = "varnek/window";

// The program's one top-level window: it carries the app's root view and answers the
// window channel, through which the app switches full screen, minimises and closes it.
class EngineWindow : public QMainWindow
{
    Q_OBJECT
public:
    using EngineStarter = std::function<std::unique_ptr<AppEngine>(EngineProject)>;

    explicit EngineWindow(EngineProject project, EngineStarter starter = {});
    ~EngineWindow() override;

    // Places the window (origin and size in logical pixels), starts the app, embeds its
    // root view and installs the window channel. False when the app or its view could not
    // be made: then nothing is shown and no channel is installed.
    bool create(const QString& title, QPoint origin, QSize size);

    // When set, closing the window ends the program's event loop with code 0.
    void setQuitWhenDestroyed(bool quit) { m_quitWhenDestroyed = quit; }

    // For a second start of the program: shows the window again if it was minimised (in
    // the mode it had), raises it and asks for the keyboard focus.
    void bringForward();

    AppEngine* engine() const { return m_engine.get(); }
    bool isFullscreenFlag() const { return m_fullscreen; }

    MethodResult handleWindowChannelCall(const MethodCall& call);

Q_SIGNALS:
    // Once, after the first frame of the shown window has been painted.
    void firstFrameShown();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void enterFullscreen();
    void leaveFullscreen();

    EngineProject m_project;
    EngineStarter m_starter;
    std::unique_ptr<AppEngine> m_engine;
    std::unique_ptr<MethodChannel> m_channel;
    bool m_quitWhenDestroyed = false;
    bool m_fullscreen = false;
    bool m_firstFrameSeen = false;
    QRect m_savedRect;
};

} // namespace varnek::host
