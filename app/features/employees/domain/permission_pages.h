#pragma once

// The allowed pages of an account as stored in users.allowed_pages: the word "all" or the
// page keys joined by "," without spaces. A set of keys keeps the order in which the keys
// first appeared, so a list survives a read and a write unchanged.

#include <QString>
#include <QStringList>

namespace varnek {

class PermissionPages
{
public:
    PermissionPages() = delete;

    // What "all" stands for when it is read as a set: these fifteen keys in this order.
    static const QStringList& fullAccessKeys();

    // "all" in any letter case, with spaces around it, gives the fifteen keys; otherwise
    // the trimmed, non-empty pieces between commas, each once, letter case kept.
    static QStringList parse(const QString& text);
    // "all" when the set holds "all" or is exactly the fifteen keys in any order; else the
    // keys joined by ",". An empty set gives the empty text.
    static QString format(const QStringList& keys);
};

} // namespace varnek
