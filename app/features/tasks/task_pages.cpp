#include "features/tasks/task_pages.h"

#include "core/router/app_routes.h"
#include "features/tasks/ui/task_history_page.h"

namespace varnek {

void registerTaskPages(PageRegistry& registry, ProviderContainer& container)
{
    registry.add(QStringLiteral("TaskHistoryPage"), [&container](const RouteMatch&) -> QWidget* {
        return new TaskHistoryPage(container);
    });
}

} // namespace varnek
