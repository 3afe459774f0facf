#pragma once

// A user's own password or PIN checked against the stored row: off the UI thread, and
// counted under that user's throttle key ("pwd:" + name, "pin:" + id), so a blocked key
// refuses without checking. The re-checks of the session and the lock screen share these.

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/database/tables/users_table.h"

namespace varnek {

QCoro::Task<bool> checkUserPassword(User user, QString secret);
// A row without a PIN never matches (and still counts as a failed try).
QCoro::Task<bool> checkUserPin(User user, QString secret);

} // namespace varnek
