#pragma once

// What a correct recovery code unlocks: a new password on the shop's administrator
// account. The code itself is checked by MasterResetService; this part picks the account,
// writes the new hash in one update and sends the row to the cloud. No widget here.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/database/tables/users_table.h"

namespace varnek {

class AppDatabase;

class AdminPasswordRecovery
{
public:
    static constexpr int kMinPasswordLength = 4;

    // The message that refuses a new password and its confirmation, in the UI language;
    // empty when they may be saved. Nothing is trimmed: a trailing blank is a character.
    static QString newPasswordProblem(const QString& password, const QString& confirmation);

    // The account that receives the new password: the first active administrator, else the
    // first administrator, else the first user, in the order given. Retired accounts never
    // take part: a recovery code must not bring a removed employee back.
    static std::optional<User> chooseTarget(const std::vector<User>& usersByName);

    // Hashes `newPassword` off the UI thread and writes it on the chosen account, which is
    // made active; its PIN and login mode stay. Fails (nothing
    // written) when no account can receive it or the database refuses the update. The
    // cloud push afterwards is started without waiting and never fails this call.
    static QCoro::Task<> applyNewPassword(std::shared_ptr<AppDatabase> db, QString newPassword,
                                          std::function<void(const User&)> pushUser);
};

} // namespace varnek
