#pragma once

// A user's own password or PIN checked against the stored row: off the UI thread, and
// counted under that user's throttle key ("pwd:" or "pin:" and the user's id), so a blocked
// key refuses without checking. The re-checks of the session and the lock screen share these.

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/database/tables/users_table.h"
#include "core/security/login_throttle.h"

namespace varnek {

class AppDatabase;

enum class SecretTry {
    // A wrong secret counts as a failure of the user's key.
    counted,
    // The try is counted elsewhere (the lock screen's scan counter): a blocked key still
    // refuses, a wrong secret is not counted again, a right one clears the key.
    countedElsewhere,
};

QCoro::Task<ThrottleAnswer> checkUserPassword(std::shared_ptr<AppDatabase> db, User user,
                                              QString secret, SecretTry how = SecretTry::counted);
// A row without a PIN never matches (and still counts as a failed try).
QCoro::Task<ThrottleAnswer> checkUserPin(std::shared_ptr<AppDatabase> db, User user, QString secret,
                                         SecretTry how = SecretTry::counted);

} // namespace varnek
