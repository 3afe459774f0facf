// The device identity every ledger row carries: one look-up shared by whoever asks while
// it runs, kept once found, and tried again after a failure.
#include <gtest/gtest.h>

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "features/warehouses/domain/writer_identity.h"
#include "support/task_result.h"

namespace varnek {
namespace {

// Counts its calls; answers what the test set, after a short wait so that callers overlap.
struct CountingLookup
{
    int calls = 0;
    std::vector<std::function<QString()>> answers; // one per call, the last repeats

    WriterIdentity::Resolver resolver()
    {
        return [this]() -> QCoro::Task<QString> {
            const std::function<QString()> answer =
                answers[std::min<std::size_t>(std::size_t(calls), answers.size() - 1)];
            ++calls;
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(5);
            co_await timer;
            co_return answer();
        };
    }
};

class WriterIdentityTest : public ::testing::Test
{
protected:
    void SetUp() override { WriterIdentity::resetForTesting(); }
    void TearDown() override { WriterIdentity::resetForTesting(); }

    QString requireNow()
    {
        QString id;
        testing::rethrowFailure([](QString* out) -> QCoro::Task<> {
            auto requiring = WriterIdentity::require();
            *out = co_await std::move(requiring);
        }(&id));
        return id;
    }

    CountingLookup lookup;
};

TEST_F(WriterIdentityTest, TenConcurrentCallersShareOneLookup)
{
    lookup.answers = {[] { return QStringLiteral("VNK-DEV-AAAA-1111-2222-3333"); }};
    WriterIdentity::setResolverForTesting(lookup.resolver());

    std::vector<QString> ids(10);
    std::vector<QCoro::Task<>> callers;
    for (QString& id : ids)
        callers.push_back([](QString* out) -> QCoro::Task<> {
            auto requiring = WriterIdentity::require();
            *out = co_await std::move(requiring);
        }(&id));
    for (QCoro::Task<>& caller : callers)
        testing::rethrowFailure(std::move(caller));

    EXPECT_EQ(lookup.calls, 1);
    for (const QString& id : ids)
        EXPECT_EQ(id, QStringLiteral("VNK-DEV-AAAA-1111-2222-3333"));
    EXPECT_EQ(WriterIdentity::state(), IdentityState::ready);

    // Found once, kept: neither a later call nor the boot asks again.
    EXPECT_EQ(requireNow(), QStringLiteral("VNK-DEV-AAAA-1111-2222-3333"));
    EXPECT_EQ(QCoro::waitFor(WriterIdentity::bootstrap()), IdentityState::ready);
    EXPECT_EQ(lookup.calls, 1);
}

TEST_F(WriterIdentityTest, AFailedLookupIsRetriedByTheNextWrite)
{
    struct Case
    {
        const char* name;
        std::function<QString()> failure;
    };
    const Case cases[] = {
        {"empty identity", [] { return QString(); }},
        {"blank identity", [] { return QStringLiteral("  "); }},
        {"key store unreadable",
         []() -> QString { throw std::runtime_error("secret service is locked"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriterIdentity::resetForTesting();
        lookup = CountingLookup{};
        lookup.answers = {c.failure, [] { return QStringLiteral("VNK-DEV-BBBB-1111-2222-3333"); }};
        WriterIdentity::setResolverForTesting(lookup.resolver());

        EXPECT_EQ(QCoro::waitFor(WriterIdentity::bootstrap()), IdentityState::unavailable);
        EXPECT_EQ(lookup.calls, 1);

        EXPECT_EQ(requireNow(), QStringLiteral("VNK-DEV-BBBB-1111-2222-3333"));
        EXPECT_EQ(lookup.calls, 2);
        EXPECT_EQ(WriterIdentity::state(), IdentityState::ready);
    }
}

TEST_F(WriterIdentityTest, WithoutAnIdentityEveryWriterGetsTheSameRefusal)
{
    lookup.answers = {[]() -> QString { throw std::runtime_error("no machine id"); }};
    WriterIdentity::setResolverForTesting(lookup.resolver());

    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            testing::rethrowFailure(WriterIdentity::require());
            FAIL() << "no identity was to be had";
        } catch (const IdentityUnavailableException& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), IdentityUnavailableException().what());
        }
    }
    // Nothing is cached after a failure: each call looked up again.
    EXPECT_EQ(lookup.calls, 2);
    EXPECT_EQ(WriterIdentity::state(), IdentityState::unavailable);
}

} // namespace
} // namespace varnek
