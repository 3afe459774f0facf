#include <gtest/gtest.h>

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "core/utils/fire_safely.h"
#include "platform/detached_task.h"
#include "support/wait.h"

#include <stdexcept>

namespace varnek {
namespace {

struct Record
{
    QString kind;
    QString source;
    QString message;
};

class FireSafelyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setBackgroundErrorKindSink(
            [this](const QString& kind, const QString& source, const QString& message) {
                records.push_back({kind, source, message});
            });
    }
    void TearDown() override { setBackgroundErrorKindSink({}); }

    std::vector<Record> records;
};

TEST_F(FireSafelyTest, ActionThrowingAtOnceLeavesOnePushRecord)
{
    bool started = false;
    EXPECT_NO_THROW(fireSafely(
        [&]() -> QCoro::Task<> {
            started = true;
            throw std::runtime_error("supabase unreachable");
            co_return;
        },
        QStringLiteral("wallet/entry")));
    EXPECT_TRUE(started);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, QStringLiteral("push"));
    EXPECT_EQ(records[0].source, QStringLiteral("wallet/entry"));
    EXPECT_EQ(records[0].message, QStringLiteral("supabase unreachable"));
}

TEST_F(FireSafelyTest, ReturnsBeforeALaterFailureWhichIsStillRecorded)
{
    bool finished = false;
    fireSafely(
        [&]() -> QCoro::Task<> {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(5);
            co_await timer;
            finished = true;
            throw 42;
        },
        QStringLiteral("purchase/batch"));
    EXPECT_FALSE(finished);
    EXPECT_TRUE(records.empty());
    ASSERT_TRUE(testing::waitUntil([&] { return records.size() == 1; }));
    EXPECT_EQ(records[0].kind, QStringLiteral("push"));
    EXPECT_EQ(records[0].source, QStringLiteral("purchase/batch"));
}

TEST_F(FireSafelyTest, SucceedingActionRecordsNothingAndOtherFailuresKeepTheirKind)
{
    bool ran = false;
    fireSafely(
        [&]() -> QCoro::Task<> {
            ran = true;
            co_return;
        },
        QStringLiteral("count/session"));
    fireSafely(PushAction{}, QStringLiteral("count/stockChanges"));
    reportBackgroundError(QStringLiteral("boot/x"), QStringLiteral("y"));
    EXPECT_TRUE(ran);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, QStringLiteral("push"));
    EXPECT_EQ(records[0].source, QStringLiteral("count/stockChanges"));
    EXPECT_EQ(records[1].kind, QStringLiteral("background"));
}

} // namespace
} // namespace varnek
