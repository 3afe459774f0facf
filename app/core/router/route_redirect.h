#pragma once

// The router's top-level redirect as a pure decision: who may see which page. It reads the
// signed-in user's state and the onboarding-needed state and answers a new location or
// nothing (stay).

#include <QString>
#include <QStringList>

#include <optional>

#include "core/router/route_access.h"

namespace varnek {

namespace RoutePaths {
inline const QString login = QStringLiteral("/login");
inline const QString onboarding = QStringLiteral("/onboarding");
inline const QString pos = QStringLiteral("/pos");
// Where a signed-in user with no page at all is told so; never the point of sale.
inline const QString noAccess = QStringLiteral("/no-access");
} // namespace RoutePaths

// The order in which a freshly signed-in user's first page is chosen.
const QStringList& landingOrder();
// The order in which a page is chosen for a user who opened a page they may not open.
const QStringList& fallbackOrder();

// The permission keys that open the page at `path` (a path without query); the first is
// the page's own key. Empty for the bare root. Restaurant screens each have their own key;
// the bill, payment and split-bill screens open for anyone who takes table orders.
QStringList pageKeysFor(const QString& path);
// Whether the signed-in user may open the page at `path` (true for the root and for pages
// that need no permission). The one test of access to a page: the redirect, the landing
// choice and the main shell's navigation entries all ask it.
bool mayOpenPath(const AuthState& auth, const QString& path);

// The first page of `order` the user may open (where the table finally shows it); when none, the first other catalogue page
// they may open (the restaurant screens that the orders leave out); nothing when the user
// may open no page at all.
std::optional<QString> landingPage(const AuthState& auth, const QStringList& order);

// The top-level redirect for the location whose path is `path`.
std::optional<QString> topLevelRedirect(const AuthState& auth,
                                        const AsyncValue<bool>& needsOnboarding,
                                        const QString& path);

} // namespace varnek
