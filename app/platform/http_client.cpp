#include "platform/http_client.h"

#include "platform/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <QSslConfiguration>
#include <QTimer>
#include <cstring>
#include <limits>

#include <coroutine>

namespace varnek {
namespace {

// Debug lines only: the callers decide what goes to the error log. Lines name the method,
// the address without its query and the outcome; never a header value or a body.
Q_LOGGING_CATEGORY(lcHttp, "varnek.http", QtInfoMsg)

bool sameName(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool isHttpScheme(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// What may be written about an address: no user info, no query values, no fragment.
QString redactedUrl(const QUrl& url)
{
    QString text = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
                       .toString(QUrl::FullyEncoded);
    if (url.hasQuery())
        text += QStringLiteral("?...");
    return text;
}

// Qt's error texts sometimes quote the whole address, query included.
QString scrubUrls(QString text)
{
    static const QRegularExpression urlPattern(QStringLiteral(R"(https?://\S+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    for (auto it = urlPattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += redactedUrl(QUrl(match.captured(), QUrl::TolerantMode));
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const int defaultPort = a.scheme() == QLatin1String("https") ? 443 : 80;
    const int otherDefault = b.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort) == b.port(otherDefault);
}

// POST and PATCH may change something on the server each time they arrive.
bool safeToRepeat(HttpMethod method)
{
    return method != HttpMethod::Post && method != HttpMethod::Patch;
}

// A request body the transport can read once only. Qt sends a request again by itself when
// the server drops the connection before answering; for a request that is not safe to
// repeat the server may already have acted on it, so the second reading fails and the
// caller hears of the dropped connection instead (retrying, if at all, with a key the
// server can recognise).
class OneShotBody final : public QIODevice
{
public:
    OneShotBody(QByteArray bytes, QObject* parent) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return m_bytes.size() - m_position + QIODevice::bytesAvailable();
    }
    bool atEnd() const override
    {
        return m_position >= m_bytes.size() && QIODevice::bytesAvailable() == 0;
    }
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, qint64(m_bytes.size()) - m_position);
        std::memcpy(data, m_bytes.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};

QByteArray verbOf(HttpMethod method)
{
    switch (method) {
    case HttpMethod::Get: return QByteArrayLiteral("GET");
    case HttpMethod::Head: return QByteArrayLiteral("HEAD");
    case HttpMethod::Post: return QByteArrayLiteral("POST");
    case HttpMethod::Put: return QByteArrayLiteral("PUT");
    case HttpMethod::Patch: return QByteArrayLiteral("PATCH");
    case HttpMethod::Delete: return QByteArrayLiteral("DELETE");
    }
    return QByteArrayLiteral("GET");
}

HttpError makeError(HttpError::Kind kind, QString message)
{
    HttpError error;
    error.kind = kind;
    error.message = std::move(message);
    return error;
}

// Qt turns 4xx and 5xx answers into reply errors; for us they are answers like any other.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499)
           || error == QNetworkReply::ProtocolInvalidOperationError
           || error == QNetworkReply::ProxyAuthenticationRequiredError;
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Everything a request needs once it has left the caller: the client may be gone by the
// time a redirect has to be followed, so nothing here points back into it.
struct Plan
{
    HttpMethod method = HttpMethod::Get;
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    HttpRedirects redirects = HttpRedirects::Follow;
    int redirectsLeft = 0;
    int transferTimeoutMs = 0;
    int deadlineMs = 0;
    std::optional<qint64> maxBytes;
    QList<QByteArray> credentialHeaders;
    QSslConfiguration ssl;
    HttpCancelToken token;
};

// Resolves a target against the base URL, keeping the base's path as a prefix, and appends
// the query items encoded by us: QUrlQuery would leave "+" as it is, which servers read as
// a space.
std::variant<QUrl, HttpError> resolveTarget(const QUrl& base, const QString& target,
                                            const HttpQueryItems& query)
{
    QString pathPart = target;
    QString queryPart;
    bool hasQuery = false;
    if (const qsizetype mark = target.indexOf(QLatin1Char('?')); mark >= 0) {
        pathPart = target.left(mark);
        queryPart = target.mid(mark + 1);
        hasQuery = true;
    }

    // Anything with a scheme is absolute, so "ftp://..." fails here instead of becoming a
    // path below the base.
    static const QRegularExpression schemePattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QUrl url;
    if (schemePattern.match(pathPart).hasMatch()) {
        url = QUrl(pathPart, QUrl::TolerantMode);
    } else {
        if (base.isEmpty())
            return makeError(HttpError::Kind::BadUrl,
                             QStringLiteral("no base address for a relative target"));
        if (!base.isValid() || !isHttpScheme(base) || base.host().isEmpty())
            return makeError(HttpError::Kind::BadUrl,
                             QStringLiteral("the base address is not an http(s) address: %1")
                                 .arg(redactedUrl(base)));
        url = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
        QString prefix = base.path(QUrl::FullyEncoded);
        while (prefix.endsWith(QLatin1Char('/')))
            prefix.chop(1);
        QString rest = pathPart;
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')))
            rest.prepend(QLatin1Char('/'));
        url.setPath(prefix + rest, QUrl::TolerantMode);
    }
    if (!url.isValid() || !isHttpScheme(url) || url.host().isEmpty())
        return makeError(HttpError::Kind::BadUrl,
                         QStringLiteral("not an http(s) address: %1").arg(redactedUrl(url)));

    QByteArray encoded = queryPart.toUtf8();
    for (const auto& [key, value] : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += percentEncodeQueryComponent(key) + '=' + percentEncodeQueryComponent(value);
    }
    if (hasQuery || !query.isEmpty())
        url.setQuery(QString::fromUtf8(encoded), QUrl::TolerantMode);
    return url;
}

// Every exchange ends: a server that sends a byte now and then would never trip the
// transfer timeout on its own.
int deadlineMsFor(const HttpRequest& request, const HttpClientOptions& options,
                  int transferTimeoutMs)
{
    // QTimer counts in int milliseconds.
    constexpr qint64 kLongestMs = std::numeric_limits<int>::max();
    for (const auto& given : {request.deadline, options.deadline}) {
        if (given && given->count() > 0)
            return int(std::min<qint64>(given->count(), kLongestMs));
    }
    constexpr qint64 kWithoutTransferTimeoutMs = 120'000;
    return int(
        std::min(transferTimeoutMs > 0 ? 4 * qint64(transferTimeoutMs) : kWithoutTransferTimeoutMs,
                 kLongestMs));
}

qint64 maxBytesFor(const HttpRequest& request, const HttpClientOptions& options)
{
    if (request.maxResponseBytes && *request.maxResponseBytes > 0)
        return *request.maxResponseBytes;
    return options.maxResponseBytes > 0 ? options.maxResponseBytes
                                        : HttpClientOptions::kDefaultMaxResponseBytes;
}

class Exchange;

// The frame of the coroutine awaiting an exchange owns it. It is deleted from the event loop,
// never inside one of its own callbacks, and stops resuming anyone first.
struct ExchangeDisposer
{
    void operator()(Exchange* exchange) const;
};
using ExchangePtr = std::unique_ptr<Exchange, ExchangeDisposer>;

// One request from start to answer: redirects, the deadline, the size cap, the cancel token
// and, for downloads, the temporary file. The awaiting coroutine is resumed exactly once,
// from the event loop.
class Exchange final : public QObject
{
public:
    Exchange(QNetworkAccessManager* nam, Plan plan, std::optional<HttpDownloadOptions> download)
        : m_nam(nam), m_plan(std::move(plan)), m_download(std::move(download))
    {
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            abortWith(makeError(HttpError::Kind::Timeout,
                                QStringLiteral("%1 %2: no complete answer within %3 ms")
                                    .arg(label(), redactedUrl(m_plan.url))
                                    .arg(m_plan.deadlineMs)));
        });
    }

    void start()
    {
        m_startedMs = Clock::current().elapsedMs();
        if (m_plan.token.isCancelled()) {
            finishWith(makeError(HttpError::Kind::Cancelled,
                                 QStringLiteral("%1 %2: cancelled before it was sent")
                                     .arg(label(), redactedUrl(m_plan.url))));
            return;
        }
        m_cancelId = m_plan.token.addCallback([this] { cancel(QStringLiteral("cancelled")); });
        if (m_plan.deadlineMs > 0)
            m_deadline.start(m_plan.deadlineMs);
        issue();
    }

    // For requests that fail before anything is sent.
    void failNow(HttpError error)
    {
        m_startedMs = Clock::current().elapsedMs();
        finishWith(HttpResult(std::move(error)));
    }

    void abortWith(HttpError error) { finishWith(HttpResult(std::move(error))); }

    void cancel(const QString& why)
    {
        abortWith(
            makeError(HttpError::Kind::Cancelled,
                      QStringLiteral("%1 %2: %3").arg(label(), redactedUrl(m_plan.url), why)));
    }

    bool isDone() const { return m_done; }
    void setWaiter(std::coroutine_handle<> waiter) { m_waiter = waiter; }
    HttpResult takeResult() { return std::move(m_result); }

    void dispose()
    {
        m_waiter = {};
        if (!m_done)
            cancel(QStringLiteral("abandoned by its caller"));
    }

private:
    QString label() const { return QString::fromLatin1(verbOf(m_plan.method)); }

    void issue()
    {
        if (!m_nam) {
            cancel(QStringLiteral("the client was closed"));
            return;
        }
        QNetworkRequest request(m_plan.url);
        for (const auto& [name, value] : m_plan.headers.entries()) {
            // QNetworkRequest keeps one value per name; repeated fields fold as HTTP allows.
            if (request.hasRawHeader(name))
                request.setRawHeader(name, request.rawHeader(name) + ", " + value);
            else
                request.setRawHeader(name, value);
        }
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setTransferTimeout(m_plan.transferTimeoutMs);
        if (m_plan.url.scheme() == QLatin1String("https"))
            request.setSslConfiguration(m_plan.ssl);

        QNetworkReply* reply = nullptr;
        switch (m_plan.method) {
        case HttpMethod::Get:
            reply = m_plan.body.isEmpty() ? m_nam->get(request)
                                          : m_nam->sendCustomRequest(request, "GET", m_plan.body);
            break;
        case HttpMethod::Head:
            // A HEAD sent as a custom verb would wait for a body that never comes.
            reply = m_nam->head(request);
            break;
        default:
            // Sent as a custom verb so that an empty POST goes out with "Content-Length: 0"
            // and without Qt inventing a form content type for it.
            request.setHeader(QNetworkRequest::ContentLengthHeader, m_plan.body.size());
            if (safeToRepeat(m_plan.method)) {
                reply = m_nam->sendCustomRequest(request, verbOf(m_plan.method), m_plan.body);
            } else {
                request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
                auto* body = new OneShotBody(m_plan.body, this);
                reply = m_nam->sendCustomRequest(request, verbOf(m_plan.method), body);
                body->setParent(reply);
            }
            break;
        }
        m_reply = reply;
        m_received = 0;
        m_total = -1;
        m_body.clear();
        m_discardBody = false;
        connect(reply, &QNetworkReply::metaDataChanged, this, &Exchange::onMetaDataChanged);
        connect(reply, &QNetworkReply::readyRead, this, &Exchange::onReadyRead);
        connect(reply, &QNetworkReply::finished, this, &Exchange::onFinished);
    }

    int statusOf(QNetworkReply* reply) const
    {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    bool willFollow(QNetworkReply* reply, int status) const
    {
        return m_plan.redirects == HttpRedirects::Follow && isRedirectStatus(status)
               && !reply->rawHeader("Location").isEmpty();
    }

    void onMetaDataChanged()
    {
        if (m_done || !m_reply)
            return;
        const int status = statusOf(m_reply);
        if (status <= 0)
            return;
        m_discardBody = willFollow(m_reply, status);
        if (m_discardBody)
            return;
        // With a content coding the length counts compressed bytes; the cap then applies to
        // what arrives decoded.
        const bool coded = !m_reply->rawHeader("Content-Encoding").isEmpty();
        const bool chunked = m_reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        m_total = (!coded && !chunked && length.isValid()) ? length.toLongLong() : -1;
        if (m_plan.maxBytes && m_total > *m_plan.maxBytes) {
            abortWith(tooLarge());
            return;
        }
        if (m_download && status >= 200 && status < 300 && !m_file)
            openTarget();
    }

    void onReadyRead()
    {
        if (m_done || !m_reply)
            return;
        const QByteArray chunk = m_reply->readAll();
        if (m_discardBody || chunk.isEmpty())
            return;
        m_received += chunk.size();
        if (m_plan.maxBytes && m_received > *m_plan.maxBytes) {
            abortWith(tooLarge());
            return;
        }
        if (m_file) {
            if (m_file->write(chunk) != chunk.size()) {
                abortWith(makeError(
                    HttpError::Kind::File,
                    QStringLiteral("could not write the download: %1").arg(m_file->errorString())));
                return;
            }
            if (m_download->onProgress)
                m_download->onProgress(m_received, m_total);
        } else {
            m_body.append(chunk);
        }
    }

    void onFinished()
    {
        if (m_done || !m_reply)
            return;
        QNetworkReply* reply = m_reply;
        const QNetworkReply::NetworkError error = reply->error();
        const int status = statusOf(reply);
        if (status > 0 && (error == QNetworkReply::NoError || isStatusError(error))) {
            if (willFollow(reply, status)) {
                followRedirect(status);
                return;
            }
            onReadyRead();
            if (m_done)
                return;
            // Qt can report an answer cut short by the server closing the connection as
            // complete; where the length was announced we can tell.
            const bool bodyless = m_plan.method == HttpMethod::Head || status == 204
                                  || status == 304;
            if (!bodyless && m_total >= 0 && m_received < m_total) {
                abortWith(
                    makeError(HttpError::Kind::Connection,
                              QStringLiteral("%1 %2: the server closed the connection after %3 "
                                             "of %4 bytes")
                                  .arg(label(), redactedUrl(m_plan.url))
                                  .arg(m_received)
                                  .arg(m_total)));
                return;
            }
            HttpResponse response;
            response.statusCode = status;
            response.url = reply->url();
            for (const auto& [name, value] : reply->rawHeaderPairs())
                response.headers.add(name, value);
            if (m_download && response.isSuccess()) {
                if (!m_file)
                    openTarget();
                if (m_done)
                    return;
                if (!m_file->commit()) {
                    const QString why = m_file->errorString();
                    m_file.reset();
                    abortWith(
                        makeError(HttpError::Kind::File,
                                  QStringLiteral("could not save the download: %1").arg(why)));
                    return;
                }
                m_file.reset();
            } else {
                response.body = std::move(m_body);
            }
            finishWith(HttpResult(std::move(response)));
            return;
        }
        finishWith(HttpResult(errorFor(reply, error)));
    }

    HttpError errorFor(QNetworkReply* reply, QNetworkReply::NetworkError error) const
    {
        using K = HttpError::Kind;
        K kind = K::Protocol;
        QString what;
        const int code = int(error);
        switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            kind = K::Connection;
            what = QStringLiteral("connection refused");
            break;
        case QNetworkReply::RemoteHostClosedError:
            kind = K::Connection;
            what = QStringLiteral("the server closed the connection before the answer was whole");
            break;
        case QNetworkReply::ContentReSendError:
            // Only a request that is not safe to repeat refuses to be sent again.
            kind = K::Connection;
            what = QStringLiteral("the server closed the connection before answering; the "
                                  "request was not sent again");
            break;
        case QNetworkReply::HostNotFoundError:
            kind = K::Connection;
            what = QStringLiteral("host not found");
            break;
        case QNetworkReply::TimeoutError:
            kind = K::Timeout;
            what = QStringLiteral("the connection timed out");
            break;
        case QNetworkReply::OperationCanceledError:
            // We never abort a reply we still listen to, so this is Qt's transfer timeout.
            kind = K::Timeout;
            what = QStringLiteral("nothing moved for %1 ms").arg(m_plan.transferTimeoutMs);
            break;
        case QNetworkReply::SslHandshakeFailedError:
            kind = K::Tls;
            what = QStringLiteral("TLS handshake failed");
            break;
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError:
            kind = K::Redirect;
            what = QStringLiteral("redirect refused");
            break;
        case QNetworkReply::ProtocolUnknownError:
            kind = K::BadUrl;
            what = QStringLiteral("unsupported scheme");
            break;
        default:
            if (code < 200) {
                kind = K::Connection;
                what = QStringLiteral("network failure");
            } else {
                what = QStringLiteral("unusable answer");
            }
            break;
        }
        return makeError(kind, QStringLiteral("%1 %2: %3 (%4)")
                                   .arg(label(), redactedUrl(m_plan.url), what,
                                        scrubUrls(reply->errorString())));
    }

    void followRedirect(int status)
    {
        const QByteArray location = m_reply->rawHeader("Location");
        const QUrl next = m_plan.url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
        auto refuse = [this](const QString& why) {
            abortWith(
                makeError(HttpError::Kind::Redirect,
                          QStringLiteral("%1 %2: %3").arg(label(), redactedUrl(m_plan.url), why)));
        };
        if (!next.isValid() || !isHttpScheme(next) || next.host().isEmpty()) {
            refuse(QStringLiteral("redirected to an address that is not http(s)"));
            return;
        }
        if (m_plan.url.scheme() == QLatin1String("https")
            && next.scheme() == QLatin1String("http")) {
            refuse(QStringLiteral("refused a redirect from https to http"));
            return;
        }
        if (m_plan.redirectsLeft <= 0) {
            refuse(QStringLiteral("too many redirects"));
            return;
        }
        --m_plan.redirectsLeft;

        // The rules browsers follow: 303 turns anything but HEAD into a GET, 301 and 302 turn
        // a POST into a GET, 307 and 308 repeat the request as it was.
        const bool toGet = (status == 303 && m_plan.method != HttpMethod::Head)
                           || ((status == 301 || status == 302)
                               && m_plan.method == HttpMethod::Post);
        if (toGet) {
            m_plan.method = HttpMethod::Get;
            m_plan.body.clear();
            m_plan.headers.remove("Content-Type");
            m_plan.headers.remove("Content-Length");
        }
        if (!sameOrigin(m_plan.url, next)) {
            for (const QByteArray& name : std::as_const(m_plan.credentialHeaders))
                m_plan.headers.remove(name);
        }
        qCDebug(lcHttp).noquote() << label() << redactedUrl(m_plan.url) << "redirected by" << status
                                  << "to" << redactedUrl(next);
        releaseReply();
        m_plan.url = next;
        issue();
    }

    HttpError tooLarge() const
    {
        return makeError(HttpError::Kind::TooLarge,
                         QStringLiteral("%1 %2: the answer is larger than %3 bytes")
                             .arg(label(), redactedUrl(m_plan.url))
                             .arg(*m_plan.maxBytes));
    }

    void openTarget()
    {
        const QFileInfo info(m_download->targetPath);
        QDir().mkpath(info.absolutePath());
        m_file = std::make_unique<QSaveFile>(info.absoluteFilePath());
        if (!m_file->open(QIODevice::WriteOnly)) {
            const QString why = m_file->errorString();
            m_file.reset();
            abortWith(makeError(HttpError::Kind::File,
                                QStringLiteral("could not write the download: %1").arg(why)));
        }
    }

    void releaseReply()
    {
        QNetworkReply* reply = m_reply;
        m_reply.clear();
        if (!reply)
            return;
        disconnect(reply, nullptr, this, nullptr);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }

    void finishWith(HttpResult result)
    {
        if (m_done)
            return;
        m_done = true;
        releaseReply();
        m_deadline.stop();
        if (m_cancelId) {
            m_plan.token.removeCallback(m_cancelId);
            m_cancelId = 0;
        }
        // Dropping a save file that was not committed removes its temporary file; the
        // target keeps whatever it held before.
        m_file.reset();

        const qint64 tookMs = Clock::current().elapsedMs() - m_startedMs;
        if (result.hasResponse())
            qCDebug(lcHttp).noquote() << label() << redactedUrl(m_plan.url) << "->"
                                      << result.response().statusCode << "in" << tookMs << "ms";
        else
            qCDebug(lcHttp).noquote()
                << label() << "failed:" << HttpError::kindName(result.error().kind) << "-"
                << result.error().message << "after" << tookMs << "ms";

        m_result = std::move(result);
        if (m_waiter) {
            // Resumed from the event loop: never inside Qt's signal emission, the token's
            // cancel() or the client's destructor.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (auto waiter = std::exchange(m_waiter, {}))
                        waiter.resume();
                },
                Qt::QueuedConnection);
        }
    }

    QPointer<QNetworkAccessManager> m_nam;
    Plan m_plan;
    std::optional<HttpDownloadOptions> m_download;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_body;
    qint64 m_received = 0;
    qint64 m_total = -1;
    qint64 m_startedMs = 0;
    bool m_discardBody = false;
    bool m_done = false;
    quint64 m_cancelId = 0;
    HttpResult m_result;
    std::coroutine_handle<> m_waiter;
};

void ExchangeDisposer::operator()(Exchange* exchange) const
{
    exchange->dispose();
    exchange->deleteLater();
}

struct ExchangeAwaiter
{
    Exchange* exchange;
    bool await_ready() const noexcept { return exchange->isDone(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { exchange->setWaiter(waiter); }
    HttpResult await_resume() { return exchange->takeResult(); }
};

QCoro::Task<HttpResult> awaitExchange(ExchangePtr exchange)
{
    co_return co_await ExchangeAwaiter{exchange.get()};
}

} // namespace

// ---- headers ----

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries)
        add(entry.first, entry.second);
}

void HttpHeaders::set(QByteArray name, QByteArray value)
{
    bool placed = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!sameName(it->first, name)) {
            ++it;
        } else if (!placed) {
            it->first = name;
            it->second = value;
            placed = true;
            ++it;
        } else {
            it = m_entries.erase(it);
        }
    }
    if (!placed)
        m_entries.append({std::move(name), std::move(value)});
}

void HttpHeaders::add(QByteArray name, QByteArray value)
{
    m_entries.append({std::move(name), std::move(value)});
}

void HttpHeaders::remove(QByteArrayView name)
{
    m_entries.removeIf([name](const Entry& entry) { return sameName(entry.first, name); });
}

bool HttpHeaders::contains(QByteArrayView name) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [name](const Entry& entry) { return sameName(entry.first, name); });
}

QByteArray HttpHeaders::value(QByteArrayView name) const
{
    for (const Entry& entry : m_entries) {
        if (sameName(entry.first, name))
            return entry.second;
    }
    return {};
}

// ---- bodies ----

QByteArray percentEncodeQueryComponent(const QString& text)
{
    // QByteArray keeps exactly the unreserved set (letters, digits, "-._~") and encodes the
    // rest in upper-case hex.
    return text.toUtf8().toPercentEncoding();
}

QByteArray encodeFormFields(const HttpFormFields& fields)
{
    auto encode = [](const QString& text) {
        // The browsers' form serialiser keeps "*-._" and alphanumerics; a space becomes "+".
        // Every literal "+" and "%" is encoded first, so "%20" can only come from a space.
        QByteArray out = text.toUtf8().toPercentEncoding("*", "~");
        out.replace("%20", "+");
        return out;
    };
    QByteArray out;
    for (const auto& [key, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += encode(key) + '=' + encode(value);
    }
    return out;
}

HttpMultipartPart HttpMultipartPart::field(QString name, QString value)
{
    return HttpMultipartPart{std::move(name), std::nullopt, {}, value.toUtf8()};
}

HttpMultipartPart HttpMultipartPart::file(QString name, QString fileName, QByteArray contentType,
                                          QByteArray content)
{
    return HttpMultipartPart{std::move(name), std::move(fileName), std::move(contentType),
                             std::move(content)};
}

HttpBody HttpBody::json(const QJsonObject& object)
{
    return jsonText(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

HttpBody HttpBody::json(const QJsonArray& array)
{
    return jsonText(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

HttpBody HttpBody::json(const QJsonDocument& document)
{
    return jsonText(document.toJson(QJsonDocument::Compact));
}

HttpBody HttpBody::jsonText(QByteArray text)
{
    return HttpBody(std::move(text), QByteArrayLiteral("application/json"));
}

HttpBody HttpBody::form(const HttpFormFields& fields)
{
    return HttpBody(encodeFormFields(fields),
                    QByteArrayLiteral("application/x-www-form-urlencoded"));
}

HttpBody HttpBody::multipart(const QList<HttpMultipartPart>& parts)
{
    // Names and file names are quoted as browsers quote them: UTF-8 as is, with the quote and
    // line breaks percent-encoded so that they cannot end the header early.
    auto quoted = [](const QString& text) {
        QByteArray out = text.toUtf8();
        out.replace("\r", "%0D");
        out.replace("\n", "%0A");
        out.replace("\"", "%22");
        return out;
    };
    auto clashes = [&parts](const QByteArray& boundary) {
        return std::any_of(
            parts.cbegin(), parts.cend(),
            [&boundary](const HttpMultipartPart& part) { return part.content.contains(boundary); });
    };
    QByteArray boundary;
    do {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        boundary = "varnek-"
                   + QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    } while (clashes(boundary));

    QByteArray out;
    for (const HttpMultipartPart& part : parts) {
        out += "--" + boundary + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + quoted(part.name) + '"';
        if (part.fileName)
            out += "; filename=\"" + quoted(*part.fileName) + '"';
        out += "\r\n";
        if (!part.contentType.isEmpty())
            out += "Content-Type: " + part.contentType + "\r\n";
        else if (part.fileName)
            out += "Content-Type: application/octet-stream\r\n";
        out += "\r\n";
        out += part.content;
        out += "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    return HttpBody(std::move(out), "multipart/form-data; boundary=" + boundary);
}

HttpBody HttpBody::raw(QByteArray bytes, QByteArray contentType)
{
    return HttpBody(std::move(bytes), std::move(contentType));
}

// ---- cancellation ----

struct HttpCancelToken::State
{
    bool cancelled = false;
    quint64 nextId = 1;
    std::vector<std::pair<quint64, std::function<void()>>> callbacks;
};

HttpCancelToken::HttpCancelToken() : m_state(std::make_shared<State>()) {}

void HttpCancelToken::cancel()
{
    // A callback may drop the last copy of this token or remove other callbacks.
    const std::shared_ptr<State> state = m_state;
    if (state->cancelled)
        return;
    state->cancelled = true;
    while (!state->callbacks.empty()) {
        std::function<void()> callback = std::move(state->callbacks.front().second);
        state->callbacks.erase(state->callbacks.begin());
        callback();
    }
}

bool HttpCancelToken::isCancelled() const { return m_state->cancelled; }

quint64 HttpCancelToken::addCallback(std::function<void()> callback) const
{
    if (m_state->cancelled) {
        callback();
        return 0;
    }
    const quint64 id = m_state->nextId++;
    m_state->callbacks.emplace_back(id, std::move(callback));
    return id;
}

void HttpCancelToken::removeCallback(quint64 id) const
{
    auto& callbacks = m_state->callbacks;
    callbacks.erase(std::remove_if(callbacks.begin(), callbacks.end(),
                                   [id](const auto& entry) { return entry.first == id; }),
                    callbacks.end());
}

// ---- requests and results ----

HttpRequest HttpRequest::get(QString target, HttpQueryItems query)
{
    HttpRequest request;
    request.target = std::move(target);
    request.query = std::move(query);
    return request;
}

HttpRequest HttpRequest::post(QString target, HttpBody body)
{
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.target = std::move(target);
    request.body = std::move(body);
    return request;
}

HttpRequest& HttpRequest::addQuery(QString key, QString value)
{
    query.append({std::move(key), std::move(value)});
    return *this;
}

HttpRequest& HttpRequest::setHeader(QByteArray name, QByteArray value)
{
    headers.set(std::move(name), std::move(value));
    return *this;
}

std::optional<QJsonDocument> HttpResponse::json() const
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

std::optional<QJsonObject> HttpResponse::jsonObject() const
{
    const std::optional<QJsonDocument> document = json();
    if (!document || !document->isObject())
        return std::nullopt;
    return document->object();
}

std::optional<QJsonArray> HttpResponse::jsonArray() const
{
    const std::optional<QJsonDocument> document = json();
    if (!document || !document->isArray())
        return std::nullopt;
    return document->array();
}

QString HttpError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::BadUrl: return QStringLiteral("bad-url");
    case Kind::Connection: return QStringLiteral("connection");
    case Kind::Timeout: return QStringLiteral("timeout");
    case Kind::Tls: return QStringLiteral("tls");
    case Kind::Cancelled: return QStringLiteral("cancelled");
    case Kind::TooLarge: return QStringLiteral("too-large");
    case Kind::Redirect: return QStringLiteral("redirect");
    case Kind::HttpStatus: return QStringLiteral("http-status");
    case Kind::Protocol: return QStringLiteral("protocol");
    case Kind::File: return QStringLiteral("file");
    }
    return QStringLiteral("unknown");
}

HttpResult::HttpResult()
    : m_value(makeError(HttpError::Kind::Cancelled, QStringLiteral("no answer")))
{}
HttpResult::HttpResult(HttpResponse response) : m_value(std::move(response)) {}
HttpResult::HttpResult(HttpError error) : m_value(std::move(error)) {}

HttpResult HttpResult::expectSuccess() const& { return HttpResult(*this).expectSuccess(); }

HttpResult HttpResult::expectSuccess() &&
{
    if (!hasResponse() || response().isSuccess())
        return std::move(*this);
    HttpError error = makeError(
        HttpError::Kind::HttpStatus,
        QStringLiteral("the server answered %1").arg(response().statusCode));
    error.response = std::move(response());
    return HttpResult(std::move(error));
}

// ---- client ----

struct HttpClient::Private
{
    HttpClientOptions options;
    QNetworkAccessManager nam;
    std::optional<QSslConfiguration> ssl;
    QList<QPointer<Exchange>> live;

    // Built once per client, on its first request.
    const QSslConfiguration& sslConfiguration()
    {
        if (!ssl) {
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            if (!options.extraCaCertificates.isEmpty()) {
                // The whole set is spelled out: adding to the default configuration alone
                // could stop Qt from loading the system's authorities on demand. Roots the
                // process added to its default configuration stay.
                QList<QSslCertificate> roots = configuration.caCertificates();
                for (const QList<QSslCertificate>& more :
                     {QSslConfiguration::systemCaCertificates(), options.extraCaCertificates})
                    for (const QSslCertificate& certificate : more)
                        if (!roots.contains(certificate))
                            roots.append(certificate);
                configuration.setCaCertificates(roots);
            }
            ssl = configuration;
        }
        return *ssl;
    }

    ExchangePtr start(HttpRequest request, std::optional<HttpDownloadOptions> download)
    {
        live.removeIf([](const QPointer<Exchange>& exchange) { return exchange.isNull(); });

        Plan plan;
        plan.method = request.method;
        plan.body = request.body.bytes();
        plan.redirects = request.redirects;
        plan.redirectsLeft = options.maxRedirects;
        plan.transferTimeoutMs = int(
            request.transferTimeout.value_or(options.transferTimeout).count());
        plan.deadlineMs = deadlineMsFor(request, options, plan.transferTimeoutMs);
        plan.maxBytes = maxBytesFor(request, options);
        plan.credentialHeaders = options.credentialHeaders;
        plan.token = request.cancelToken;

        // Defaults first; a field the request sets replaces every default of that name.
        plan.headers = options.defaultHeaders;
        for (const auto& entry : request.headers.entries())
            plan.headers.remove(entry.first);
        for (const auto& [name, value] : request.headers.entries())
            plan.headers.add(name, value);
        if (!request.body.contentType().isEmpty() && !plan.headers.contains("Content-Type"))
            plan.headers.set("Content-Type", request.body.contentType());

        // Also for http: a redirect may upgrade the request to https.
        plan.ssl = sslConfiguration();
        auto resolved = resolveTarget(options.baseUrl, request.target, request.query);
        if (auto* url = std::get_if<QUrl>(&resolved))
            plan.url = *url;
        ExchangePtr exchange(new Exchange(&nam, std::move(plan), std::move(download)));
        if (auto* error = std::get_if<HttpError>(&resolved))
            exchange->failNow(std::move(*error));
        else
            exchange->start();
        live.append(exchange.get());
        return exchange;
    }

    void cancelAll(const QString& why)
    {
        // Cancelling only queues the resumptions, so the list cannot change underneath us.
        const QList<QPointer<Exchange>> running = live;
        for (const QPointer<Exchange>& exchange : running) {
            if (exchange && !exchange->isDone())
                exchange->cancel(why);
        }
        live.clear();
    }
};

HttpClient::HttpClient(HttpClientOptions options) : d(std::make_unique<Private>())
{
    d->options = std::move(options);
    d->nam.setAutoDeleteReplies(false);
    d->nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpClient::~HttpClient() { d->cancelAll(QStringLiteral("the client was closed")); }

const HttpClientOptions& HttpClient::options() const { return d->options; }

QCoro::Task<HttpResult> HttpClient::send(HttpRequest request)
{
    // Not a coroutine itself: everything that touches the client happens before the first
    // suspension, and the awaiting frame only holds the exchange.
    return awaitExchange(d->start(std::move(request), std::nullopt));
}

QCoro::Task<HttpResult> HttpClient::get(QString target, HttpQueryItems query)
{
    return send(HttpRequest::get(std::move(target), std::move(query)));
}

QCoro::Task<HttpResult> HttpClient::postJson(QString target, QJsonObject body)
{
    return send(HttpRequest::post(std::move(target), HttpBody::json(body)));
}

QCoro::Task<HttpResult> HttpClient::postJsonText(QString target, QByteArray jsonText)
{
    return send(HttpRequest::post(std::move(target), HttpBody::jsonText(std::move(jsonText))));
}

QCoro::Task<HttpResult> HttpClient::postForm(QString target, HttpFormFields fields)
{
    return send(HttpRequest::post(std::move(target), HttpBody::form(fields)));
}

QCoro::Task<HttpResult> HttpClient::postMultipart(QString target, QList<HttpMultipartPart> parts)
{
    return send(HttpRequest::post(std::move(target), HttpBody::multipart(parts)));
}

QCoro::Task<HttpResult> HttpClient::download(HttpRequest request, HttpDownloadOptions options)
{
    if (options.targetPath.isEmpty() || options.maxBytes <= 0) {
        ExchangePtr exchange(new Exchange(&d->nam, Plan{}, std::nullopt));
        exchange->failNow(
            makeError(HttpError::Kind::File,
                      QStringLiteral("a download needs a target file and a size cap")));
        return awaitExchange(std::move(exchange));
    }
    request.maxResponseBytes = options.maxBytes;
    return awaitExchange(d->start(std::move(request), std::move(options)));
}

void HttpClient::cancelAll()
{
    d->cancelAll(QStringLiteral("cancelled with every request of its client"));
}

} // namespace varnek
