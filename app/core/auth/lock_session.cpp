#include "core/auth/lock_session.h"

#include "core/router/route_access.h"
#include "platform/provider_container.h"

namespace varnek {

LockSession lockSessionOf(ProviderContainer& container)
{
    const AuthState auth = container.read(authProvider);
    return {auth.isSignedIn, auth.activeEmployee};
}

} // namespace varnek
