#pragma once

// What the router needs to know about the person at the till: the session (AuthState,
// through authProvider), the permission catalogue, and whether the shop still has to run
// its first-run wizard. The onboarding feature owns the last one and fills it in.

#include "core/auth/permission_catalog.h"
#include "core/providers/auth_provider.h"
#include "platform/async_providers.h"
#include "platform/provider_container.h"

namespace varnek {

// Whether the first-run wizard is needed: loading until the onboarding feature has looked,
// then yes or no. Until that feature sets it, no shop is held at the wizard.
class NeedsOnboardingNotifier : public AsyncNotifier<bool>
{
public:
    NeedsOnboardingNotifier() { setData(false); }
};

inline const NotifierProvider<NeedsOnboardingNotifier> needsOnboardingProvider(
    QStringLiteral("needsOnboardingProvider"),
    [](Ref&) { return std::make_shared<NeedsOnboardingNotifier>(); });

} // namespace varnek
