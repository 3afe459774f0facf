#pragma once

// Who the lock is about: whether someone is logged in, and under which user name. Read
// from the session holder each time, never kept.

#include <QString>

#include <optional>

namespace varnek {

class ProviderContainer;

struct LockSession
{
    bool isLoggedIn = false;
    std::optional<QString> username;
};

LockSession lockSessionOf(ProviderContainer& container);

} // namespace varnek
