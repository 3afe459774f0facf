#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

#include "engine_window.h"
#include "support/wait.h"

namespace varnek::host {
namespace {

std::unique_ptr<AppEngine> startWithLabel(EngineProject project)
{
    return AppEngine::start(std::move(project),
                            [](AppEngine&) { return new QLabel(QStringLiteral("root")); });
}

class EngineWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<EngineWindow>(EngineProject{}, &startWithLabel);
        ASSERT_TRUE(window->create(QStringLiteral("Varnek POS"), QPoint(10, 10), QSize(1280, 720)));
        window->showMaximized();
        channel = std::make_unique<MethodChannel>(window->engine()->messenger(),
                                                  QString::fromLatin1(kWindowChannelName));
    }

    MethodResult call(const QString& method, const QVariant& argument = {})
    {
        return channel->invokeMethodNow(method, argument);
    }
    bool reportedFullscreen() { return call(QStringLiteral("isFullscreen")).value().toBool(); }

    std::unique_ptr<EngineWindow> window;
    std::unique_ptr<MethodChannel> channel;
};

TEST_F(EngineWindowTest, FullscreenTwiceThenBackRestoresTheFirstSavedPlace)
{
    window->showNormal();
    window->setGeometry(40, 50, 900, 600);
    const QRect before = window->geometry();

    for (int i = 0; i < 2; ++i) {
        const MethodResult r = call(QStringLiteral("setFullscreen"), true);
        EXPECT_TRUE(r.isSuccess());
        EXPECT_FALSE(r.value().isValid());
        EXPECT_TRUE(reportedFullscreen());
        EXPECT_TRUE(window->isFullScreen());
    }
    EXPECT_TRUE(call(QStringLiteral("setFullscreen"), false).isSuccess());
    EXPECT_FALSE(reportedFullscreen());
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->normalGeometry(), before);
}

struct ArgumentCase
{
    const char* name;
    QVariant argument;
    bool entersFullscreen;
};
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class SetFullscreenArgumentTest : public EngineWindowTest,
                                  public ::testing::WithParamInterface<ArgumentCase>
{};

// Only a real boolean true enters full screen; anything else leaves it, and every call succeeds.
TEST_P(SetFullscreenArgumentTest, FromFullscreen)
{
    ASSERT_TRUE(call(QStringLiteral("setFullscreen"), true).isSuccess());
    const MethodResult r = call(QStringLiteral("setFullscreen"), GetParam().argument);
    EXPECT_TRUE(r.isSuccess());
    EXPECT_EQ(reportedFullscreen(), GetParam().entersFullscreen);
    EXPECT_EQ(window->isFullScreen(), GetParam().entersFullscreen);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, SetFullscreenArgumentTest,
    ::testing::Values(ArgumentCase{"true", QVariant(true), true},
                      ArgumentCase{"false", QVariant(false), false},
                      ArgumentCase{"none", QVariant(), false},
                      ArgumentCase{"number", QVariant(1), false},
                      ArgumentCase{"text", QVariant(QStringLiteral("true")), false},
                      ArgumentCase{"list", QVariant(QVariantList{true}), false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(EngineWindowTest, LeavingWhileWindowedTouchesNothing)
{
    window->showNormal();
    window->setGeometry(40, 50, 900, 600);
    EXPECT_TRUE(call(QStringLiteral("setFullscreen"), false).isSuccess());
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->geometry(), QRect(40, 50, 900, 600));
}

TEST_F(EngineWindowTest, MinimisingKeepsTheFullscreenFlag)
{
    for (const bool fullscreen : {true, false}) {
        call(QStringLiteral("setFullscreen"), fullscreen);
        EXPECT_TRUE(call(QStringLiteral("minimize")).isSuccess());
        EXPECT_TRUE(window->isMinimized());
        EXPECT_EQ(reportedFullscreen(), fullscreen);
    }
}

// A second start of the program brings a minimised window back the way it was left.
TEST_F(EngineWindowTest, BringingForwardRestoresAMinimisedWindowInItsMode)
{
    for (const bool fullscreen : {true, false}) {
        call(QStringLiteral("setFullscreen"), fullscreen);
        call(QStringLiteral("minimize"));
        ASSERT_TRUE(window->isMinimized());
        window->bringForward();
        EXPECT_FALSE(window->isMinimized()) << fullscreen;
        EXPECT_TRUE(window->isVisible()) << fullscreen;
        EXPECT_EQ(window->isFullScreen(), fullscreen);
        EXPECT_EQ(window->isMaximized(), !fullscreen);
        EXPECT_EQ(reportedFullscreen(), fullscreen);
    }
}

TEST_F(EngineWindowTest, FlagFollowsFullscreenChangesMadeOutsideTheChannel)
{
    window->setWindowState(Qt::WindowFullScreen); // as a window-manager shortcut would
    EXPECT_TRUE(reportedFullscreen());
    window->showNormal();
    EXPECT_FALSE(reportedFullscreen());
}

TEST_F(EngineWindowTest, UnknownMethodsAreNotImplemented)
{
    for (const char* method : {"resize", "SetFullscreen", "", "close "})
        EXPECT_TRUE(call(QString::fromLatin1(method), true).isNotImplemented()) << method;
}

TEST_F(EngineWindowTest, CloseAnswersFirstAndClosesFromTheEventLoop)
{
    QSignalSpy destroyed(window->centralWidget(), &QObject::destroyed);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(call(QStringLiteral("close")).isSuccess());
    EXPECT_TRUE(window->isVisible()); // still open while the caller reads the answer
    ASSERT_TRUE(testing::waitUntil([&] { return !window->isVisible(); }));
}

TEST_F(EngineWindowTest, AwaitedCallsArriveThroughTheMessenger)
{
    const MethodResult r = QCoro::waitFor(
        channel->invokeMethod(QStringLiteral("setFullscreen"), true));
    EXPECT_TRUE(r.isSuccess());
    EXPECT_TRUE(
        QCoro::waitFor(channel->invokeMethod(QStringLiteral("isFullscreen"))).value().toBool());
}

TEST(EngineWindowCreateTest, NoRootViewMeansNoWindowAndNoChannel)
{
    auto failing = [](EngineProject project) {
        return AppEngine::start(std::move(project), [](AppEngine&) -> QWidget* { return nullptr; });
    };
    EngineWindow window(EngineProject{}, failing);
    EXPECT_FALSE(window.create(QStringLiteral("Varnek POS"), QPoint(10, 10), QSize(1280, 720)));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.engine(), nullptr);
}

TEST(EngineWindowCreateTest, ChannelGoesAwayWithTheWindow)
{
    auto window = std::make_unique<EngineWindow>(EngineProject{}, &startWithLabel);
    ASSERT_TRUE(window->create(QStringLiteral("Varnek POS"), QPoint(10, 10), QSize(1280, 720)));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Varnek POS"));
    EXPECT_EQ(window->size(), QSize(1280, 720));
    EXPECT_TRUE(window->engine()->messenger().hasHandler(QString::fromLatin1(kWindowChannelName)));
    ChannelMessenger& messenger = window->engine()->messenger();
    Q_UNUSED(messenger);
    window.reset(); // the engine (and its messenger) go with the window: nothing dangles
    SUCCEED();
}

TEST(EngineWindowCreateTest, ArgumentsReachTheApp)
{
    QStringList seen;
    auto starter = [&](EngineProject project) {
        seen = project.entryArguments;
        return startWithLabel(std::move(project));
    };
    EngineWindow window(EngineProject{{QStringLiteral("--store"), QStringLiteral("Caisse 2")}},
                        starter);
    ASSERT_TRUE(window.create(QStringLiteral("Varnek POS"), QPoint(10, 10), QSize(1280, 720)));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("--store"), QStringLiteral("Caisse 2")}));
}

} // namespace
} // namespace varnek::host
