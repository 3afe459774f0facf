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

// Makes sure `path` exists and is readable by its owner alone, before anything else opens
// it: a missing file is created empty with mode 0600 (whatever the umask), an existing one
// loses any group and other bits. For files whose companions take their mode from them
// (SQLite makes "-wal", "-shm" and "-journal" with the main file's permissions). On failure
// returns false and, when `error` is given, says why.
bool prepareOwnerOnlyFile(const QString& path, QString* error = nullptr);

// Takes group and other bits off a file or folder that is already there (a lock file Qt
// made with the umask's mode, a folder made by an older version). False when it could
// not be changed; a path that is missing or already narrow enough is left alone.
bool restrictToOwner(const QString& path);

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
