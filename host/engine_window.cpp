#include "engine_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcHost, "varnek.host", QtWarningMsg)

namespace varnek::host {

EngineWindow::EngineWindow(EngineProject project, EngineStarter starter)
    : m_project(std::move(project)),
      m_starter(starter ? std::move(starter) : EngineStarter([](EngineProject p) {
          return AppEngine::start(std::move(p));
      }))
{}

EngineWindow::~EngineWindow()
{
    // The channel must not outlive the window it drives.
    if (m_channel)
        m_channel->setMethodCallHandler({});
}

bool EngineWindow::create(const QString& title, QPoint origin, QSize size)
{
    setWindowTitle(title);
    // Qt works in logical pixels and scales by the screen's DPI itself.
    move(origin);
    resize(size);

    m_engine = m_starter(m_project);
    if (!m_engine || !m_engine->view())
        return false;

    QWidget* view = m_engine->takeView();
    setCentralWidget(view);
    view->setFocus();

    m_channel = std::make_unique<MethodChannel>(m_engine->messenger(),
                                                QString::fromLatin1(kWindowChannelName));
    m_channel->setMethodCallHandler(
        [this](const MethodCall& call) { return handleWindowChannelCall(call); });
    return true;
}

MethodResult EngineWindow::handleWindowChannelCall(const MethodCall& call)
{
    if (call.method == QLatin1String("setFullscreen")) {
        // Only a real `true` enters full screen; false, any other type or nothing leaves it.
        const bool enter = call.arguments.typeId() == QMetaType::Bool && call.arguments.toBool();
        if (enter)
            enterFullscreen();
        else
            leaveFullscreen();
        return MethodResult::success();
    }
    if (call.method == QLatin1String("isFullscreen"))
        return MethodResult::success(m_fullscreen);
    if (call.method == QLatin1String("minimize")) {
        showMinimized();
        return MethodResult::success();
    }
    if (call.method == QLatin1String("close")) {
        // Closed from the event loop, through the same path as the window's own close button.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return MethodResult::success();
    }
    return MethodResult::notImplemented();
}

void EngineWindow::enterFullscreen()
{
    if (m_fullscreen)
        return;
    m_savedRect = geometry();
    m_fullscreen = true;
    // Full screen covers the whole screen, panels and task bars included, with no frame.
    showFullScreen();
}

void EngineWindow::leaveFullscreen()
{
    if (!m_fullscreen)
        return;
    m_fullscreen = false;
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setGeometry(m_savedRect);
    showMaximized();
}

void EngineWindow::bringForward()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    qCInfo(lcHost) << "brought forward for a second start";
}

void EngineWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // The window manager can leave or enter full screen on its own (a shortcut, a panel
    // action): the flag follows, so that "isFullscreen" never lies. A minimised window
    // keeps the mode it will come back in.
    if (!(windowState() & Qt::WindowMinimized))
        m_fullscreen = windowState().testFlag(Qt::WindowFullScreen);
}

bool EngineWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && !m_firstFrameSeen && isVisible()) {
        m_firstFrameSeen = true;
        // Announced after the paint has been flushed to the screen.
        QTimer::singleShot(0, this, [this] {
            qCInfo(lcHost) << "first frame shown";
            Q_EMIT firstFrameShown();
        });
    }
    return handled;
}

void EngineWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && m_quitWhenDestroyed)
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace varnek::host
