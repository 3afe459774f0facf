#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include "platform/http_client.h"
#include "support/form_data.h"
#include "support/loopback_http_server.h"
#include "support/qt_printers.h"

namespace varnek {
namespace {

using namespace std::chrono_literals;
using testing::CannedReply;
using testing::LoopbackHttpServer;
using testing::ReceivedRequest;
using Kind = HttpError::Kind;

HttpResult run(QCoro::Task<HttpResult> task) { return QCoro::waitFor(std::move(task)); }

std::string describe(const HttpResult& result)
{
    if (result.hasResponse())
        return "response " + std::to_string(result.response().statusCode) + ": "
               + result.response().body.left(200).toStdString();
    return "error " + HttpError::kindName(result.error().kind).toStdString() + ": "
           + result.error().message.toStdString();
}

QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

CannedReply echoReply(const ReceivedRequest&) { return CannedReply::text(200, "ok"); }

class HttpClientTest : public ::testing::Test
{
protected:
    virtual HttpClientOptions options() const
    {
        HttpClientOptions options;
        options.baseUrl = server.url(QStringLiteral("/api/v1"));
        // Long enough never to fire by accident, short enough that a hang fails the test.
        options.transferTimeout = 5s;
        return options;
    }

    HttpClient& client()
    {
        if (!m_client)
            m_client = std::make_unique<HttpClient>(options());
        return *m_client;
    }

    ReceivedRequest onlyRequest() const
    {
        const QList<ReceivedRequest> requests = server.requests();
        EXPECT_EQ(requests.size(), 1);
        return requests.value(0);
    }

    LoopbackHttpServer server;
    std::unique_ptr<HttpClient> m_client;
};

// ---- what the server receives ----

struct EncodingCase
{
    const char* name;
    QString text;
    QByteArray inQuery; // RFC 3986: only unreserved characters stay as they are
    QByteArray inForm;  // the browsers' form serialiser: a space is "+"
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

const EncodingCase kEncodingCases[] = {
    {"plus", QStringLiteral("a+b"), "a%2Bb", "a%2Bb"},
    {"space", QStringLiteral("a b"), "a%20b", "a+b"},
    {"ampersandAndEquals", QStringLiteral("x&y=z"), "x%26y%3Dz", "x%26y%3Dz"},
    {"percent", QStringLiteral("100%"), "100%25", "100%25"},
    {"reserved", QStringLiteral("a/b?c#d;e,f"), "a%2Fb%3Fc%23d%3Be%2Cf", "a%2Fb%3Fc%23d%3Be%2Cf"},
    {"unreserved", QStringLiteral("AZaz09-._~"), "AZaz09-._~", "AZaz09-._%7E"},
    {"arabic", QStringLiteral("حليب طازج"), "%D8%AD%D9%84%D9%8A%D8%A8%20%D8%B7%D8%A7%D8%B2%D8%AC",
     "%D8%AD%D9%84%D9%8A%D8%A8+%D8%B7%D8%A7%D8%B2%D8%AC"},
    {"outsideTheBasicPlane", QStringLiteral("😀"), "%F0%9F%98%80", "%F0%9F%98%80"},
    {"empty", QString(), "", ""},
};

class EncodingTest : public HttpClientTest, public ::testing::WithParamInterface<EncodingCase>
{};

TEST_P(EncodingTest, QueryValueArrivesPercentEncoded)
{
    const EncodingCase& c = GetParam();
    server.onAny(echoReply);
    const HttpResult result = run(client().send(
        HttpRequest::get(QStringLiteral("/search")).addQuery(QStringLiteral("q"), c.text)));
    ASSERT_TRUE(result.isSuccess()) << describe(result);
    const ReceivedRequest request = onlyRequest();
    EXPECT_EQ(request.rawQuery(), "q=" + c.inQuery);
    ASSERT_EQ(request.queryItems().size(), 1);
    EXPECT_EQ(request.queryItems()[0].second, c.text);
}

TEST_P(EncodingTest, FormValueArrivesFormEncoded)
{
    const EncodingCase& c = GetParam();
    server.onAny(echoReply);
    const HttpResult result = run(
        client().postForm(QStringLiteral("/login"), {{QStringLiteral("q"), c.text}}));
    ASSERT_TRUE(result.isSuccess()) << describe(result);
    const ReceivedRequest request = onlyRequest();
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.body, "q=" + c.inForm);
    const auto fields = testing::decodeFormBody(request.body);
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].second, c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodingTest, ::testing::ValuesIn(kEncodingCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(HttpClientTest, FormAndQueryKeepPairOrderAndRepeatedKeys)
{
    server.onAny(echoReply);
    const HttpFormFields pairs = {{QStringLiteral("b"), QStringLiteral("1")},
                                  {QStringLiteral("a b"), QStringLiteral("2")},
                                  {QStringLiteral("b"), QStringLiteral("3")}};
    HttpRequest request = HttpRequest::post(QStringLiteral("/items?page=2"), HttpBody::form(pairs));
    request.query = pairs;
    ASSERT_TRUE(run(client().send(request)).isSuccess());
    const ReceivedRequest received = onlyRequest();
    EXPECT_EQ(received.rawQuery(), "page=2&b=1&a%20b=2&b=3");
    EXPECT_EQ(received.body, "b=1&a+b=2&b=3");
}

struct BodyCase
{
    const char* name;
    HttpBody body;
    QByteArray contentType;
    QByteArray bytes;
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class BodyTest : public HttpClientTest, public ::testing::WithParamInterface<BodyCase>
{};

TEST_P(BodyTest, ArrivesByteForByteWithItsType)
{
    const BodyCase& c = GetParam();
    server.onAny(echoReply);
    ASSERT_TRUE(
        run(client().send(HttpRequest::post(QStringLiteral("/orders"), c.body))).isSuccess());
    const ReceivedRequest request = onlyRequest();
    EXPECT_EQ(request.header("Content-Type"), c.contentType);
    EXPECT_EQ(request.body, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyTest,
    ::testing::Values(
        // Arabic goes out as UTF-8, not as \u escapes.
        BodyCase{"jsonObject",
                 HttpBody::json(QJsonObject{{QStringLiteral("name"), QStringLiteral("حليب")},
                                            {QStringLiteral("price"), 12.5}}),
                 "application/json", QStringLiteral(R"({"name":"حليب","price":12.5})").toUtf8()},
        BodyCase{"jsonArray", HttpBody::json(QJsonArray{1, QStringLiteral("x")}),
                 "application/json", R"([1,"x"])"},
        // Key order and "10.0" exactly as the caller wrote them.
        BodyCase{"jsonText",
                 HttpBody::jsonText(QStringLiteral(R"({"z":1,"a":10.0,"n":"ن"})").toUtf8()),
                 "application/json", QStringLiteral(R"({"z":1,"a":10.0,"n":"ن"})").toUtf8()},
        BodyCase{"rawBinary",
                 HttpBody::raw(QByteArray("\x00\x01\r\n\xff", 5), "application/octet-stream"),
                 "application/octet-stream", QByteArray("\x00\x01\r\n\xff", 5)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HttpClientTest, MultipartPartsArriveWhole)
{
    server.onAny(echoReply);
    // Bytes that look like a delimiter, NULs and bare line breaks inside a file.
    const QByteArray image = QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10)
                             + "\r\n--not-a-boundary\r\n" + patterned(3000);
    const QList<HttpMultipartPart> parts = {
        HttpMultipartPart::field(QStringLiteral("note"), QStringLiteral("a+b & c = د")),
        HttpMultipartPart::field(QStringLiteral("empty"), QString()),
        HttpMultipartPart::file(QStringLiteral("receipt"), QStringLiteral("reçu \"final\" ٢.png"),
                                "image/png", image),
        HttpMultipartPart::file(QStringLiteral("log"), QStringLiteral("log.txt"), {},
                                "line1\r\nline2\r\n"),
    };
    ASSERT_TRUE(run(client().postMultipart(QStringLiteral("/upload"), parts)).isSuccess());

    const ReceivedRequest request = onlyRequest();
    const auto received = testing::parseFormData(request.header("Content-Type"), request.body);
    ASSERT_TRUE(received.has_value()) << request.header("Content-Type").toStdString();
    ASSERT_EQ(received->size(), 4);
    EXPECT_EQ((*received)[0].name, "note");
    EXPECT_FALSE((*received)[0].fileName.has_value());
    EXPECT_EQ((*received)[0].content, QStringLiteral("a+b & c = د").toUtf8());
    EXPECT_EQ((*received)[1].name, "empty");
    EXPECT_EQ((*received)[1].content, "");
    EXPECT_EQ((*received)[2].name, "receipt");
    // A quote inside the file name must not end the quoted string.
    EXPECT_EQ((*received)[2].fileName, QStringLiteral("reçu %22final%22 ٢.png").toUtf8());
    EXPECT_EQ((*received)[2].contentType, "image/png");
    EXPECT_EQ((*received)[2].content, image);
    EXPECT_EQ((*received)[3].contentType, "application/octet-stream");
    EXPECT_EQ((*received)[3].content, "line1\r\nline2\r\n");
}

struct MethodCase
{
    const char* name;
    HttpMethod method;
    HttpBody body;
    QByteArray verb;
    QByteArray contentLength; // empty: the header must be absent
};

void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

class MethodTest : public HttpClientTest, public ::testing::WithParamInterface<MethodCase>
{};

TEST_P(MethodTest, ArrivesWithItsVerbAndBody)
{
    const MethodCase& c = GetParam();
    server.onAny([](const ReceivedRequest&) { return CannedReply::text(200, "hello"); });
    HttpRequest request;
    request.method = c.method;
    request.target = QStringLiteral("/thing");
    request.body = c.body;
    const HttpResult result = run(client().send(request));
    ASSERT_TRUE(result.isSuccess()) << describe(result);
    EXPECT_EQ(result.response().body,
              c.method == HttpMethod::Head ? QByteArray() : QByteArray("hello"));
    const ReceivedRequest received = onlyRequest();
    EXPECT_EQ(received.method, c.verb);
    EXPECT_EQ(received.body, c.body.bytes());
    EXPECT_EQ(received.hasHeader("Content-Length"), !c.contentLength.isEmpty());
    EXPECT_EQ(received.header("Content-Length"), c.contentLength);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MethodTest,
    ::testing::Values(
        MethodCase{"get", HttpMethod::Get, {}, "GET", {}},
        // The answer announces five bytes that a HEAD answer never carries.
        MethodCase{"head", HttpMethod::Head, {}, "HEAD", {}},
        MethodCase{"postJson", HttpMethod::Post, HttpBody::jsonText("{}"), "POST", "2"},
        // Servers refuse a POST without a length (411).
        MethodCase{"postEmpty", HttpMethod::Post, {}, "POST", "0"},
        MethodCase{"put", HttpMethod::Put, HttpBody::raw("abc", "text/plain"), "PUT", "3"},
        MethodCase{"patch", HttpMethod::Patch, HttpBody::jsonText(R"({"a":1})"), "PATCH", "7"},
        MethodCase{"deleteWithBody", HttpMethod::Delete, HttpBody::jsonText("[1]"), "DELETE", "3"},
        MethodCase{"delete", HttpMethod::Delete, {}, "DELETE", "0"}),
    [](const auto& p) { return std::string(p.param.name); });

class DefaultHeadersTest : public HttpClientTest
{
protected:
    HttpClientOptions options() const override
    {
        HttpClientOptions options = HttpClientTest::options();
        options.defaultHeaders = {{"X-Shop", "17"}, {"Accept", "application/json"}};
        return options;
    }
};

TEST_F(DefaultHeadersTest, RequestFieldsReplaceDefaultsOfAnyCase)
{
    server.onAny(echoReply);
    HttpRequest request = HttpRequest::post(QStringLiteral("/export"), HttpBody::jsonText("{}"));
    request.setHeader("accept", "text/csv").setHeader("content-type", "application/vnd.varnek+json");
    ASSERT_TRUE(run(client().send(request)).isSuccess());
    const ReceivedRequest received = onlyRequest();
    EXPECT_EQ(received.header("X-Shop"), "17");
    EXPECT_EQ(received.header("Accept"), "text/csv");
    EXPECT_EQ(received.header("Content-Type"), "application/vnd.varnek+json");
    const auto named = [&received](QByteArrayView name) {
        return std::count_if(
            received.headers.cbegin(), received.headers.cend(),
            [name](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    };
    EXPECT_EQ(named("Accept"), 1);
    EXPECT_EQ(named("Content-Type"), 1);
}

// ---- addresses ----

struct JoinCase
{
    const char* name;
    QString basePath; // after the server's origin
    QString target;   // "{origin}" stands for the server's origin
    HttpQueryItems query;
    QByteArray onWire;
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class JoinTest : public ::testing::TestWithParam<JoinCase>
{};

TEST_P(JoinTest, TargetResolvesBelowTheBasePath)
{
    const JoinCase& c = GetParam();
    LoopbackHttpServer server;
    server.onAny(echoReply);
    HttpClientOptions options;
    options.baseUrl = server.url(c.basePath);
    HttpClient client(options);
    QString target = c.target;
    target.replace(QStringLiteral("{origin}"), server.origin());
    const HttpResult result = run(client.get(target, c.query));
    ASSERT_TRUE(result.isSuccess()) << describe(result);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target, c.onWire);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinTest,
    ::testing::Values(JoinCase{"prefixKept",
                               QStringLiteral("/api/v1"),
                               QStringLiteral("/app/check-update"),
                               {},
                               "/api/v1/app/check-update"},
                      JoinCase{"baseTrailingSlash",
                               QStringLiteral("/api/v1/"),
                               QStringLiteral("/app/check-update"),
                               {},
                               "/api/v1/app/check-update"},
                      JoinCase{"targetWithoutSlash",
                               QStringLiteral("/api/v1"),
                               QStringLiteral("app/check-update"),
                               {},
                               "/api/v1/app/check-update"},
                      JoinCase{
                          "originOnlyBase", QString(), QStringLiteral("/health"), {}, "/health"},
                      JoinCase{"emptyTarget", QStringLiteral("/api/v1"), QString(), {}, "/api/v1"},
                      JoinCase{"targetQueryThenItems",
                               QStringLiteral("/api/v1"),
                               QStringLiteral("/items?page=2"),
                               {{QStringLiteral("q"), QStringLiteral("a+b c")}},
                               "/api/v1/items?page=2&q=a%2Bb%20c"},
                      JoinCase{"baseQueryDropped",
                               QStringLiteral("/api/v1?lang=fr"),
                               QStringLiteral("/items"),
                               {},
                               "/api/v1/items"},
                      JoinCase{"arabicSegment",
                               QStringLiteral("/api/v1"),
                               QStringLiteral("/products/حليب"),
                               {},
                               "/api/v1/products/%D8%AD%D9%84%D9%8A%D8%A8"},
                      JoinCase{"absoluteTargetIgnoresBase",
                               QStringLiteral("/api/v1"),
                               QStringLiteral("{origin}/other?x=1"),
                               {{QStringLiteral("y"), QStringLiteral("2")}},
                               "/other?x=1&y=2"}),
    [](const auto& p) { return std::string(p.param.name); });

struct BadUrlCase
{
    const char* name;
    QString base;
    QString target;
};

void PrintTo(const BadUrlCase& c, std::ostream* os) { *os << c.name; }

class BadUrlTest : public ::testing::TestWithParam<BadUrlCase>
{};

TEST_P(BadUrlTest, FailsWithoutSendingAnything)
{
    const BadUrlCase& c = GetParam();
    HttpClientOptions options;
    options.baseUrl = QUrl(c.base);
    HttpClient client(options);
    const HttpResult result = run(client.get(c.target));
    EXPECT_TRUE(result.isError(Kind::BadUrl)) << describe(result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadUrlTest,
    ::testing::Values(BadUrlCase{"noBase", QString(), QStringLiteral("/x")},
                      BadUrlCase{"baseNotHttp", QStringLiteral("file:///tmp"),
                                 QStringLiteral("/x")},
                      BadUrlCase{"ftpTarget", QStringLiteral("http://127.0.0.1:9"),
                                 QStringLiteral("ftp://127.0.0.1/x")},
                      BadUrlCase{"noHost", QString(), QStringLiteral("http:///x")}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- answers ----

struct StatusCase
{
    const char* name;
    int status;
    QList<std::pair<QByteArray, QByteArray>> extraHeaders;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusTest : public HttpClientTest, public ::testing::WithParamInterface<StatusCase>
{};

TEST_P(StatusTest, EveryStatusIsAnAnswerWithItsBody)
{
    const StatusCase& c = GetParam();
    const QByteArray body = c.status == 204
                                ? QByteArray()
                                : R"({"error":"code-)" + QByteArray::number(c.status) + R"("})";
    server.onAny([&](const ReceivedRequest&) {
        CannedReply reply = CannedReply::json(c.status, body);
        reply.headers.append(std::pair<QByteArray, QByteArray>("X-Request-Id", "r-42"));
        reply.headers += c.extraHeaders;
        return reply;
    });
    const HttpResult result = run(client().get(QStringLiteral("/orders/9")));
    ASSERT_TRUE(result.hasResponse()) << describe(result);
    const HttpResponse& response = result.response();
    const bool twoHundreds = c.status >= 200 && c.status < 300;
    EXPECT_EQ(response.statusCode, c.status);
    EXPECT_EQ(response.isSuccess(), twoHundreds);
    EXPECT_EQ(response.body, body);
    EXPECT_EQ(response.header("x-request-id"), "r-42");
    if (!body.isEmpty()) {
        ASSERT_TRUE(response.jsonObject().has_value());
        EXPECT_EQ(response.jsonObject()->value(QStringLiteral("error")).toString(),
                  QStringLiteral("code-%1").arg(c.status));
    }

    const HttpResult strict = result.expectSuccess();
    if (twoHundreds) {
        EXPECT_TRUE(strict.isSuccess());
    } else {
        ASSERT_TRUE(strict.isError(Kind::HttpStatus)) << describe(strict);
        ASSERT_TRUE(strict.error().response.has_value());
        EXPECT_EQ(strict.error().response->statusCode, c.status);
        EXPECT_EQ(strict.error().response->body, body);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusTest,
    ::testing::Values(
        StatusCase{"ok", 200, {}}, StatusCase{"created", 201, {}}, StatusCase{"noContent", 204, {}},
        // A 302 without a Location cannot be followed.
        StatusCase{"foundWithoutLocation", 302, {}}, StatusCase{"badRequest", 400, {}},
        StatusCase{"unauthorizedBearer", 401, {{"WWW-Authenticate", "Bearer"}}},
        StatusCase{"unauthorizedBasic", 401, {{"WWW-Authenticate", R"(Basic realm="shop")"}}},
        StatusCase{"forbidden", 403, {}}, StatusCase{"notFound", 404, {}},
        StatusCase{"conflict", 409, {}}, StatusCase{"unprocessable", 422, {}},
        StatusCase{"teapot", 418, {}}, StatusCase{"serverError", 500, {}},
        StatusCase{"unavailable", 503, {{"Retry-After", "30"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HttpClientTest, JsonHelpersAnswerOnlyForTheirShape)
{
    server.on("GET", "/api/v1/object",
              [](const ReceivedRequest&) { return CannedReply::json(200, R"({"a":1})"); });
    server.on("GET", "/api/v1/array",
              [](const ReceivedRequest&) { return CannedReply::json(200, "[1,2]"); });
    server.on("GET", "/api/v1/html",
              [](const ReceivedRequest&) { return CannedReply::text(200, "<html>"); });
    const HttpResponse object = run(client().get(QStringLiteral("/object"))).response();
    const HttpResponse array = run(client().get(QStringLiteral("/array"))).response();
    const HttpResponse html = run(client().get(QStringLiteral("/html"))).response();
    EXPECT_TRUE(object.jsonObject().has_value());
    EXPECT_FALSE(object.jsonArray().has_value());
    EXPECT_EQ(array.jsonArray(), (QJsonArray{1, 2}));
    EXPECT_FALSE(array.jsonObject().has_value());
    EXPECT_FALSE(html.json().has_value());
    EXPECT_FALSE(html.jsonObject().has_value());
}

TEST_F(HttpClientTest, ConcurrentRequestsEachGetTheirOwnAnswer)
{
    // Later requests are answered sooner, so answers come back out of order.
    constexpr int count = 12;
    server.onAny([](const ReceivedRequest& request) {
        const int n = request.queryItems().value(0).second.toInt();
        CannedReply reply = CannedReply::text(200, "answer-" + QByteArray::number(n));
        reply.delayMs = (count - n) * 5;
        return reply;
    });
    std::vector<QCoro::Task<HttpResult>> tasks;
    for (int n = 0; n < count; ++n)
        tasks.push_back(
            client().get(QStringLiteral("/n"), {{QStringLiteral("n"), QString::number(n)}}));
    for (int n = 0; n < count; ++n) {
        const HttpResult result = run(std::move(tasks[size_t(n)]));
        ASSERT_TRUE(result.isSuccess()) << describe(result);
        EXPECT_EQ(result.response().body, "answer-" + QByteArray::number(n));
    }
}

struct FramingCase
{
    const char* name;
    CannedReply::Framing framing;
    qint64 pieceBytes;
    int pieceIntervalMs;
};

void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

class FramingTest : public HttpClientTest, public ::testing::WithParamInterface<FramingCase>
{};

TEST_P(FramingTest, BodyArrivesWhole)
{
    const FramingCase& c = GetParam();
    const QByteArray body = patterned(100'000);
    server.onAny([&](const ReceivedRequest&) {
        CannedReply reply = CannedReply::text(200, body, "application/octet-stream");
        reply.framing = c.framing;
        reply.pieceBytes = c.pieceBytes;
        reply.pieceIntervalMs = c.pieceIntervalMs;
        return reply;
    });
    const HttpResult result = run(client().get(QStringLiteral("/blob")));
    ASSERT_TRUE(result.isSuccess()) << describe(result);
    EXPECT_EQ(result.response().body.size(), body.size());
    EXPECT_TRUE(result.response().body == body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FramingTest,
    ::testing::Values(FramingCase{"lengthAtOnce", CannedReply::Framing::ContentLength, 0, 0},
                      FramingCase{"lengthInSlowPieces", CannedReply::Framing::ContentLength, 20'000,
                                  10},
                      FramingCase{"chunkedTiny", CannedReply::Framing::Chunked, 7, 0},
                      FramingCase{"chunkedSlow", CannedReply::Framing::Chunked, 16'384, 10},
                      FramingCase{"untilClose", CannedReply::Framing::UntilClose, 4096, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- failures ----

struct BrokenCase
{
    const char* name;
    std::function<void(CannedReply&)> breakIt;
    std::chrono::milliseconds transferTimeout;
    std::chrono::milliseconds deadline;
    Kind kind;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenServerTest : public HttpClientTest, public ::testing::WithParamInterface<BrokenCase>
{};

TEST_P(BrokenServerTest, EndsInTheRightErrorAndDropsTheConnection)
{
    const BrokenCase& c = GetParam();
    server.onAny([&](const ReceivedRequest&) {
        CannedReply reply = CannedReply::text(200, patterned(100), "application/octet-stream");
        c.breakIt(reply);
        return reply;
    });
    HttpRequest request = HttpRequest::get(QStringLiteral("/slow"));
    request.transferTimeout = c.transferTimeout;
    request.deadline = c.deadline;
    const HttpResult result = run(client().send(request));
    EXPECT_TRUE(result.isError(c.kind)) << describe(result);
    // Nothing half-read may linger on the server's side.
    EXPECT_TRUE(server.waitForConnectionsClosed());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenServerTest,
    ::testing::Values(BrokenCase{"neverAnswers", [](CannedReply& r) { r.neverAnswer = true; },
                                 200ms, 0ms, Kind::Timeout},
                      BrokenCase{"stallsAfterHead", [](CannedReply& r) { r.stallAfter = 0; }, 200ms,
                                 0ms, Kind::Timeout},
                      BrokenCase{"stallsMidBody", [](CannedReply& r) { r.stallAfter = 10; }, 200ms,
                                 0ms, Kind::Timeout},
                      BrokenCase{"stallsMidChunks",
                                 [](CannedReply& r) {
                                     r.framing = CannedReply::Framing::Chunked;
                                     r.pieceBytes = 10;
                                     r.stallAfter = 30;
                                 },
                                 200ms, 0ms, Kind::Timeout},
                      // Every byte keeps the transfer timeout happy; only the deadline can end it.
                      BrokenCase{"tricklesPastTheDeadline",
                                 [](CannedReply& r) {
                                     r.pieceBytes = 1;
                                     r.pieceIntervalMs = 40;
                                 },
                                 2000ms, 300ms, Kind::Timeout},
                      BrokenCase{"closesMidBody", [](CannedReply& r) { r.closeAfter = 10; }, 5000ms,
                                 0ms, Kind::Connection},
                      BrokenCase{"closesRightAfterHead", [](CannedReply& r) { r.closeAfter = 0; },
                                 5000ms, 0ms, Kind::Connection}),
    [](const auto& p) { return std::string(p.param.name); });

// A server that takes a request and drops the connection without answering may have acted
// on it: a request that is not safe to repeat goes out once and ends in a connection error;
// one that is safe to repeat may be tried again by the transport.
struct DroppedCase
{
    const char* name;
    HttpMethod method;
    bool sentOnce;
};

void PrintTo(const DroppedCase& c, std::ostream* os) { *os << c.name; }

class DroppedConnectionTest : public HttpClientTest,
                              public ::testing::WithParamInterface<DroppedCase>
{};

TEST_P(DroppedConnectionTest, ARequestNotSafeToRepeatIsSentOnce)
{
    const DroppedCase& c = GetParam();
    server.onAny([](const ReceivedRequest&) {
        CannedReply reply;
        reply.closeWithoutAnswer = true;
        return reply;
    });
    HttpRequest request = HttpRequest::post(QStringLiteral("/orders"),
                                            HttpBody::jsonText(QByteArrayLiteral("{\"n\":1}")));
    request.method = c.method;
    const HttpResult result = run(client().send(request));
    EXPECT_TRUE(result.isError(Kind::Connection)) << describe(result);
    server.waitForConnectionsClosed();
    if (c.sentOnce)
        EXPECT_EQ(server.requests().size(), 1);
    else
        EXPECT_GE(server.requests().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DroppedConnectionTest,
                         ::testing::Values(DroppedCase{"post", HttpMethod::Post, true},
                                           DroppedCase{"patch", HttpMethod::Patch, true},
                                           DroppedCase{"put", HttpMethod::Put, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(HttpClientConnectionTest, RefusedConnectionIsAConnectionError)
{
    HttpClientOptions options;
    options.baseUrl = QUrl(
        QStringLiteral("http://127.0.0.1:%1/api/v1").arg(testing::closedLoopbackPort()));
    HttpClient client(options);
    const HttpResult result = run(client.get(QStringLiteral("/health")));
    EXPECT_TRUE(result.isError(Kind::Connection)) << describe(result);
}

struct CapCase
{
    const char* name;
    qsizetype size;
    CannedReply::Framing framing;
    bool fits;
};

void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }

class SizeCapTest : public HttpClientTest, public ::testing::WithParamInterface<CapCase>
{
protected:
    HttpClientOptions options() const override
    {
        HttpClientOptions options = HttpClientTest::options();
        options.maxResponseBytes = 1000;
        return options;
    }
};

TEST_P(SizeCapTest, AnswerOverTheCapIsRefused)
{
    const CapCase& c = GetParam();
    server.onAny([&](const ReceivedRequest&) {
        CannedReply reply = CannedReply::text(200, patterned(c.size));
        reply.framing = c.framing;
        reply.pieceBytes = 300;
        return reply;
    });
    const HttpResult result = run(client().get(QStringLiteral("/big")));
    if (c.fits) {
        ASSERT_TRUE(result.isSuccess()) << describe(result);
        EXPECT_EQ(result.response().body.size(), c.size);
    } else {
        EXPECT_TRUE(result.isError(Kind::TooLarge)) << describe(result);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SizeCapTest,
    ::testing::Values(CapCase{"exactlyTheCap", 1000, CannedReply::Framing::ContentLength, true},
                      CapCase{"declaredOver", 1001, CannedReply::Framing::ContentLength, false},
                      CapCase{"chunkedOver", 1001, CannedReply::Framing::Chunked, false},
                      CapCase{"untilCloseOver", 5000, CannedReply::Framing::UntilClose, false}),
    [](const auto& p) { return std::string(p.param.name); });

// A client made with nothing but its address still bounds every answer: an endless body
// stops at the default cap, and a server that keeps the transfer alive with a byte now and
// then still meets a deadline (four times the transfer timeout when none is given).
struct DefaultLimitCase
{
    const char* name;
    std::function<CannedReply()> reply;
    std::chrono::milliseconds transferTimeout;
    Kind kind;
};

void PrintTo(const DefaultLimitCase& c, std::ostream* os) { *os << c.name; }

class DefaultLimitTest : public ::testing::TestWithParam<DefaultLimitCase>
{
protected:
    LoopbackHttpServer server;
};

TEST_P(DefaultLimitTest, EndsInAClearError)
{
    const DefaultLimitCase& c = GetParam();
    server.onAny([&](const ReceivedRequest&) { return c.reply(); });
    HttpClientOptions options;
    options.baseUrl = server.url();
    options.transferTimeout = c.transferTimeout;
    HttpClient client(options);
    const HttpResult result = run(client.get(QStringLiteral("/endless")));
    EXPECT_TRUE(result.isError(c.kind)) << describe(result);
    EXPECT_TRUE(server.waitForConnectionsClosed());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultLimitTest,
    ::testing::Values(
        DefaultLimitCase{"bodyPastTheDefaultCap",
                         [] {
                             CannedReply reply = CannedReply::text(
                                 200,
                                 QByteArray(HttpClientOptions::kDefaultMaxResponseBytes + 1, 'x'));
                             reply.framing = CannedReply::Framing::UntilClose;
                             reply.pieceBytes = 1024 * 1024;
                             return reply;
                         },
                         5s, Kind::TooLarge},
        DefaultLimitCase{"tricklesWithoutEnd",
                         [] {
                             CannedReply reply = CannedReply::text(200, QByteArray(1000, 'x'));
                             reply.pieceBytes = 1;
                             reply.pieceIntervalMs = 40;
                             return reply;
                         },
                         200ms, Kind::Timeout}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- cancellation ----

class CancelTest : public HttpClientTest
{
protected:
    void SetUp() override
    {
        server.onAny([](const ReceivedRequest&) {
            CannedReply reply;
            reply.neverAnswer = true;
            return reply;
        });
    }

    HttpRequest slowRequest(HttpCancelToken token = {}) const
    {
        HttpRequest request = HttpRequest::get(QStringLiteral("/slow"));
        request.cancelToken = std::move(token);
        return request;
    }
};

TEST_F(CancelTest, TokenEndsARequestInFlight)
{
    HttpCancelToken token;
    QCoro::Task<HttpResult> task = client().send(slowRequest(token));
    ASSERT_TRUE(server.waitForRequests(1));
    token.cancel();
    const HttpResult result = run(std::move(task));
    EXPECT_TRUE(result.isError(Kind::Cancelled)) << describe(result);
    EXPECT_TRUE(server.waitForConnectionsClosed());
}

TEST_F(CancelTest, CancelledTokenSendsNothing)
{
    HttpCancelToken token;
    token.cancel();
    const HttpResult result = run(client().send(slowRequest(token)));
    EXPECT_TRUE(result.isError(Kind::Cancelled)) << describe(result);
    EXPECT_FALSE(server.waitForRequests(1, 200));
}

TEST_F(CancelTest, OneTokenStopsEveryRequestCarryingIt)
{
    HttpCancelToken token;
    QCoro::Task<HttpResult> first = client().send(slowRequest(token));
    QCoro::Task<HttpResult> second = client().send(slowRequest(token));
    ASSERT_TRUE(server.waitForRequests(2));
    token.cancel();
    EXPECT_TRUE(run(std::move(first)).isError(Kind::Cancelled));
    EXPECT_TRUE(run(std::move(second)).isError(Kind::Cancelled));
}

TEST_F(CancelTest, CancelAllEndsEveryRequest)
{
    QCoro::Task<HttpResult> first = client().send(slowRequest());
    QCoro::Task<HttpResult> second = client().send(slowRequest());
    ASSERT_TRUE(server.waitForRequests(2));
    client().cancelAll();
    EXPECT_TRUE(run(std::move(first)).isError(Kind::Cancelled));
    EXPECT_TRUE(run(std::move(second)).isError(Kind::Cancelled));
    // The client still works afterwards.
    server.onAny(echoReply);
    EXPECT_TRUE(run(client().get(QStringLiteral("/again"))).isSuccess());
}

// The awaiting coroutine resumes once, after the client is gone, and reads nothing of it.
QCoro::Task<HttpResult> awaitAndCount(QCoro::Task<HttpResult> task, std::shared_ptr<int> resumed)
{
    HttpResult result = co_await std::move(task);
    ++*resumed;
    co_return result;
}

TEST_F(CancelTest, ClosingTheClientCancelsWhatItRuns)
{
    auto resumed = std::make_shared<int>(0);
    QCoro::Task<HttpResult> task = awaitAndCount(client().send(slowRequest()), resumed);
    ASSERT_TRUE(server.waitForRequests(1));
    m_client.reset();
    EXPECT_EQ(*resumed, 0) << "resumed inside the client's destructor";
    const HttpResult result = run(std::move(task));
    EXPECT_TRUE(result.isError(Kind::Cancelled)) << describe(result);
    QTest::qWait(20);
    EXPECT_EQ(*resumed, 1);
    EXPECT_TRUE(server.waitForConnectionsClosed());
}

// ---- downloads ----

class DownloadTest : public HttpClientTest
{
protected:
    QString target() const
    {
        return dir.filePath(QStringLiteral("updates/varnek-pos-3.8.0.tar.xz"));
    }
    QStringList filesLeft() const
    {
        QStringList files;
        QDir updates(dir.filePath(QStringLiteral("updates")));
        for (const QFileInfo& info :
             updates.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            files << info.fileName();
        return files;
    }
    QByteArray readTarget() const
    {
        QFile file(target());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(DownloadTest, StreamsTheWholeFileAndLeavesNothingElse)
{
    const QByteArray payload = patterned(300'000);
    server.onAny([&](const ReceivedRequest&) {
        CannedReply reply = CannedReply::text(200, payload, "application/octet-stream");
        reply.framing = CannedReply::Framing::Chunked;
        reply.pieceBytes = 8192;
        return reply;
    });
    qint64 lastReceived = 0;
    HttpDownloadOptions download{target(), 1'000'000,
                                 [&](qint64 received, qint64) { lastReceived = received; }};
    const HttpResult result = run(
        client().download(HttpRequest::get(QStringLiteral("/update")), download));
    ASSERT_TRUE(result.isSuccess()) << describe(result);
    EXPECT_TRUE(result.response().body.isEmpty());
    EXPECT_TRUE(readTarget() == payload);
    EXPECT_EQ(lastReceived, payload.size());
    EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("varnek-pos-3.8.0.tar.xz")});
}

struct DownloadFailureCase
{
    const char* name;
    std::function<void(CannedReply&)> breakIt;
    bool cancelOnFirstProgress;
    std::optional<Kind> kind; // empty: an answer, not an error
};

void PrintTo(const DownloadFailureCase& c, std::ostream* os) { *os << c.name; }

class DownloadFailureTest : public DownloadTest,
                            public ::testing::WithParamInterface<DownloadFailureCase>
{
protected:
    HttpResult downloadBroken(const DownloadFailureCase& c)
    {
        server.onAny([&](const ReceivedRequest&) {
            // Under the cap unless the case makes it larger.
            CannedReply reply = CannedReply::text(200, patterned(15'000),
                                                  "application/octet-stream");
            reply.pieceBytes = 1500;
            reply.pieceIntervalMs = 5;
            c.breakIt(reply);
            return reply;
        });
        HttpRequest request = HttpRequest::get(QStringLiteral("/update"));
        request.transferTimeout = 200ms;
        HttpDownloadOptions download{target(), 20'000, {}};
        if (c.cancelOnFirstProgress) {
            download.maxBytes = 1'000'000;
            download.onProgress = [token = request.cancelToken](qint64, qint64) mutable {
                token.cancel();
            };
        }
        return run(client().download(request, download));
    }
};

TEST_P(DownloadFailureTest, LeavesNoFileAtTheTarget)
{
    const DownloadFailureCase& c = GetParam();
    const HttpResult result = downloadBroken(c);
    if (c.kind) {
        EXPECT_TRUE(result.isError(*c.kind)) << describe(result);
    } else {
        ASSERT_TRUE(result.hasResponse()) << describe(result);
        EXPECT_FALSE(result.response().isSuccess());
        EXPECT_EQ(result.response().body, "no such version");
    }
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_EQ(filesLeft(), QStringList());
}

TEST_P(DownloadFailureTest, KeepsThePreviousFile)
{
    QDir().mkpath(QFileInfo(target()).absolutePath());
    QFile previous(target());
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("previous version");
    previous.close();

    downloadBroken(GetParam());
    EXPECT_EQ(readTarget(), "previous version");
    EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("varnek-pos-3.8.0.tar.xz")});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadFailureTest,
    ::testing::Values(
        DownloadFailureCase{"declaredOverTheCap",
                            [](CannedReply& r) { r.body = patterned(50'000); }, false,
                            Kind::TooLarge},
        DownloadFailureCase{"chunkedOverTheCap",
                            [](CannedReply& r) {
                                r.body = patterned(50'000);
                                r.framing = CannedReply::Framing::Chunked;
                            },
                            false, Kind::TooLarge},
        DownloadFailureCase{"stallsMidBody", [](CannedReply& r) { r.stallAfter = 6000; }, false,
                            Kind::Timeout},
        DownloadFailureCase{"closesMidBody", [](CannedReply& r) { r.closeAfter = 6000; }, false,
                            Kind::Connection},
        DownloadFailureCase{"cancelledWhileWriting", [](CannedReply&) {}, true, Kind::Cancelled},
        DownloadFailureCase{"notFound",
                            [](CannedReply& r) { r = CannedReply::text(404, "no such version"); },
                            false, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DownloadTest, TargetThatCannotBeWrittenIsAFileError)
{
    server.onAny([](const ReceivedRequest&) { return CannedReply::text(200, "payload"); });
    ASSERT_TRUE(QDir().mkpath(target())); // a folder where the file should go
    const HttpResult result = run(
        client().download(HttpRequest::get(QStringLiteral("/update")), {target(), 1000, {}}));
    EXPECT_TRUE(result.isError(Kind::File)) << describe(result);
    EXPECT_TRUE(QFileInfo(target()).isDir());
}

// ---- redirects ----

struct RedirectCase
{
    const char* name;
    HttpMethod method;
    int status;
    bool toOtherOrigin;
    QByteArray nextVerb;
    bool nextHasBody;
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class HttpRedirectTest : public HttpClientTest, public ::testing::WithParamInterface<RedirectCase>
{
protected:
    LoopbackHttpServer other;
};

TEST_P(HttpRedirectTest, FollowsWithTheRightMethodAndCredentials)
{
    const RedirectCase& c = GetParam();
    LoopbackHttpServer& landing = c.toOtherOrigin ? other : server;
    const QByteArray location = c.toOtherOrigin
                                    ? landing.url(QStringLiteral("/landing")).toEncoded()
                                    : QByteArray("/landing");
    server.on("*", "/api/v1/old",
              [&](const ReceivedRequest&) { return CannedReply::redirect(c.status, location); });
    landing.on("*", "/landing",
               [](const ReceivedRequest&) { return CannedReply::text(200, "landed"); });

    HttpRequest request;
    request.method = c.method;
    request.target = QStringLiteral("/old");
    if (c.method != HttpMethod::Get)
        request.body = HttpBody::jsonText(R"({"n":1})");
    request.setHeader("Authorization", "Bearer abc")
        .setHeader("X-Sync-Token", "t0k")
        .setHeader("apikey", "k3y");
    request.setHeader("X-Shop", "17");
    const HttpResult result = run(client().send(request));
    ASSERT_TRUE(result.isSuccess()) << describe(result);
    EXPECT_EQ(result.response().body, "landed");
    EXPECT_EQ(result.response().url, landing.url(QStringLiteral("/landing")));

    const QList<ReceivedRequest> landed = landing.requests();
    ASSERT_FALSE(landed.isEmpty());
    const ReceivedRequest& next = landed.last();
    EXPECT_EQ(next.path(), "/landing");
    EXPECT_EQ(next.method, c.nextVerb);
    EXPECT_EQ(next.body, c.nextHasBody ? QByteArray(R"({"n":1})") : QByteArray());
    EXPECT_EQ(next.hasHeader("Content-Type"), c.nextHasBody);
    EXPECT_EQ(next.header("X-Shop"), "17");
    // Credentials never follow the request to another origin.
    for (const char* secret : {"Authorization", "X-Sync-Token", "apikey"})
        EXPECT_EQ(next.hasHeader(secret), !c.toOtherOrigin) << secret;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRedirectTest,
    ::testing::Values(RedirectCase{"getFound", HttpMethod::Get, 302, false, "GET", false},
                      RedirectCase{"postSeeOther", HttpMethod::Post, 303, false, "GET", false},
                      RedirectCase{"postFound", HttpMethod::Post, 302, false, "GET", false},
                      RedirectCase{"putMovedKeepsPut", HttpMethod::Put, 301, false, "PUT", true},
                      RedirectCase{"postTemporary", HttpMethod::Post, 307, false, "POST", true},
                      RedirectCase{"putPermanent", HttpMethod::Put, 308, false, "PUT", true},
                      RedirectCase{"getToOtherOrigin", HttpMethod::Get, 302, true, "GET", false},
                      RedirectCase{"postTemporaryToOtherOrigin", HttpMethod::Post, 307, true,
                                   "POST", true}),
    [](const auto& p) { return std::string(p.param.name); });

struct RefusedRedirectCase
{
    const char* name;
    QByteArray location;
};

void PrintTo(const RefusedRedirectCase& c, std::ostream* os) { *os << c.name; }

class HttpRefusedRedirectTest : public HttpClientTest,
                                public ::testing::WithParamInterface<RefusedRedirectCase>
{};

TEST_P(HttpRefusedRedirectTest, IsARedirectError)
{
    server.on("GET", "/api/v1/old", [&](const ReceivedRequest&) {
        return CannedReply::redirect(302, GetParam().location);
    });
    const HttpResult result = run(client().get(QStringLiteral("/old")));
    EXPECT_TRUE(result.isError(Kind::Redirect)) << describe(result);
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpRefusedRedirectTest,
                         ::testing::Values(RefusedRedirectCase{"loop", "/api/v1/old"},
                                           RefusedRedirectCase{"ftp", "ftp://127.0.0.1/file"},
                                           RefusedRedirectCase{"mailto",
                                                               "mailto:shop@example.com"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(HttpClientTest, RedirectNotFollowedWhenAskedIsTheAnswer)
{
    server.on("GET", "/api/v1/old",
              [](const ReceivedRequest&) { return CannedReply::redirect(302, "/new"); });
    HttpRequest request = HttpRequest::get(QStringLiteral("/old"));
    request.redirects = HttpRedirects::DoNotFollow;
    const HttpResult result = run(client().send(request));
    ASSERT_TRUE(result.hasResponse()) << describe(result);
    EXPECT_EQ(result.response().statusCode, 302);
    EXPECT_EQ(result.response().header("Location"), "/new");
    EXPECT_EQ(server.requests().size(), 1);
}

// ---- https ----

// Two self-signed identities: the server's, and a stranger's that signs nothing we meet.
class HttpsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = testing::makeSelfSignedIdentity(&s_whyNot);
        if (s_server)
            s_stranger = testing::makeSelfSignedIdentity(&s_whyNot);
    }

    void SetUp() override
    {
        if (!s_server || !s_stranger)
            GTEST_SKIP() << "no TLS identity: " << s_whyNot.toStdString();
    }

    static HttpClientOptions trusting(const QUrl& base, QList<QSslCertificate> extra)
    {
        HttpClientOptions options;
        options.baseUrl = base;
        options.transferTimeout = 5s;
        options.extraCaCertificates = std::move(extra);
        return options;
    }

    static inline std::optional<testing::TlsIdentity> s_server;
    static inline std::optional<testing::TlsIdentity> s_stranger;
    static inline QString s_whyNot;
};

enum class Trust { SystemOnly, Stranger, ServerAuthority };

struct TrustCase
{
    const char* name;
    Trust trust;
    bool connects;
};

void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.name; }

class HttpsTrustTest : public HttpsTest, public ::testing::WithParamInterface<TrustCase>
{};

TEST_P(HttpsTrustTest, ConnectsOnlyWhenTheServerIsTrusted)
{
    const TrustCase& c = GetParam();
    LoopbackHttpServer server(s_server);
    server.onAny(echoReply);
    QList<QSslCertificate> extra;
    if (c.trust == Trust::Stranger)
        extra << s_stranger->certificate;
    if (c.trust == Trust::ServerAuthority)
        extra << s_server->certificate;
    HttpClient client(trusting(server.url(QStringLiteral("/api/v1")), extra));
    const HttpResult result = run(client.get(QStringLiteral("/health")));
    if (c.connects) {
        ASSERT_TRUE(result.isSuccess()) << describe(result);
        EXPECT_EQ(server.requests().size(), 1);
    } else {
        EXPECT_TRUE(result.isError(Kind::Tls)) << describe(result);
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpsTrustTest,
                         ::testing::Values(TrustCase{"systemOnly", Trust::SystemOnly, false},
                                           TrustCase{"strangerAuthority", Trust::Stranger, false},
                                           TrustCase{"serverAuthority", Trust::ServerAuthority,
                                                     true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(HttpsTest, RedirectMayUpgradeToHttpsButNeverDowngrade)
{
    LoopbackHttpServer secure(s_server);
    LoopbackHttpServer plain;
    secure.on("GET", "/landing",
              [](const ReceivedRequest&) { return CannedReply::text(200, "landed"); });
    plain.on("GET", "/landing",
             [](const ReceivedRequest&) { return CannedReply::text(200, "landed"); });
    secure.on("GET", "/down", [&](const ReceivedRequest&) {
        return CannedReply::redirect(302, plain.url(QStringLiteral("/landing")).toEncoded());
    });
    plain.on("GET", "/up", [&](const ReceivedRequest&) {
        return CannedReply::redirect(302, secure.url(QStringLiteral("/landing")).toEncoded());
    });
    HttpClient client(trusting({}, {s_server->certificate}));

    const HttpResult down = run(client.get(secure.url(QStringLiteral("/down")).toString()));
    EXPECT_TRUE(down.isError(Kind::Redirect)) << describe(down);
    EXPECT_TRUE(plain.requests().isEmpty());

    const HttpResult up = run(client.get(plain.url(QStringLiteral("/up")).toString()));
    ASSERT_TRUE(up.isSuccess()) << describe(up);
    EXPECT_EQ(up.response().body, "landed");
}

// ---- secrets ----

QMutex g_logMutex;
QStringList g_log;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&g_logMutex);
    g_log << message;
}

class SecretsTest : public HttpClientTest
{
protected:
    void SetUp() override
    {
        g_log.clear();
        m_previous = qInstallMessageHandler(captureMessage);
        QLoggingCategory::setFilterRules(QStringLiteral("varnek.http.debug=true"));
    }
    void TearDown() override
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
    }

    QtMessageHandler m_previous = nullptr;
};

TEST_F(SecretsTest, NeverReachTheLogOrTheErrorMessages)
{
    const QStringList secrets = {QStringLiteral("querySecret1"), QStringLiteral("bearerSecret2"),
                                 QStringLiteral("syncSecret3"), QStringLiteral("bodySecret4"),
                                 QStringLiteral("userSecret5")};
    LoopbackHttpServer other;
    other.onAny(echoReply);
    server.on("GET", "/api/v1/ok", echoReply);
    server.on("GET", "/api/v1/fail",
              [](const ReceivedRequest&) { return CannedReply::text(500, "bodySecret4"); });
    server.on("GET", "/api/v1/stall", [](const ReceivedRequest&) {
        CannedReply reply;
        reply.neverAnswer = true;
        return reply;
    });
    server.on("GET", "/api/v1/away", [&](const ReceivedRequest&) {
        return CannedReply::redirect(
            302, other.url(QStringLiteral("/x?token=querySecret1")).toEncoded());
    });

    auto request = [](QString target) {
        HttpRequest secretive = HttpRequest::get(
            std::move(target), {{QStringLiteral("token"), QStringLiteral("querySecret1")}});
        secretive.setHeader("Authorization", "Bearer bearerSecret2")
            .setHeader("X-Sync-Token", "syncSecret3");
        secretive.body = HttpBody::jsonText(R"({"p":"bodySecret4"})");
        secretive.transferTimeout = 200ms;
        return secretive;
    };
    QList<HttpResult> results;
    for (const QString& target :
         {QStringLiteral("/ok"), QStringLiteral("/fail"), QStringLiteral("/stall"),
          QStringLiteral("/away"), QStringLiteral("/missing")})
        results << run(client().send(request(target)));
    // Qt's own error texts quote whole addresses, user info included.
    HttpClientOptions refused;
    refused.baseUrl = QUrl(
        QStringLiteral("http://user:userSecret5@127.0.0.1:%1").arg(testing::closedLoopbackPort()));
    results << run(HttpClient(refused).send(request(QStringLiteral("/x"))));
    HttpCancelToken token;
    HttpRequest cancelled = request(QStringLiteral("/stall"));
    cancelled.cancelToken = token;
    QCoro::Task<HttpResult> task = client().send(cancelled);
    token.cancel();
    results << run(std::move(task));

    QStringList texts = g_log;
    for (const HttpResult& result : results) {
        const HttpResult strict = result.expectSuccess();
        if (!strict.hasResponse())
            texts << strict.error().message;
    }
    ASSERT_GE(g_log.size(), results.size()) << "the exchanges were not logged at all";
    for (const QString& text : std::as_const(texts)) {
        for (const QString& secret : secrets)
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    }
}

} // namespace
} // namespace varnek
