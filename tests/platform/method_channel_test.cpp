#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "platform/method_channel.h"

namespace varnek {
namespace {

TEST(MethodChannelTest, AnswersOfTheHandlerReachTheCaller)
{
    ChannelMessenger messenger;
    MethodChannel host(messenger, QStringLiteral("varnek/test"));
    host.setMethodCallHandler([](const MethodCall& call) {
        if (call.method == QLatin1String("echo"))
            return MethodResult::success(call.arguments);
        if (call.method == QLatin1String("fail"))
            return MethodResult::error(QStringLiteral("bad-argument"), QStringLiteral("no"), 3);
        if (call.method == QLatin1String("throw"))
            throw std::runtime_error("broken");
        return MethodResult::notImplemented();
    });
    MethodChannel app(messenger, QStringLiteral("varnek/test"));

    const MethodResult echoed = QCoro::waitFor(
        app.invokeMethod(QStringLiteral("echo"), QVariantMap{{"a", 1}}));
    EXPECT_TRUE(echoed.isSuccess());
    EXPECT_EQ(echoed.value().toMap().value("a").toInt(), 1);

    const MethodResult failed = app.invokeMethodNow(QStringLiteral("fail"));
    EXPECT_EQ(failed.kind(), MethodResult::Kind::Error);
    EXPECT_EQ(failed.errorCode(), QStringLiteral("bad-argument"));
    EXPECT_EQ(failed.errorMessage(), QStringLiteral("no"));
    EXPECT_EQ(failed.errorDetails().toInt(), 3);

    const MethodResult thrown = app.invokeMethodNow(QStringLiteral("throw"));
    EXPECT_EQ(thrown.kind(), MethodResult::Kind::Error);
    EXPECT_EQ(thrown.errorCode(), QStringLiteral("handler-failed"));

    EXPECT_TRUE(app.invokeMethodNow(QStringLiteral("other")).isNotImplemented());
}

TEST(MethodChannelTest, ChannelWithoutHandlerIsNotImplemented)
{
    ChannelMessenger messenger;
    MethodChannel app(messenger, QStringLiteral("varnek/window"));
    EXPECT_TRUE(
        QCoro::waitFor(app.invokeMethod(QStringLiteral("isFullscreen"))).isNotImplemented());

    MethodChannel host(messenger, QStringLiteral("varnek/window"));
    host.setMethodCallHandler([](const MethodCall&) { return MethodResult::success(true); });
    host.setMethodCallHandler({});
    EXPECT_TRUE(app.invokeMethodNow(QStringLiteral("isFullscreen")).isNotImplemented());
}

TEST(MethodChannelTest, AwaitedCallIsNeverAnsweredInsideTheCallersFrame)
{
    ChannelMessenger messenger;
    bool handled = false;
    MethodChannel(messenger, QStringLiteral("c")).setMethodCallHandler([&](const MethodCall&) {
        handled = true;
        return MethodResult::success();
    });
    auto pending =
        MethodChannel(messenger, QStringLiteral("c")).invokeMethod(QStringLiteral("close"));
    EXPECT_FALSE(handled);
    QCoro::waitFor(std::move(pending));
    EXPECT_TRUE(handled);
}

// A caller on another thread (a worker that prints, say) reaches the handler on the
// messenger's own thread, awaited or at once, and gets the answer back on its own.
TEST(MethodChannelTest, HandlersRunOnTheMessengersThreadWhoeverCalls)
{
    ChannelMessenger messenger;
    MethodChannel(messenger, QStringLiteral("c")).setMethodCallHandler([](const MethodCall& call) {
        return MethodResult::success(
            QVariantMap{{"thread", QVariant::fromValue<void*>(QThread::currentThread())},
                        {"echo", call.arguments}});
    });
    QThread* const home = QThread::currentThread();

    QVariant awaitedOn, nowOn, answerArrivedOn, echoed;
    QThread worker;
    QObject* inWorker = new QObject;
    inWorker->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, inWorker, &QObject::deleteLater);
    worker.start();
    QMetaObject::invokeMethod(inWorker, [&] {
        MethodChannel app(messenger, QStringLiteral("c"));
        const MethodResult awaited = QCoro::waitFor(app.invokeMethod(QStringLiteral("where"), 7));
        awaitedOn = awaited.value().toMap().value("thread");
        echoed = awaited.value().toMap().value("echo");
        answerArrivedOn = QVariant::fromValue<void*>(QThread::currentThread());
        nowOn = app.invokeMethodNow(QStringLiteral("where")).value().toMap().value("thread");
        worker.quit();
    });
    // The handler needs this thread's event loop while the worker waits.
    while (!worker.wait(10))
        QCoreApplication::processEvents();
    EXPECT_EQ(awaitedOn.value<void*>(), static_cast<void*>(home));
    EXPECT_EQ(nowOn.value<void*>(), static_cast<void*>(home));
    EXPECT_EQ(answerArrivedOn.value<void*>(), static_cast<void*>(&worker));
    EXPECT_EQ(echoed.toInt(), 7);
}

} // namespace
} // namespace varnek
