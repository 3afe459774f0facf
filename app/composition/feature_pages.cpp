#include "composition/feature_pages.h"

#include "core/router/app_routes.h"
#include "features/auth/login_page_registration.h"
#include "features/currency/currency_repository.h"
#include "features/employees/ui/employees_page_registration.h"
#include "features/settings/ui/pos_lock_settings_page.h"
#include "features/tasks/task_pages.h"
#include "shared/widgets/main_shell/main_shell.h"

namespace varnek {

void registerFeaturePages(PageRegistry& registry, ProviderContainer& container)
{
    container.read(shellKeepAliveProvider)
        ->add(QStringLiteral("activeCurrencyProvider"), [](ProviderContainer& c) {
            return std::make_unique<ProviderSubscription>(
                c.listen(activeCurrencyProvider, [](const auto&) {}));
        });
    if (!registry.contains(QStringLiteral("LoginPage")))
        registerLoginPage(registry, container);
    if (!registry.contains(QStringLiteral("PosLockSettingsPage")))
        registerPosLockSettingsPage(registry, container);
    if (!registry.contains(QStringLiteral("EmployeesPage")))
        registerEmployeesPage(container);
    if (!registry.contains(QStringLiteral("TaskHistoryPage")))
        registerTaskPages(registry, container);
}

} // namespace varnek
