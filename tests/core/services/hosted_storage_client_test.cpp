#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <string>

#include "core/services/hosted_storage_client.h"
#include "support/loopback_http_server.h"
#include "support/task_result.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;
using testing::CannedReply;
using testing::ReceivedRequest;

// What a failed storage call says, or empty when it went through.
std::string failureOf(QCoro::Task<> task)
{
    return testing::errorOf(std::move(task)).toStdString();
}

struct StorageFailureCase
{
    const char* name;
    std::function<CannedReply()> reply;
    const char* saysAtLeast;
};

void PrintTo(const StorageFailureCase& c, std::ostream* os) { *os << c.name; }

class HostedStorageFailureTest : public ::testing::TestWithParam<StorageFailureCase>
{
protected:
    testing::LoopbackHttpServer server;
    // Short bounds so that a hang fails in a moment; a trickle keeps the transfer timeout
    // content, so only the deadline can end it.
    HostedStorageClient client{server.url(), "anon-key",
                               HostedStorageClient::Limits{300ms, 800ms, 4096}};
};

// Every call ends in a clear error, and the error never carries what the server answered:
// a refusal may echo the request (the key, the picture's name) back.
TEST_P(HostedStorageFailureTest, EndsInAShortErrorWithoutTheAnswer)
{
    const StorageFailureCase& c = GetParam();
    server.onAny([&](const ReceivedRequest&) { return c.reply(); });
    const std::string upload = failureOf(
        client.upload(QStringLiteral("product-images"), QStringLiteral("a.jpg"), "bytes",
                      HostedStorageClient::UploadOptions{"image/jpeg", "3600", false, {}}));
    const std::string bucket = failureOf(
        client.createBucket(QStringLiteral("product-images"), QStringLiteral("p"), true));
    for (const std::string& said : {upload, bucket}) {
        EXPECT_NE(said.find(c.saysAtLeast), std::string::npos) << said;
        EXPECT_EQ(said.find("SECRET"), std::string::npos) << said;
        EXPECT_LT(said.size(), 300u) << said;
    }
}

CannedReply refusal(int status)
{
    return CannedReply::json(status, R"({"error":"SECRET anon-key echoed back"})");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostedStorageFailureTest,
    ::testing::Values(
        StorageFailureCase{"refused", [] { return refusal(403); }, "HTTP 403 forbidden"},
        StorageFailureCase{"serverError", [] { return refusal(503); }, "HTTP 503 server error"},
        StorageFailureCase{"neverAnswers",
                           [] {
                               CannedReply reply;
                               reply.neverAnswer = true;
                               return reply;
                           },
                           "timeout"},
        StorageFailureCase{"trickles",
                           [] {
                               CannedReply reply = CannedReply::json(200, QByteArray(200, ' '));
                               reply.pieceBytes = 1;
                               reply.pieceIntervalMs = 50;
                               return reply;
                           },
                           "timeout"},
        StorageFailureCase{"endlessAnswer",
                           [] {
                               CannedReply reply = CannedReply::json(
                                   200, "\"SECRET" + QByteArray(8000, 'x'));
                               reply.framing = CannedReply::Framing::UntilClose;
                               return reply;
                           },
                           "too-large"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace varnek
