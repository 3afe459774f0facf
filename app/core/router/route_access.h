#pragma once

// What the router needs to know about the person at the till: whether someone is signed
// in, their role and the pages they may open, and whether the shop still has to run its
// first-run wizard. The login and onboarding features own these states and fill them in;
// the router only reads them.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/async_providers.h"
#include "platform/provider_container.h"

namespace varnek {

struct AuthState
{
    bool isSignedIn = false;
    QString role;
    // The signed-in user's name as the side rail shows it.
    std::optional<QString> activeEmployee;
    // A comma-separated list of page keys, or "all".
    QString allowedPages = QStringLiteral("all");

    // Whether the user may open the page key, its aliases included ("pos" also allows
    // "cash_register", any restaurant key allows "kitchen"). False when nobody is signed in.
    bool canAccess(const QString& key) const;
    // Whether the user may open the page that belongs to the key itself. The same as
    // canAccess except that the restaurant keys do not open the kitchen display: each
    // restaurant permission opens its own screen only.
    bool canOpenPage(const QString& key) const;
    bool allowsAll() const;
    QSet<QString> allowedKeys() const;

    bool operator==(const AuthState&) const = default;

    static AuthState signedOut() { return {}; }
};

// Holds the signed-in user's state; the login feature replaces it on login, refresh and
// logout, and the router re-runs its redirect on every change.
class AuthNotifier : public Notifier<AuthState>
{
public:
    using Notifier<AuthState>::Notifier;
    void signIn(AuthState state) { setState(std::move(state)); }
    void logout() { setState(AuthState::signedOut()); }
};

inline const NotifierProvider<AuthNotifier> authProvider(QStringLiteral("authProvider"),
                                                         [](Ref&) { return std::make_shared<AuthNotifier>(); });

// Whether the first-run wizard is needed: loading until the onboarding feature has looked,
// then yes or no. Until that feature sets it, no shop is held at the wizard.
class NeedsOnboardingNotifier : public AsyncNotifier<bool>
{
public:
    NeedsOnboardingNotifier() { setData(false); }
};

inline const NotifierProvider<NeedsOnboardingNotifier> needsOnboardingProvider(
    QStringLiteral("needsOnboardingProvider"), [](Ref&) { return std::make_shared<NeedsOnboardingNotifier>(); });

// The page entries of the permission catalogue: key, route and group.
struct PermissionPage
{
    QString key;
    QString route;
    QString group;
};

namespace PermissionCatalog {
const QList<PermissionPage>& pages();
// The route of the page entry with that key; nothing for an unknown key or an empty route.
std::optional<QString> routeFor(const QString& key);
} // namespace PermissionCatalog

} // namespace varnek
