// A fatal message of Qt once the program is up: its row is in the error log before the
// program ends, and the end is an abort, so a core dump stays possible.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>
#include <sys/resource.h>

#include "composition/pre_run.h"
#include "core/database/app_database.h"
#include "core/database/sql_connection.h"
#include "core/diagnostics/error_log.h"
#include "host_entry.h"
#include "platform/app_folders.h"
#include "support/temp_folders.h"

namespace varnek {
namespace {

const char* const kChildRoot = "VARNEK_FATAL_CHILD_ROOT";
const QString kMessage = QStringLiteral("the window's surface is gone");

// In the child: the program's handler, then a store and the app's hooks as the boot lays
// them over it, then the fatal message. Never returns.
[[noreturn]] void runChild(const QString& root)
{
    AppFolders::overrideRoot(root);
    host::installMessageHandler();
    auto db = std::make_unique<AppDatabase>();
    QCoro::waitFor(db->execute(QStringLiteral("SELECT 1")));
    setCurrentErrorLog(std::make_shared<ErrorLog>(*db));
    installErrorHooks();
    qFatal("%s", qPrintable(kMessage));
}

TEST(FatalMessageTest, ReachesTheErrorLogBeforeTheProgramAborts)
{
    if (qEnvironmentVariableIsSet(kChildRoot))
        runChild(qEnvironmentVariable(kChildRoot));

    testing::TempFolders folders;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildRoot), folders.root());
    child.setProcessEnvironment(env);
    // The abort is the point; its core file is not.
    child.setChildProcessModifier([] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FatalMessageTest.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << output.constData();
    EXPECT_TRUE(output.contains(kMessage.toUtf8())) << output.constData();

    AppDatabase db;
    const SqlRows rows = SqlConnection(db.path()).select(
        QStringLiteral("SELECT kind, source, message FROM app_errors"));
    ASSERT_EQ(rows.size(), 1u) << output.constData();
    EXPECT_EQ(rows.value(0, QStringLiteral("kind")).toString(), QStringLiteral("platform"));
    EXPECT_EQ(rows.value(0, QStringLiteral("source")).toString(), QStringLiteral("uncaught"));
    EXPECT_EQ(rows.value(0, QStringLiteral("message")).toString(), kMessage);
}

} // namespace
} // namespace varnek
