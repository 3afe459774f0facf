#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace varnek::testing {

// A request as the server read it off the wire.
struct ReceivedRequest
{
    QByteArray method;
    QByteArray target; // the request line's target, exactly as sent
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray path() const;     // the target before "?", still encoded
    QByteArray rawQuery() const; // the target after "?", still encoded
    // Percent-decoded as UTF-8; a "+" stays a "+", as in any URL outside a form.
    QList<std::pair<QString, QString>> queryItems() const;
    QByteArray header(QByteArrayView name) const; // first of that name, any case
    bool hasHeader(QByteArrayView name) const;
};

// What the server answers, and how badly it behaves while doing so.
struct CannedReply
{
    enum class Framing { ContentLength, Chunked, UntilClose };

    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Framing framing = Framing::ContentLength;
    int delayMs = 0;                  // wait before the status line
    bool neverAnswer = false;         // read the request, then stay silent
    bool closeWithoutAnswer = false;  // read the request, then close the connection
    std::optional<qint64> stallAfter; // send this many body bytes, then stay silent
    std::optional<qint64> closeAfter; // send this many body bytes, then close
    qint64 pieceBytes = 0;            // write the body in pieces (one chunk each when chunked)
    int pieceIntervalMs = 0;          // pause between pieces

    static CannedReply text(int status, QByteArray body,
                            QByteArray contentType = QByteArrayLiteral("text/plain"));
    static CannedReply json(int status, QByteArray body);
    static CannedReply redirect(int status, QByteArray location);
};

using RequestHandler = std::function<CannedReply(const ReceivedRequest&)>;

struct TlsIdentity
{
    QSslCertificate certificate;
    QSslKey key;
};

// A fresh self-signed certificate for 127.0.0.1 and localhost, made by the openssl tool.
// Empty, with the reason in `whyNot`, when the tool or Qt's TLS backend is missing.
std::optional<TlsIdentity> makeSelfSignedIdentity(QString* whyNot = nullptr);

// An HTTP/1.1 server on 127.0.0.1 and a free port, run by the test's own event loop. Each
// connection carries one request and is closed after the answer. Unrouted requests get 404.
class LoopbackHttpServer
{
public:
    explicit LoopbackHttpServer(std::optional<TlsIdentity> tls = std::nullopt);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const;
    QString origin() const; // "http://127.0.0.1:PORT" or "https://..."
    QUrl url(const QString& pathAndQuery = {}) const;

    // `path` is matched against the encoded path; method "*" takes any method.
    void on(QByteArray method, QByteArray path, RequestHandler handler);
    void onAny(RequestHandler handler);

    QList<ReceivedRequest> requests() const;
    int openConnections() const;
    // Spin the event loop until the condition holds or the time is up.
    bool waitForRequests(qsizetype count, int timeoutMs = 5000) const;
    bool waitForConnectionsClosed(int timeoutMs = 5000) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A port on 127.0.0.1 that nothing listens on (it was free a moment ago).
quint16 closedLoopbackPort();

} // namespace varnek::testing
