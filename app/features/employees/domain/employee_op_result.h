#pragma once

// The answer of every account operation: done, or refused with a snake-case code that the
// pages turn into text. A refusal leaves the database and the cloud as they were.

#include <QString>

#include <optional>

namespace varnek {

struct EmployeeOpResult
{
    bool ok = false;
    std::optional<QString> error; // none exactly when ok

    static EmployeeOpResult success() { return {true, std::nullopt}; }
    static EmployeeOpResult failure(QString code) { return {false, std::move(code)}; }

    bool operator==(const EmployeeOpResult&) const = default;
};

} // namespace varnek
