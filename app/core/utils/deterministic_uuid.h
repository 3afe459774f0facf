#pragma once

// The same seed gives the same row identifier on every device and after every restart, so an
// operation repeated after a crash, or replayed on another register, is recognised as already
// applied. A name-based UUID (version 5, SHA-1) under our own namespace: a shorter hash would
// let two different operations share an identifier, and the second would be skipped silently.

#include <QString>

namespace varnek {

// Our namespace for seed-based identifiers; chosen once, never to change (changing it would
// give every repeated operation a new identifier).
inline constexpr const char* kDeterministicUuidNamespace = "7183ef91-f79f-4fb0-a238-7942d118f782";

// Lowercase 8-4-4-4-12 text of the version-5 UUID of `seed` under our namespace.
QString deterministicUuid(const QString& seed);

// The version-5 UUID of `name` under any namespace (given as UUID text); the name is encoded
// as UTF-8, a lone surrogate as its own three bytes so that it never merges with another one.
QString nameBasedUuidV5(const QString& namespaceUuid, const QString& name);

} // namespace varnek
