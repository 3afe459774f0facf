#pragma once

#include <QStringList>

namespace varnek::host {

// The program's arguments as the app receives them: the program's own path dropped, the
// rest in order. An argument that is not valid text in the system's encoding arrives as an
// empty text in its place.
QStringList readCommandLineArguments(int argc, const char* const* argv);

// Strict UTF-8 to text: empty when the bytes are not valid UTF-8.
QString strictUtf8ToText(const QByteArray& bytes);

} // namespace varnek::host
