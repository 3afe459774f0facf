#pragma once

// A session holder for tests of the pages around the login: it starts logged out, has no
// database, and takes whatever session record a test hands it.

#include <memory>

#include "core/providers/auth_provider.h"
#include "platform/provider_container.h"

namespace varnek::testing {

class FakeAuthNotifier final : public AuthNotifier
{
public:
    FakeAuthNotifier() : AuthNotifier(Services{}) {}
    void signIn(AuthState state) { setState(std::move(state)); }
};

inline ProviderOverride fakeAuthOverride()
{
    return authProvider.overrideWith([](Ref&) { return std::make_shared<FakeAuthNotifier>(); });
}

// The container's session holder, which fakeAuthOverride made.
inline FakeAuthNotifier& fakeAuth(ProviderContainer& container)
{
    return static_cast<FakeAuthNotifier&>(*container.notifier(authProvider));
}

// A logged-in session with a role and pages, named "Salma".
inline AuthState loggedInAs(const QString& role, const QString& permissions)
{
    AuthState state;
    state.isLoggedIn = true;
    state.userId = 1;
    state.username = QStringLiteral("Salma");
    state.role = role;
    state.permissions = permissions;
    return state;
}

} // namespace varnek::testing
