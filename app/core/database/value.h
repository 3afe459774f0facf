#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace varnek {

// One slot of a value set: absent (the column is left alone: its default on insert, its
// stored value on update) or present with a value. For a nullable column T is
// std::optional<...>, and a present std::nullopt writes NULL.
template <class T>
class Value
{
public:
    Value() = default;
    Value(T value) : m_value(std::move(value)) {} // NOLINT: a plain value is a present slot

    static Value absent() { return Value(); }

    bool present() const { return m_value.has_value(); }
    const T& value() const { return *m_value; }
    // The value when present, otherwise `fallback`.
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    bool operator==(const Value&) const = default;

private:
    std::optional<T> m_value;
};

} // namespace varnek
