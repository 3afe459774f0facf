#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace varnek {

// Header fields in the order they were set or received. Names compare without regard to case,
// as HTTP says; values are kept byte for byte.
class HttpHeaders
{
public:
    using Entry = std::pair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // Replaces every field of that name (keeping the first one's place) or appends it.
    void set(QByteArray name, QByteArray value);
    // Appends a field even when one of that name is already there.
    void add(QByteArray name, QByteArray value);
    void remove(QByteArrayView name);
    bool contains(QByteArrayView name) const;
    // The first field of that name; empty when there is none.
    QByteArray value(QByteArrayView name) const;

    const QList<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<Entry> m_entries;
};

using HttpQueryItems = QList<std::pair<QString, QString>>;
using HttpFormFields = QList<std::pair<QString, QString>>;

// One part of a multipart/form-data body: a text field, or a file with its name and type.
struct HttpMultipartPart
{
    static HttpMultipartPart field(QString name, QString value);
    static HttpMultipartPart file(QString name, QString fileName, QByteArray contentType,
                                  QByteArray content);

    QString name;
    std::optional<QString> fileName; // set for file parts only
    QByteArray contentType;          // empty for text fields
    QByteArray content;
};

// A request body: its bytes and their content type, serialised once when built so that a
// redirect that keeps the method can send exactly the same bytes again.
class HttpBody
{
public:
    HttpBody() = default; // no body

    // Compact JSON. QJsonObject sorts its keys and prints 10.0 as "10": where the receiver
    // signs or compares the text, build it yourself and use jsonText.
    static HttpBody json(const QJsonObject& object);
    static HttpBody json(const QJsonArray& array);
    static HttpBody json(const QJsonDocument& document);
    // JSON text already serialised by the caller, sent byte for byte.
    static HttpBody jsonText(QByteArray text);
    // application/x-www-form-urlencoded, pairs in the given order (a key may repeat).
    static HttpBody form(const HttpFormFields& fields);
    static HttpBody multipart(const QList<HttpMultipartPart>& parts);
    static HttpBody raw(QByteArray bytes, QByteArray contentType);

    bool isEmpty() const { return m_contentType.isEmpty() && m_bytes.isEmpty(); }
    const QByteArray& bytes() const { return m_bytes; }
    const QByteArray& contentType() const { return m_contentType; }

private:
    HttpBody(QByteArray bytes, QByteArray contentType)
        : m_bytes(std::move(bytes)), m_contentType(std::move(contentType))
    {}
    QByteArray m_bytes;
    QByteArray m_contentType;
};

// Percent-encodes a query key or value as UTF-8, keeping only RFC 3986 unreserved characters
// ("+" becomes "%2B", a space "%20").
QByteArray percentEncodeQueryComponent(const QString& text);
// The form serialiser browsers use: a space becomes "+", "+" becomes "%2B".
QByteArray encodeFormFields(const HttpFormFields& fields);

// Stops the requests that carry it. Copies share one state; cancelling is final. Used on the
// thread that runs the client.
class HttpCancelToken
{
public:
    HttpCancelToken();

    void cancel();
    bool isCancelled() const;

    // Runs `callback` when the token is cancelled; returns an id for removeCallback, or 0
    // when the token already was cancelled and the callback ran at once.
    quint64 addCallback(std::function<void()> callback) const;
    void removeCallback(quint64 id) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

enum class HttpMethod { Get, Head, Post, Put, Patch, Delete };

enum class HttpRedirects {
    Follow,      // same scheme or http -> https only; credentials stay with their origin
    DoNotFollow, // the 3xx comes back as the response
};

struct HttpRequest
{
    HttpMethod method = HttpMethod::Get;
    // A path resolved below the client's base URL ("/app/check-update"), or an absolute
    // http(s) URL. A "?query" part is kept and the query items are appended after it.
    QString target;
    HttpQueryItems query; // encoded with percentEncodeQueryComponent, in this order
    HttpHeaders headers;  // over the client's default headers
    HttpBody body;
    HttpCancelToken cancelToken;
    HttpRedirects redirects = HttpRedirects::Follow;
    // Over the client's options for this request only.
    std::optional<std::chrono::milliseconds> transferTimeout;
    std::optional<std::chrono::milliseconds> deadline;
    std::optional<qint64> maxResponseBytes;

    static HttpRequest get(QString target, HttpQueryItems query = {});
    static HttpRequest post(QString target, HttpBody body);
    HttpRequest& addQuery(QString key, QString value);
    HttpRequest& setHeader(QByteArray name, QByteArray value);
};

struct HttpResponse
{
    int statusCode = 0;
    HttpHeaders headers;
    QByteArray body; // empty for downloads written to a file
    QUrl url;        // where the answer came from, after redirects

    bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
    QByteArray header(QByteArrayView name) const { return headers.value(name); }
    // Empty when the body is not JSON of that shape.
    std::optional<QJsonDocument> json() const;
    std::optional<QJsonObject> jsonObject() const;
    std::optional<QJsonArray> jsonArray() const;
};

struct HttpError
{
    enum class Kind {
        BadUrl,     // the request could not be addressed (no base URL, not http(s), ...)
        Connection, // refused, reset, host not found, closed before the answer was whole
        Timeout,    // no progress within the transfer timeout, or the deadline passed
        Tls,        // handshake or certificate verification failed
        Cancelled,  // by its token, cancelAll, or the client going away
        TooLarge,   // the answer went over the size cap
        Redirect,   // a redirect we refuse (https -> http, too many, unusable Location)
        HttpStatus, // a non-2xx answer, only from HttpResult::expectSuccess
        Protocol,   // the server's answer was not usable HTTP
        File,       // a download could not be written
    };

    Kind kind = Kind::Cancelled;
    // Safe to log: it never holds header values, query strings or bodies.
    QString message;
    // HttpStatus only: the answer as received.
    std::optional<HttpResponse> response;

    static QString kindName(Kind kind);
};

// What a request ends with: an HTTP answer of any status, or an error. A 404 or a 500 is an
// answer, not an error: the caller reads its status and body (a backend's error JSON); call
// expectSuccess to treat anything but 2xx as an error.
class HttpResult
{
public:
    // A result that never completed: a Cancelled error.
    HttpResult();
    HttpResult(HttpResponse response);
    HttpResult(HttpError error);

    bool hasResponse() const { return std::holds_alternative<HttpResponse>(m_value); }
    bool isSuccess() const { return hasResponse() && response().isSuccess(); }
    const HttpResponse& response() const { return std::get<HttpResponse>(m_value); }
    HttpResponse& response() { return std::get<HttpResponse>(m_value); }
    const HttpError& error() const { return std::get<HttpError>(m_value); }
    bool isError(HttpError::Kind kind) const { return !hasResponse() && error().kind == kind; }

    HttpResult expectSuccess() const&;
    HttpResult expectSuccess() &&;

private:
    std::variant<HttpResponse, HttpError> m_value;
};

struct HttpClientOptions
{
    // Relative targets resolve below it, keeping its path ("http://host/api/v1").
    QUrl baseUrl;
    HttpHeaders defaultHeaders;
    // The transfer is abandoned when no byte moves either way for this long; zero for never.
    std::chrono::milliseconds transferTimeout{30'000};
    // The whole exchange, redirects included, must end within this. Absent (or not
    // positive): four times the transfer timeout, or two minutes when that is zero. A
    // server that trickles a byte now and then never trips the transfer timeout, so no
    // request goes without one.
    std::optional<std::chrono::milliseconds> deadline;
    // Trusted on top of the system's authorities (self-hosted servers, tests); verification
    // itself is never switched off.
    QList<QSslCertificate> extraCaCertificates;
    // An answer past this many bytes ends as TooLarge: no server can make us hold an
    // endless body in memory. A value that is not positive means the default.
    static constexpr qint64 kDefaultMaxResponseBytes = 16 * 1024 * 1024;
    qint64 maxResponseBytes = kDefaultMaxResponseBytes;
    int maxRedirects = 10;
    // Dropped when a redirect leaves the origin they were meant for.
    QList<QByteArray> credentialHeaders{
        "Authorization", "Proxy-Authorization", "Cookie", "X-Sync-Token", "apikey", "X-Api-Key"};
};

struct HttpDownloadOptions
{
    // Written through a temporary file beside it and renamed on success only, so the target
    // holds either the whole answer or whatever it held before.
    QString targetPath;
    qint64 maxBytes = 0; // required: above it the download fails as TooLarge
    // Received and total bytes (total is -1 when the server did not say), called as data is
    // written. It may cancel the download's token; it must not destroy the client.
    std::function<void(qint64 received, qint64 total)> onProgress;
};

// Talks HTTP(S) to outside services: the maker's service API, carriers, the hosted backend,
// update downloads. One client per service; used on the thread that created it. Cookies are
// neither stored nor sent; callers that need one set the header.
class HttpClient
{
public:
    explicit HttpClient(HttpClientOptions options = {});
    // Every request still running ends as Cancelled; the coroutines awaiting them resume
    // from the event loop afterwards and never touch the client again.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpClientOptions& options() const;

    QCoro::Task<HttpResult> send(HttpRequest request);
    QCoro::Task<HttpResult> get(QString target, HttpQueryItems query = {});
    QCoro::Task<HttpResult> postJson(QString target, QJsonObject body);
    QCoro::Task<HttpResult> postJsonText(QString target, QByteArray jsonText);
    QCoro::Task<HttpResult> postForm(QString target, HttpFormFields fields);
    QCoro::Task<HttpResult> postMultipart(QString target, QList<HttpMultipartPart> parts);

    // A 2xx answer is streamed into the target file and the response's body stays empty;
    // any other answer leaves the file alone and carries its body (within maxBytes).
    QCoro::Task<HttpResult> download(HttpRequest request, HttpDownloadOptions options);

    // Ends every request still running as Cancelled.
    void cancelAll();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace varnek
