#pragma once

// How the open-time repairs reach the automatic-writes audit of the app shell without
// owning it: the audit is handed in as two calls, so a repair can be run (and tested) with
// any audit, or none.

#include <QString>

#include <functional>
#include <optional>

namespace varnek::open_time {

// One automatic data correction, as the audit stores it.
struct AutoWrite
{
    QString writer; // the repair's name
    QString kind;   // "money", "money_held", "stock", "other", ...
    QString tableName;
    std::optional<QString> rowRef;
    std::optional<QString> field;
    std::optional<QString> before;
    std::optional<QString> after;
    std::optional<double> amount;
    QString reason;
};

// Makes sure the audit's table exists; a failure is thrown to the caller.
using EnsureAutoWritesTable = std::function<void()>;
// Records one correction. It must never throw: the audit logs its own failures, and the
// repair that called it has already changed the file.
using RecordAutoWrite = std::function<void(const AutoWrite&)>;

} // namespace varnek::open_time
