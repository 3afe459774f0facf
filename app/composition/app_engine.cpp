#include "composition/app_engine.h"

#include "composition/core_boot_steps.h"
#include "composition/pre_run.h"
#include "core/diagnostics/error_log.h"

#include <QDebug>

#include <exception>

#include "core/services/window_service.h"

namespace varnek {

AppEngine::AppEngine(EngineProject project) : m_project(std::move(project)) {}

AppEngine::~AppEngine()
{
    if (!m_viewTaken)
        delete m_view.data();
}

std::unique_ptr<AppEngine> AppEngine::start(EngineProject project)
{
    // Before the first screen: the preferences file is checked, the store chosen and the
    // error hooks installed.
    registerStockPreRunSteps();
    runPreRunSteps();
    return start(std::move(project), &buildRootView);
}

std::unique_ptr<AppEngine> AppEngine::start(EngineProject project, const RootViewFactory& factory)
{
    // Failures of background work go to the error log from the start; it keeps them until
    // the first store's database is open.
    installErrorLogSink();
    std::unique_ptr<AppEngine> engine(new AppEngine(std::move(project)));
    // The window service speaks to whichever program carries this app.
    WindowService::install(&engine->messenger());
    try {
        engine->m_view = factory ? factory(*engine) : nullptr;
    } catch (const std::exception& e) {
        qCritical().noquote() << "Varnek POS could not build its root view:" << e.what();
        return nullptr;
    }
    if (!engine->m_view) {
        qCritical().noquote() << "Varnek POS could not build its root view";
        return nullptr;
    }
    return engine;
}

QWidget* AppEngine::takeView()
{
    m_viewTaken = true;
    return m_view;
}

} // namespace varnek
