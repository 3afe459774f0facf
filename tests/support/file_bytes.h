#pragma once

#include <QByteArray>
#include <QString>

namespace varnek::testing {

// The whole file, or "<unreadable>" when it cannot be opened.
QByteArray readBytes(const QString& path);
// Replaces the file's bytes; fails the current test when it cannot.
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace varnek::testing
