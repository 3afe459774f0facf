#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

#include "platform/single_instance.h"
#include "support/self_child.h"
#include "support/wait.h"

namespace varnek {
namespace {

using testing::SelfChild;

const char* const kFolderVariable = "VARNEK_INSTANCE_FOLDER";

const char* claimName(SingleInstance::Claim claim)
{
    switch (claim) {
    case SingleInstance::Claim::primary: return "primary";
    case SingleInstance::Claim::handedOver: return "handed over";
    case SingleInstance::Claim::heldElsewhere: return "held elsewhere";
    }
    return "?";
}

void say(const QByteArray& line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// A copy of the program, as far as the folder is concerned: it claims the folder and, when
// it is the one that holds it, stays until a later start hands over (or it is killed).
TEST(SingleInstanceChildMode, Run)
{
    const QString folder = testing::childValue(kFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "only runs inside a child started by a SingleInstance test";
    SingleInstance instance(folder);
    QSignalSpy handovers(&instance, &SingleInstance::handoverRequested);
    const SingleInstance::Claim claim = instance.claim();
    say(QByteArray("claim: ") + claimName(claim));
    if (claim != SingleInstance::Claim::primary)
        return;
    ASSERT_TRUE(testing::waitUntil([&] { return !handovers.isEmpty(); }, 60000));
    say("handover seen");
}

std::unique_ptr<SelfChild> startCopy(const QString& folder)
{
    return std::make_unique<SelfChild>(QStringLiteral("SingleInstanceChildMode.Run"),
                                       std::map<QString, QString>{{kFolderVariable, folder}});
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    QString folder() const { return m_dir.path(); }
    QTemporaryDir m_dir;
};

TEST_F(SingleInstanceTest, SecondStartHandsOverAndEndsWithZero)
{
    const auto first = startCopy(folder());
    ASSERT_TRUE(first->waitForOutput("claim: primary")) << first->output().constData();

    const auto second = startCopy(folder());
    ASSERT_TRUE(second->waitForEnd()) << second->output().constData();
    EXPECT_TRUE(second->output().contains("claim: handed over")) << second->output().constData();
    EXPECT_EQ(second->exitCode(), 0) << second->output().constData();

    ASSERT_TRUE(first->waitForEnd()) << first->output().constData();
    EXPECT_TRUE(first->output().contains("handover seen")) << first->output().constData();
    EXPECT_EQ(first->exitCode(), 0) << first->output().constData();
}

TEST_F(SingleInstanceTest, CopyThatDiedLeavesTheFolderToTheNextOne)
{
    const auto dead = startCopy(folder());
    ASSERT_TRUE(dead->waitForOutput("claim: primary")) << dead->output().constData();
    ::kill(pid_t(dead->pid()), SIGKILL);
    ASSERT_TRUE(dead->waitForEnd());
    // Its lock and its socket are left behind.
    ASSERT_TRUE(QFile::exists(QDir(folder()).filePath(QStringLiteral("instance.lock"))));

    SingleInstance instance(folder());
    QSignalSpy handovers(&instance, &SingleInstance::handoverRequested);
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::primary);

    // The socket it left was replaced by ours: a later start reaches this process.
    const auto later = startCopy(folder());
    ASSERT_TRUE(later->waitForEnd()) << later->output().constData();
    EXPECT_TRUE(later->output().contains("claim: handed over")) << later->output().constData();
    EXPECT_EQ(handovers.size(), 1);
}

TEST_F(SingleInstanceTest, LockHeldByACopyThatDoesNotAnswerIsNotRunOver)
{
    // Held by a live process (this one) with no socket behind it: a copy that hangs.
    QLockFile held(QDir(folder()).filePath(QStringLiteral("instance.lock")));
    held.setStaleLockTime(0);
    ASSERT_TRUE(held.tryLock(0));

    SingleInstance instance(folder());
    EXPECT_EQ(instance.claim(300), SingleInstance::Claim::heldElsewhere);
}

TEST_F(SingleInstanceTest, TwoFoldersAreTwoPrograms)
{
    QTemporaryDir other;
    SingleInstance here(folder());
    SingleInstance there(other.path());
    EXPECT_EQ(here.claim(), SingleInstance::Claim::primary);
    EXPECT_EQ(there.claim(), SingleInstance::Claim::primary);
    EXPECT_NE(SingleInstance::serverNameFor(folder()), SingleInstance::serverNameFor(other.path()));
}

TEST_F(SingleInstanceTest, SocketNameFollowsTheFolderNotItsSpelling)
{
    const QString link = folder() + QStringLiteral("-link");
    ASSERT_TRUE(QFile::link(folder(), link));
    EXPECT_EQ(SingleInstance::serverNameFor(link), SingleInstance::serverNameFor(folder()));
    EXPECT_EQ(SingleInstance::serverNameFor(folder() + QStringLiteral("/./")),
              SingleInstance::serverNameFor(folder()));
    QFile::remove(link);

    // However deep the folder, the name stays short: a socket's path ends at 108 bytes.
    const QString deep = folder() + QStringLiteral("/") + QString(300, QLatin1Char('d'));
    EXPECT_EQ(SingleInstance::serverNameFor(deep).size(),
              SingleInstance::serverNameFor(folder()).size());
    EXPECT_LE(SingleInstance::serverNameFor(deep).size(), 40);
}

TEST_F(SingleInstanceTest, SocketIsOpenToItsOwnerOnly)
{
    SingleInstance instance(folder());
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::primary);
    const QString name = instance.listeningPath();
    ASSERT_FALSE(name.isEmpty());
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << (info.st_mode & 0777);
}

// --- what the running copy accepts from a local peer --------------------------------------

struct PeerCase
{
    const char* name;
    QList<QByteArray> pieces; // written one after another, each flushed on its own
    bool handsOver;
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class SingleInstancePeerTest : public SingleInstanceTest,
                               public ::testing::WithParamInterface<PeerCase>
{};

TEST_P(SingleInstancePeerTest, OnlyTheHandoverLineBringsItForward)
{
    SingleInstance instance(folder());
    QSignalSpy handovers(&instance, &SingleInstance::handoverRequested);
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::primary);

    QLocalSocket peer;
    peer.connectToServer(SingleInstance::serverNameFor(folder()));
    ASSERT_TRUE(testing::waitUntil([&] { return peer.state() == QLocalSocket::ConnectedState; }));
    for (const QByteArray& piece : GetParam().pieces) {
        peer.write(piece);
        peer.flush();
        testing::pumpEvents(20);
    }
    QByteArray answer;
    const bool ended = testing::waitUntil(
        [&] {
            answer += peer.readAll();
            return peer.state() == QLocalSocket::UnconnectedState;
        },
        10000);
    answer += peer.readAll();
    EXPECT_TRUE(ended) << "the running copy should close every conversation";
    EXPECT_EQ(handovers.size(), GetParam().handsOver ? 1 : 0);
    EXPECT_EQ(answer, GetParam().handsOver ? QByteArray("ok\n") : QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    Peers, SingleInstancePeerTest,
    ::testing::Values(
        PeerCase{"handoverLine", {SingleInstance::handoverLine()}, true},
        PeerCase{"handoverLineInPieces",
                 {SingleInstance::handoverLine().left(5), SingleInstance::handoverLine().mid(5)},
                 true},
        PeerCase{"otherWords", {QByteArray("quit\n")}, false},
        PeerCase{"handoverLineWithMore", {SingleInstance::handoverLine() + "rm -rf\n"}, false},
        PeerCase{
            "handoverLineWithoutItsEnd", {SingleInstance::handoverLine().chopped(1) + 'X'}, false},
        PeerCase{"largeGarbage", {QByteArray(64 * 1024, 'x')}, false},
        // Connects and says nothing: dropped after a while, nothing brought forward.
        PeerCase{"silence", {}, false}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace varnek
