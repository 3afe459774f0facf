// The vendor's public settings against a real loopback server: the request as sent, the two
// reply shapes, the six-hour cache on the test clock, and every kind of failure turning into
// the last settings or none.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/services/public_settings_service.h"
#include "platform/clock.h"
#include "support/loopback_http_server.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;
using testing::CannedReply;
using testing::LoopbackHttpServer;

const QByteArray kPath = "/api/v1/settings/public";

class PublicSettingsServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { configure(5s); }
    void TearDown() override { PublicSettingsService::resetForTesting(); }

    void configure(std::chrono::milliseconds timeout)
    {
        VendorApiOptions options;
        options.baseUrl = QUrl(server.origin());
        options.appVersion = QStringLiteral("3.4.0");
        options.timeout = timeout;
        PublicSettingsService::configure(options);
    }
    // Every request gets the reply that `reply` holds at that moment.
    void answerWith(CannedReply canned)
    {
        reply = std::move(canned);
        server.on("GET", kPath, [this](const testing::ReceivedRequest&) { return reply; });
    }
    static QJsonObject settings() { return QCoro::waitFor(PublicSettingsService::getSettings()); }
    static QString number() { return QCoro::waitFor(PublicSettingsService::getWhatsAppNumber()); }
    qsizetype requests() const { return server.requests().size(); }

    FixedClock clock{QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::LocalTime)};
    ScopedClock scopedClock{clock};
    LoopbackHttpServer server;
    CannedReply reply;
};

TEST_F(PublicSettingsServiceTest, SendsTheVendorHeaders)
{
    answerWith(CannedReply::json(200, R"({"whatsapp_number":"212600000001"})"));
    EXPECT_EQ(number(), QStringLiteral("212600000001"));
    ASSERT_EQ(requests(), 1);
    const testing::ReceivedRequest sent = server.requests().first();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, kPath);
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("X-App-Version"), "3.4.0");
    EXPECT_EQ(sent.header("X-Bundle-Id"), "com.varnek.app");
}

TEST_F(PublicSettingsServiceTest, ReplyShapes)
{
    const struct
    {
        const char* label;
        QByteArray body;
        const char* number;
        QJsonObject settings;
    } cases[] = {
        {"inside data", R"({"success":true,"data":{"whatsapp_number":"212611"}})", "212611",
         QJsonObject{{"whatsapp_number", "212611"}}},
        {"at the top", R"({"whatsapp_number":"212622","x":"y"})", "212622",
         QJsonObject{{"whatsapp_number", "212622"}, {"x", "y"}}},
        {"data not an object", R"({"data":["a"],"whatsapp_number":"212633"})", "212633",
         QJsonObject{{"data", QJsonArray{"a"}}, {"whatsapp_number", "212633"}}},
        {"empty number", R"({"data":{"whatsapp_number":""}})", "",
         QJsonObject{{"whatsapp_number", ""}}},
        {"number not a text", R"({"whatsapp_number":true})", "",
         QJsonObject{{"whatsapp_number", true}}},
        {"no number", R"({"data":{}})", "", QJsonObject{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        configure(5s);
        answerWith(CannedReply::json(200, c.body));
        EXPECT_EQ(settings(), c.settings);
        EXPECT_EQ(number(), c.number[0] ? QString::fromUtf8(c.number)
                                        : PublicSettingsService::kBuiltInSupportNumber);
    }
}

TEST_F(PublicSettingsServiceTest, KeptForSixHours)
{
    answerWith(CannedReply::json(200, R"({"whatsapp_number":"212600000001"})"));
    EXPECT_EQ(number(), QStringLiteral("212600000001"));
    clock.advanceMs((6h - 1s) / 1ms);
    EXPECT_EQ(number(), QStringLiteral("212600000001"));
    EXPECT_EQ(requests(), 1);

    answerWith(CannedReply::json(200, R"({"whatsapp_number":"212600000002"})"));
    clock.advanceMs(1'000);
    EXPECT_EQ(number(), QStringLiteral("212600000002"));
    EXPECT_EQ(requests(), 2);
    // The new fetch starts a new six hours.
    clock.advanceMs((5h) / 1ms);
    EXPECT_EQ(number(), QStringLiteral("212600000002"));
    EXPECT_EQ(requests(), 2);
}

TEST_F(PublicSettingsServiceTest, FailuresGiveStaleOrEmptySettings)
{
    const struct
    {
        const char* label;
        CannedReply reply;
    } failures[] = {
        {"server error", CannedReply::json(500, R"({"whatsapp_number":"999"})")},
        {"not found", CannedReply::json(404, R"({"error":"gone"})")},
        {"bad JSON", CannedReply::json(200, R"({"whatsapp_number":)")},
        {"JSON array", CannedReply::json(200, R"(["212600000001"])")},
        {"no answer",
         [] {
             CannedReply r = CannedReply::json(200, "{}");
             r.neverAnswer = true;
             return r;
         }()},
        {"cut short",
         [] {
             CannedReply r = CannedReply::json(200, R"({"whatsapp_number":"212600000003"})");
             r.closeAfter = 5;
             return r;
         }()},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.label);
        // Nothing fetched yet: empty settings and the built-in number.
        configure(300ms);
        answerWith(failure.reply);
        EXPECT_EQ(settings(), QJsonObject());
        EXPECT_EQ(number(), PublicSettingsService::kBuiltInSupportNumber);

        // Fetched seven hours earlier: the old settings, and every call asks again.
        configure(300ms);
        answerWith(CannedReply::json(200, R"({"whatsapp_number":"212600000001"})"));
        EXPECT_EQ(number(), QStringLiteral("212600000001"));
        clock.advanceMs((7h) / 1ms);
        answerWith(failure.reply);
        const qsizetype before = requests();
        EXPECT_EQ(number(), QStringLiteral("212600000001"));
        EXPECT_EQ(number(), QStringLiteral("212600000001"));
        EXPECT_TRUE(server.waitForRequests(before + 2));
        EXPECT_EQ(requests(), before + 2);

        // Back up: the fresh settings replace the stale ones.
        answerWith(CannedReply::json(200, R"({"whatsapp_number":"212600000009"})"));
        EXPECT_EQ(number(), QStringLiteral("212600000009"));
    }
}

TEST_F(PublicSettingsServiceTest, UnreachableServer)
{
    VendorApiOptions options;
    options.baseUrl = QUrl(
        QStringLiteral("http://127.0.0.1:%1").arg(testing::closedLoopbackPort()));
    PublicSettingsService::configure(options);
    EXPECT_EQ(settings(), QJsonObject());
    EXPECT_EQ(number(), PublicSettingsService::kBuiltInSupportNumber);
}

TEST_F(PublicSettingsServiceTest, WithoutAnAddressNothingIsAsked)
{
    const int before = requests();
    PublicSettingsService::configure(VendorApiOptions{});
    EXPECT_EQ(settings(), QJsonObject());
    EXPECT_EQ(number(), PublicSettingsService::kBuiltInSupportNumber);
    EXPECT_EQ(requests(), before);
}

TEST(PublicSettingsServiceVersionTest, TheBuildNumberIsNotSent)
{
    const QString version = PublicSettingsService::runningAppVersion();
    EXPECT_FALSE(version.isEmpty());
    EXPECT_FALSE(version.contains(QLatin1Char('+')));
}

} // namespace
} // namespace varnek
