#include "features/employees/ui/employees_page_registration.h"

#include "core/router/app_routes.h"
#include "features/employees/ui/employees_page.h"

namespace varnek {

void registerEmployeesPage(ProviderContainer& container)
{
    ProviderContainer* held = &container;
    container.read(pageRegistryProvider)
        ->add(QStringLiteral("EmployeesPage"),
              [held](const RouteMatch&) -> QWidget* { return new EmployeesPage(*held); });
}

} // namespace varnek
