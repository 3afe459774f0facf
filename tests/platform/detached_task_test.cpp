#include <gtest/gtest.h>

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "platform/detached_task.h"
#include "support/wait.h"

namespace varnek {
namespace {

struct Reported
{
    QString source;
    QString message;
};

class DetachedTaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setBackgroundErrorSink([this](const QString& source, const QString& message) {
            reports.push_back({source, message});
        });
    }
    void TearDown() override { setBackgroundErrorSink({}); }

    std::vector<Reported> reports;
};

QCoro::Task<> failAfterWaiting(int ms, std::exception_ptr error)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    std::rethrow_exception(error);
}

QCoro::Task<int> finishAfterWaiting(int ms, bool* done)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    *done = true;
    co_return 1;
}

TEST_F(DetachedTaskTest, FailuresBeforeAndAfterSuspendingAreReportedNotThrown)
{
    runDetached(QStringLiteral("boot/now"),
                failAfterWaiting(0, std::make_exception_ptr(std::runtime_error("at once"))));
    runDetached(QStringLiteral("boot/later"),
                failAfterWaiting(5, std::make_exception_ptr(std::runtime_error("later"))));
    runDetached(QStringLiteral("boot/odd"), failAfterWaiting(1, std::make_exception_ptr(42)));
    ASSERT_TRUE(testing::waitUntil([&] { return reports.size() == 3; }));
    std::map<QString, QString> bySource;
    for (const Reported& r : reports)
        bySource[r.source] = r.message;
    EXPECT_EQ(bySource[QStringLiteral("boot/now")], QStringLiteral("at once"));
    EXPECT_EQ(bySource[QStringLiteral("boot/later")], QStringLiteral("later"));
    EXPECT_EQ(bySource[QStringLiteral("boot/odd")], QStringLiteral("unknown error"));
}

TEST_F(DetachedTaskTest, SuccessfulTaskRunsToTheEndAndReportsNothing)
{
    bool done = false;
    runDetached(QStringLiteral("sync/pull"), finishAfterWaiting(2, &done));
    EXPECT_FALSE(done); // still running after the call returned
    ASSERT_TRUE(testing::waitUntil([&] { return done; }));
    testing::pumpEvents(5);
    EXPECT_TRUE(reports.empty());
}

TEST_F(DetachedTaskTest, AThrowingSinkFallsBackToTheDebugOutput)
{
    setBackgroundErrorSink(
        [](const QString&, const QString&) { throw std::runtime_error("log table locked"); });
    EXPECT_NO_THROW(reportBackgroundError(QStringLiteral("x"), QStringLiteral("y")));
}

} // namespace
} // namespace varnek
