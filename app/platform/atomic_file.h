#pragma once

#include <QByteArray>
#include <QString>

namespace varnek {

// Who may read a file we create. OwnerOnly files are created with mode 0600 from the
// first byte; Shared files get 0666 less the process umask.
enum class FileAccess { Shared, OwnerOnly };

struct FileContents
{
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    QByteArray bytes;
    QString error;
};

// Reads a whole file. A file that exists but cannot be read is Unreadable, never Missing,
// so a caller does not take it for an empty store and write over it.
FileContents readWholeFile(const QString& path);

// Replaces `path` with `bytes`: writes a temporary file in the same folder, flushes it to
// disk, then renames it over the old file. A crash or a full disk at any point leaves the
// old file whole. On failure returns false, removes the temporary file and, when `error`
// is given, puts the reason there.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access,
                         QString* error = nullptr);

// Removes what interrupted writes left in `folder` and the folders below it: temporary
// files of writeFileAtomically that a crash or a power cut kept from becoming the file.
// Call it before anything of this program writes there. Returns how many went.
int removeInterruptedWrites(const QString& folder);

// Keeps `bytes` (a damaged file's contents) beside it as "<path>.damaged-<local time>",
// adding "-2", "-3", ... rather than replacing an earlier copy. Returns the copy's path,
// or an empty text when it could not be written.
QString keepDamagedCopy(const QString& path, const QByteArray& bytes, FileAccess access);

} // namespace varnek
