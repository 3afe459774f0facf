#include "core/database/store_open_failure.h"

#include <QFileInfo>

#include <sqlite3.h>

#include "core/database/app_database.h"

namespace varnek {

namespace {

using Problem = StoreOpenFailure::Problem;

// What SQLite's own code says; the path is looked at first by the caller.
Problem problemOfCode(int code, const QFileInfo& file)
{
    // The write-ahead log's shared memory could not be sized: the disk is full.
    if (code == SQLITE_IOERR_SHMSIZE)
        return Problem::storageFull;
    switch (code & 0xff) {
    case SQLITE_NOTADB: return Problem::notADatabase;
    case SQLITE_CORRUPT: return Problem::damaged;
    case SQLITE_FULL: return Problem::storageFull;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH: return Problem::noAccess;
    case SQLITE_CANTOPEN: {
        const QFileInfo folder(file.absolutePath());
        if (!folder.isDir() || !folder.isWritable())
            return Problem::folderUnusable;
        if (file.exists() && (!file.isReadable() || !file.isWritable()))
            return Problem::noAccess;
        return Problem::other;
    }
    default: return Problem::other;
    }
}

} // namespace

StoreOpenFailure describeStoreOpenFailure(const QString& path, const std::exception_ptr& error)
{
    StoreOpenFailure failure;
    failure.path = path;
    if (!error)
        return failure;
    const QFileInfo file(path);
    try {
        std::rethrow_exception(error);
    } catch (const SchemaDowngradeRefused& e) {
        failure.problem = Problem::newerVersion;
        failure.detail = e.message();
        failure.storedVersion = e.stored();
        failure.knownVersion = e.code();
        return failure;
    } catch (const SqlError& e) {
        failure.detail = e.message();
        failure.problem = problemOfCode(e.code(), file);
    } catch (const std::exception& e) {
        failure.detail = QString::fromUtf8(e.what());
        failure.problem = Problem::other;
    } catch (...) {
        failure.problem = Problem::other;
    }
    // The disk says more than the error about these two.
    if (file.isDir())
        failure.problem = Problem::folderInPlace;
    else if (file.exists() && failure.problem == Problem::other
             && (!file.isReadable() || !file.isWritable()))
        failure.problem = Problem::noAccess;
    return failure;
}

} // namespace varnek
