#pragma once

// Why the store's file could not be opened, in terms a shop owner can act on.

#include <QString>

#include <exception>

namespace varnek {

struct StoreOpenFailure
{
    enum class Problem {
        none,            // opened
        folderInPlace,   // a folder stands where the file should be
        folderUnusable,  // the file's folder cannot be made or written
        notADatabase,    // the file holds something else
        damaged,         // a database whose inside cannot be read
        noAccess,        // the file may not be read or written
        newerVersion,    // written by a newer version of the app
        storageFull,     // the disk has no room left
        other,
    };

    Problem problem = Problem::none;
    // The file's absolute path.
    QString path;
    // The underlying error's own text, for support.
    QString detail;
    // For newerVersion: the file's format and the one this version knows.
    int storedVersion = 0;
    int knownVersion = 0;

    bool ok() const { return problem == Problem::none; }
};

// Tells what `error`, thrown by opening the file at `path`, means. Looks at the path on
// disk (a folder in its place, its permissions) as well as at the error.
StoreOpenFailure describeStoreOpenFailure(const QString& path, const std::exception_ptr& error);

} // namespace varnek
