#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/store_open_failure.h"

namespace varnek {
namespace {

using Problem = StoreOpenFailure::Problem;

TEST(StoreOpenFailureTest, TheErrorAndThePathOnDiskTellTheProblem)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shop.db"));
    const QString folder = dir.filePath(QStringLiteral("folder.db"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString missingFolder = dir.filePath(QStringLiteral("gone/shop.db"));
    struct Case
    {
        const char* name;
        QString path;
        std::exception_ptr error;
        Problem problem;
    };
    const auto sql = [](int code) {
        return std::make_exception_ptr(SqlError(QStringLiteral("sqlite says no"), code));
    };
    const Case cases[] = {
        {"not a database", file, sql(SQLITE_NOTADB), Problem::notADatabase},
        {"damaged", file, sql(SQLITE_CORRUPT), Problem::damaged},
        {"damaged, extended code", file, sql(SQLITE_CORRUPT_INDEX), Problem::damaged},
        {"disk full", file, sql(SQLITE_FULL), Problem::storageFull},
        {"shared memory not sized", file, sql(SQLITE_IOERR_SHMSIZE), Problem::storageFull},
        {"read only", file, sql(SQLITE_READONLY), Problem::noAccess},
        {"folder missing", missingFolder, sql(SQLITE_CANTOPEN), Problem::folderUnusable},
        {"folder in the file's place", folder, sql(SQLITE_CANTOPEN), Problem::folderInPlace},
        {"folder in place, other error", folder, sql(SQLITE_IOERR), Problem::folderInPlace},
        {"something else", file, std::make_exception_ptr(std::runtime_error("boom")),
         Problem::other},
        {"opened", file, nullptr, Problem::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StoreOpenFailure failure = describeStoreOpenFailure(c.path, c.error);
        EXPECT_EQ(failure.problem, c.problem);
        EXPECT_EQ(failure.path, c.path);
        EXPECT_EQ(failure.ok(), c.problem == Problem::none);
    }

    const StoreOpenFailure newer = describeStoreOpenFailure(
        file, std::make_exception_ptr(SchemaDowngradeRefused(120, AppDatabase::schemaVersion)));
    EXPECT_EQ(newer.problem, Problem::newerVersion);
    EXPECT_EQ(newer.storedVersion, 120);
    EXPECT_EQ(newer.knownVersion, AppDatabase::schemaVersion);
}

} // namespace
} // namespace varnek
