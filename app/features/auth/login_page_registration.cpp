#include "features/auth/login_page_registration.h"

#include "core/router/app_routes.h"
#include "features/auth/ui/login_page.h"

namespace varnek {

void registerLoginPage(PageRegistry& registry, ProviderContainer& container)
{
    registry.add(QStringLiteral("LoginPage"), [&container](const RouteMatch&) -> QWidget* {
        return new login::LoginPage(container);
    });
}

} // namespace varnek
