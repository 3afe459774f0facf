#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/services/window_service.h"
#include "platform/method_channel.h"
#include "platform/preferences.h"
#include "support/wait.h"

namespace varnek {
namespace {

// The host's side of the window channel, as far as the app can tell: it records every call
// and answers "isFullscreen" with whatever the test sets.
class WindowServiceTest : public ::testing::Test
{
protected:
    WindowServiceTest()
    {
        m_host.setMethodCallHandler([this](const MethodCall& call) {
            m_calls.append(call.method
                           + (call.arguments.isNull()
                                  ? QString()
                                  : QLatin1Char('=') + call.arguments.toString()));
            if (call.method == QLatin1String("isFullscreen"))
                return m_fullscreenAnswer;
            return MethodResult::success();
        });
        auto prefs = m_prefs;
        WindowService::install(&m_messenger, [prefs] { return prefs; });
        WindowService::isFullscreenNotifier().setValue(false);
        WindowService::setFullscreenMirror({});
    }
    ~WindowServiceTest() override { WindowService::install(nullptr); }

    std::optional<bool> stored() const
    {
        return m_prefs->getBool(QStringLiteral("window_fullscreen_v1"));
    }
    bool flag() const { return WindowService::isFullscreenNotifier().value(); }
    void dropHost() { m_host.setMethodCallHandler({}); }

    QTemporaryDir m_dir;
    std::shared_ptr<Preferences> m_prefs = std::make_shared<Preferences>(
        m_dir.filePath(QStringLiteral("preferences.json")));
    ChannelMessenger m_messenger;
    MethodChannel m_host{m_messenger, QStringLiteral("varnek/window")};
    QStringList m_calls;
    MethodResult m_fullscreenAnswer = MethodResult::success(false);
};

TEST_F(WindowServiceTest, EachMethodReachesTheHost)
{
    QCoro::waitFor(WindowService::setFullscreen(true));
    EXPECT_TRUE(flag());
    EXPECT_EQ(stored(), true);
    QCoro::waitFor(WindowService::setFullscreen(false));
    EXPECT_FALSE(flag());
    EXPECT_EQ(stored(), false);
    QCoro::waitFor(WindowService::minimize());
    QCoro::waitFor(WindowService::close());
    EXPECT_EQ(m_calls,
              (QStringList{"setFullscreen=true", "setFullscreen=false", "minimize", "close"}));
}

TEST_F(WindowServiceTest, IsFullscreenTakesTheHostsAnswerOrKeepsTheLastKnown)
{
    struct Case
    {
        const char* name;
        MethodResult answer;
        bool before;
        bool expected;
    };
    const Case cases[] = {
        {"true", MethodResult::success(true), false, true},
        {"false", MethodResult::success(false), true, false},
        {"nothing", MethodResult::success(), true, false},
        {"error keeps true", MethodResult::error(QStringLiteral("boom")), true, true},
        {"error keeps false", MethodResult::error(QStringLiteral("boom")), false, false},
        {"unknown method", MethodResult::notImplemented(), true, true},
        {"not a flag", MethodResult::success(QStringLiteral("yes")), false, false},
    };
    for (const Case& c : cases) {
        WindowService::isFullscreenNotifier().setValue(c.before);
        m_fullscreenAnswer = c.answer;
        EXPECT_EQ(QCoro::waitFor(WindowService::isFullscreen()), c.expected) << c.name;
        EXPECT_EQ(flag(), c.expected) << c.name;
    }
    EXPECT_FALSE(stored().has_value());
}

TEST_F(WindowServiceTest, FailingChannelStillChangesTheFlagsAndStores)
{
    dropHost();
    bool mirrored = false;
    WindowService::setFullscreenMirror([&](bool value) { mirrored = value; });
    QCoro::waitFor(WindowService::setFullscreen(true));
    EXPECT_TRUE(flag());
    EXPECT_TRUE(mirrored);
    EXPECT_EQ(stored(), true);
    EXPECT_TRUE(QCoro::waitFor(WindowService::isFullscreen()));
    QCoro::waitFor(WindowService::minimize());
    QCoro::waitFor(WindowService::close());

    // No host at all behaves the same.
    WindowService::install(nullptr, [prefs = m_prefs] { return prefs; });
    QCoro::waitFor(WindowService::setFullscreen(false));
    EXPECT_FALSE(flag());
    EXPECT_EQ(stored(), false);
}

TEST_F(WindowServiceTest, EscapeLeavesFullScreenOrMinimises)
{
    m_fullscreenAnswer = MethodResult::success(true);
    QCoro::waitFor(WindowService::handleEscape());
    EXPECT_EQ(m_calls, (QStringList{"isFullscreen", "setFullscreen=false"}));
    EXPECT_EQ(stored(), false);
    EXPECT_FALSE(flag());

    m_calls.clear();
    m_prefs->clear();
    m_fullscreenAnswer = MethodResult::success(false);
    QCoro::waitFor(WindowService::handleEscape());
    EXPECT_EQ(m_calls, (QStringList{"isFullscreen", "minimize"}));
    EXPECT_FALSE(stored().has_value());
}

TEST_F(WindowServiceTest, StartupAppliesTheStoredChoice)
{
    struct Case
    {
        std::optional<bool> storedChoice;
        bool expected;
        QStringList calls;
    };
    const Case cases[] = {
        {std::nullopt, true, {"setFullscreen=true"}},
        {true, true, {"setFullscreen=true"}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        m_calls.clear();
        m_prefs->clear();
        WindowService::isFullscreenNotifier().setValue(true);
        if (c.storedChoice)
            m_prefs->setBool(QStringLiteral("window_fullscreen_v1"), *c.storedChoice);
        EXPECT_EQ(QCoro::waitFor(WindowService::applyStartupPreference()), c.expected);
        EXPECT_EQ(flag(), c.expected);
        EXPECT_EQ(m_calls, c.calls);
        EXPECT_EQ(stored(), c.expected);
    }
}

TEST_F(WindowServiceTest, UnreadableStoreMeansFullScreen)
{
    WindowService::install(
        &m_messenger, []() -> std::shared_ptr<Preferences> { throw std::runtime_error("gone"); });
    EXPECT_TRUE(QCoro::waitFor(WindowService::applyStartupPreference()));
    EXPECT_TRUE(flag());
    EXPECT_EQ(m_calls, QStringList{"setFullscreen=true"});
}

TEST_F(WindowServiceTest, BootMirrorsTheFlagIntoTheHolderWhileItLives)
{
    for (const bool storedChoice : {true, false}) {
        m_prefs->setBool(QStringLiteral("window_fullscreen_v1"), storedChoice);
        m_calls.clear();
        {
            ProviderContainer container;
            container.read(windowBootProvider);
            // Applied right after the current task, not inside the read.
            EXPECT_TRUE(m_calls.isEmpty());
            EXPECT_FALSE(container.read(windowFullscreenProvider));
            ASSERT_TRUE(testing::waitUntil([&] { return !m_calls.isEmpty() || !storedChoice; }));
            testing::pumpEvents(20);
            EXPECT_EQ(container.read(windowFullscreenProvider), storedChoice);

            // The window buttons flip the holder through the service.
            QCoro::waitFor(WindowService::setFullscreen(!storedChoice));
            EXPECT_EQ(container.read(windowFullscreenProvider), !storedChoice);
        }
        // Once the holder is gone the service no longer reaches into it.
        QCoro::waitFor(WindowService::setFullscreen(storedChoice));
        EXPECT_EQ(flag(), storedChoice);
    }
}

} // namespace
} // namespace varnek
