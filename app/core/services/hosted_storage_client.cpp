#include "core/services/hosted_storage_client.h"

#include "platform/http_client.h"

#include <QJsonObject>

#include <stdexcept>

namespace varnek {

namespace {

QString pathSegment(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Said in our words: the body of a refusal is the server's to word and may hold anything.
const char* reasonOf(int status)
{
    switch (status) {
    case 400: return "bad request";
    case 401: return "not signed in";
    case 403: return "forbidden";
    case 404: return "not found";
    case 409: return "already exists";
    case 413: return "too large";
    case 429: return "too many requests";
    default: break;
    }
    return status >= 500 ? "server error" : "refused";
}

void throwUnlessSuccess(const HttpResult& result, const char* what)
{
    if (!result.hasResponse()) {
        throw std::runtime_error(std::string(what) + ": "
                                 + HttpError::kindName(result.error().kind).toStdString() + " "
                                 + result.error().message.toStdString());
    }
    const int status = result.response().statusCode;
    if (!result.response().isSuccess())
        throw std::runtime_error(std::string(what) + ": HTTP " + std::to_string(status) + " "
                                 + reasonOf(status));
}

} // namespace

HostedStorageClient::HostedStorageClient(QUrl projectUrl, QByteArray apiKey, Limits limits)
    : m_projectUrl(std::move(projectUrl)), m_apiKey(std::move(apiKey))
{
    HttpClientOptions options;
    options.baseUrl = m_projectUrl;
    options.transferTimeout = limits.transferTimeout;
    options.deadline = limits.deadline;
    options.maxResponseBytes = limits.maxResponseBytes;
    options.defaultHeaders.set("apikey", m_apiKey);
    options.defaultHeaders.set("Authorization", "Bearer " + m_apiKey);
    m_http = std::make_unique<HttpClient>(std::move(options));
}

HostedStorageClient::~HostedStorageClient() = default;

QCoro::Task<> HostedStorageClient::createBucket(QString id, QString name, bool isPublic)
{
    QJsonObject body{{QStringLiteral("id"), id},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("public"), isPublic}};
    auto sending = m_http->postJson(QStringLiteral("storage/v1/bucket"), body);
    const HttpResult result = co_await std::move(sending);
    throwUnlessSuccess(result, "bucket creation");
}

QCoro::Task<> HostedStorageClient::upload(QString bucket, QString objectName, QByteArray bytes,
                                          UploadOptions options)
{
    HttpRequest request = HttpRequest::post(QStringLiteral("storage/v1/object/")
                                                + pathSegment(bucket) + QLatin1Char('/')
                                                + pathSegment(objectName),
                                            HttpBody::raw(std::move(bytes), options.contentType));
    request.setHeader("cache-control", "max-age=" + options.cacheControlSeconds);
    request.setHeader("x-upsert", options.upsert ? "true" : "false");
    if (options.timeout) {
        request.deadline = *options.timeout;
        request.transferTimeout = *options.timeout;
    }
    auto sending = m_http->send(std::move(request));
    const HttpResult result = co_await std::move(sending);
    throwUnlessSuccess(result, "upload");
}

QString HostedStorageClient::publicUrl(const QString& bucket, const QString& objectName) const
{
    QString base = m_projectUrl.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/storage/v1/object/public/") + pathSegment(bucket)
           + QLatin1Char('/') + pathSegment(objectName);
}

} // namespace varnek
