#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/services/authority_manager.h"
#include "platform/preferences.h"
#include "support/manual_timers.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;

class AuthorityManagerTest : public ::testing::Test
{
protected:
    testing::ManualTimers timers;
    AuthorityManager manager{15s, timers.factory()};
    QSignalSpy sent{&manager, &AuthorityManager::changes};

    QList<Authority> sentSoFar() const
    {
        QList<Authority> list;
        for (const QList<QVariant>& args : sent)
            list.append(args.at(0).value<Authority>());
        return list;
    }
};

TEST_F(AuthorityManagerTest, InternetAtStartIsCommittedOnceAfterTheWholeDebounce)
{
    manager.setInternetReachable(true);
    timers.advance(14999ms);
    EXPECT_TRUE(sentSoFar().isEmpty());
    EXPECT_EQ(manager.committed(), Authority::offline);
    timers.advance(1ms);
    EXPECT_EQ(sentSoFar(), QList<Authority>{Authority::cloud});
    EXPECT_EQ(manager.committed(), Authority::cloud);
    timers.advance(60s);
    EXPECT_EQ(sent.size(), 1);
}

TEST_F(AuthorityManagerTest, AFlapBackToTheCommittedLeadCommitsNothing)
{
    manager.setInternetReachable(true);
    timers.advance(15s);
    sent.clear();
    manager.setInternetReachable(false);
    timers.advance(10s);
    manager.setInternetReachable(true);
    EXPECT_FALSE(manager.hasPendingChange());
    timers.advance(60s);
    EXPECT_TRUE(sentSoFar().isEmpty());
    EXPECT_EQ(manager.committed(), Authority::cloud);
}

TEST_F(AuthorityManagerTest, EveryChangeRestartsTheWait)
{
    manager.setInternetReachable(true);
    timers.advance(10s);
    manager.setHostReachable(true);
    timers.advance(10s);
    EXPECT_TRUE(sentSoFar().isEmpty());
    timers.advance(5s);
    // The host outranks the internet.
    EXPECT_EQ(sentSoFar(), QList<Authority>{Authority::host});
}

TEST_F(AuthorityManagerTest, HostLinkDroppingFallsBackToCloudOrOffline)
{
    manager.setHostReachable(true);
    timers.advance(15s);
    manager.setInternetReachable(true);
    timers.advance(60s);
    EXPECT_EQ(sentSoFar(), QList<Authority>{Authority::host}); // the internet does not matter now
    manager.setHostReachable(false);
    timers.advance(15s);
    manager.setInternetReachable(false);
    timers.advance(15s);
    EXPECT_EQ(sentSoFar(),
              (QList<Authority>{Authority::host, Authority::cloud, Authority::offline}));
}

TEST_F(AuthorityManagerTest, NothingHappensAfterDispose)
{
    manager.setInternetReachable(true);
    manager.dispose();
    timers.advance(60s);
    manager.setHostReachable(true);
    EXPECT_EQ(timers.activeCount(), 0);
    timers.advance(60s);
    EXPECT_TRUE(sentSoFar().isEmpty());
    EXPECT_EQ(manager.committed(), Authority::offline);
}

class AuthorityManagerPrefsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("preferences.json"))};
};

TEST_F(AuthorityManagerPrefsTest, DebounceIsReadAndHeldToItsRange)
{
    EXPECT_EQ(authorityDebounceFrom(nullptr), 15s);
    EXPECT_EQ(authorityDebounceFrom(&prefs), 15s);
    const struct
    {
        qint64 stored;
        std::chrono::seconds expected;
    } cases[] = {{1, 3s}, {600, 120s}, {40, 40s}, {3, 3s}, {-5, 3s}};
    for (const auto& c : cases) {
        ASSERT_TRUE(prefs.setInt(QStringLiteral("authority_debounce_seconds"), c.stored));
        EXPECT_EQ(authorityDebounceFrom(&prefs), c.expected) << c.stored;
    }
    // A value of another type counts as absent.
    ASSERT_TRUE(
        prefs.setString(QStringLiteral("authority_debounce_seconds"), QStringLiteral("30")));
    EXPECT_EQ(authorityDebounceFrom(&prefs), 15s);
}

TEST_F(AuthorityManagerPrefsTest, CloudGateClosesOnlyForALiveHostLink)
{
    const struct
    {
        std::optional<bool> suppress;
        Authority committed;
        bool hostLinkAlive;
        bool open;
    } cases[] = {
        {std::nullopt, Authority::host, true, false},
        {std::nullopt, Authority::offline, true,
         false},                                      // the link came up less than a debounce ago
        {std::nullopt, Authority::host, false, true}, // the lead points at a dead link
        {std::nullopt, Authority::cloud, true, true},
        {true, Authority::host, true, false},
        {false, Authority::host, true, true},
        {false, Authority::offline, true, true},
    };
    for (const auto& c : cases) {
        if (c.suppress)
            ASSERT_TRUE(
                prefs.setBool(QStringLiteral("authority_suppress_client_cloud"), *c.suppress));
        else
            ASSERT_TRUE(prefs.remove(QStringLiteral("authority_suppress_client_cloud")));
        EXPECT_EQ(cloudGateOpen(&prefs, c.committed, c.hostLinkAlive), c.open)
            << authorityName(c.committed).toStdString() << " link " << c.hostLinkAlive;
    }
    EXPECT_FALSE(cloudGateOpen(nullptr, Authority::host, true));
}

} // namespace
} // namespace varnek
