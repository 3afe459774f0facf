#pragma once

// Revealing masked financial figures for the rest of a session: the check of a supervisor's
// code against every active administrator, and the session-wide flag it sets.

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "platform/provider_container.h"

namespace varnek {

class AppDatabase;

// True once a supervisor unlocked the figures; back to false whenever the logged-in user
// name changes (another login, a logout, a store switch). Never stored.
class FinancialsUnlockedNotifier final : public Notifier<bool>
{
public:
    FinancialsUnlockedNotifier() : Notifier<bool>(false) {}
    void unlock() { setState(true); }
    // The session's user name as it is now; a different one than before locks again.
    void _sessionUser(const std::optional<QString>& username);

private:
    bool m_seen = false;
    std::optional<QString> m_username;
};

extern const NotifierProvider<FinancialsUnlockedNotifier> financialsUnlockedProvider;

// Whether `code` (trimmed; empty answers false) is the password or the PIN of an active
// user whose role is exactly "admin", whatever the account's login mode. The attempt
// counts toward the login throttle of each administrator's secret it was checked against,
// and the hashing runs off the UI thread. A failure to read the users reaches the caller.
QCoro::Task<bool> verifyAdminCode(std::shared_ptr<AppDatabase> db, QString code);

} // namespace varnek
