#include "support/loopback_http_server.h"

#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace varnek::testing {
namespace {

bool sameName(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Decodes a chunked body starting at `from`; empty when it is not complete yet.
std::optional<QByteArray> decodeChunked(const QByteArray& buffer, qsizetype from)
{
    QByteArray body;
    qsizetype at = from;
    for (;;) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", at);
        if (lineEnd < 0)
            return std::nullopt;
        bool ok = false;
        const qint64 size =
            buffer.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return body; // malformed: take what there is rather than wait forever
        at = lineEnd + 2;
        if (size == 0)
            return buffer.indexOf("\r\n", at) >= 0 ? std::optional(body) : std::nullopt;
        if (buffer.size() < at + size + 2)
            return std::nullopt;
        body += buffer.mid(at, size);
        at += size + 2;
    }
}

} // namespace

// ---- requests and replies ----

QByteArray ReceivedRequest::path() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray ReceivedRequest::rawQuery() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

QList<std::pair<QString, QString>> ReceivedRequest::queryItems() const
{
    QList<std::pair<QString, QString>> items;
    const QByteArray query = rawQuery();
    if (query.isEmpty())
        return items;
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return items;
}

QByteArray ReceivedRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

bool ReceivedRequest::hasHeader(QByteArrayView name) const
{
    return std::any_of(headers.cbegin(), headers.cend(),
                       [name](const auto& entry) { return sameName(entry.first, name); });
}

CannedReply CannedReply::text(int status, QByteArray body, QByteArray contentType)
{
    CannedReply reply;
    reply.status = status;
    reply.headers.append({"Content-Type", std::move(contentType)});
    reply.body = std::move(body);
    return reply;
}

CannedReply CannedReply::json(int status, QByteArray body)
{
    return text(status, std::move(body), "application/json");
}

CannedReply CannedReply::redirect(int status, QByteArray location)
{
    CannedReply reply = text(status, "moved");
    reply.headers.append({"Location", std::move(location)});
    return reply;
}

// ---- server ----

namespace {

class Listener final : public QTcpServer
{
public:
    std::optional<TlsIdentity> tls;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (tls) {
            auto* socket = new QSslSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
            socket->setLocalCertificate(tls->certificate);
            socket->setPrivateKey(tls->key);
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            socket->startServerEncryption();
            addPendingConnection(socket);
        } else {
            auto* socket = new QTcpSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
            addPendingConnection(socket);
        }
    }
};

struct Route
{
    QByteArray method;
    QByteArray path;
    RequestHandler handler;
};

} // namespace

struct LoopbackHttpServer::Private
{
    Listener listener;
    QList<Route> routes;
    RequestHandler fallback;
    QList<ReceivedRequest> requests;
    int open = 0;

    CannedReply answer(const ReceivedRequest& request) const
    {
        for (const Route& route : routes) {
            if ((route.method == "*" || route.method == request.method)
                && route.path == request.path())
                return route.handler(request);
        }
        if (fallback)
            return fallback(request);
        return CannedReply::text(404, "no route");
    }

    void accept(QTcpSocket* socket);
};

namespace {

// One connection: reads one request, hands it to the server, writes the canned reply.
class Connection final : public QObject
{
public:
    Connection(QTcpSocket* socket, std::function<CannedReply(const ReceivedRequest&)> serve)
        : QObject(socket), m_socket(socket), m_serve(std::move(serve))
    {
        connect(socket, &QIODevice::readyRead, this, [this] { onReadyRead(); });
    }

private:
    void onReadyRead()
    {
        m_buffer += m_socket->readAll();
        if (m_answered)
            return;
        if (!m_headRead) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = m_buffer.left(end).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            m_request.method = requestLine.value(0);
            m_request.target = requestLine.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    m_request.headers.append(
                        {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            m_bodyStart = end + 4;
            m_headRead = true;
        }
        if (m_request.header("Transfer-Encoding").toLower().contains("chunked")) {
            const std::optional<QByteArray> body = decodeChunked(m_buffer, m_bodyStart);
            if (!body)
                return;
            m_request.body = *body;
        } else {
            const qint64 length = m_request.header("Content-Length").toLongLong();
            if (m_buffer.size() - m_bodyStart < length)
                return;
            m_request.body = m_buffer.mid(m_bodyStart, length);
        }
        m_answered = true;
        m_reply = m_serve(m_request);
        if (m_reply.neverAnswer)
            return;
        if (m_reply.closeWithoutAnswer) {
            m_socket->disconnectFromHost();
            return;
        }
        if (m_reply.delayMs > 0)
            QTimer::singleShot(m_reply.delayMs, this, [this] { writeHead(); });
        else
            writeHead();
    }

    void writeHead()
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_reply.status) + ' '
                          + reasonPhrase(m_reply.status) + "\r\n";
        bool hasLength = false;
        for (const auto& [name, value] : m_reply.headers) {
            head += name + ": " + value + "\r\n";
            hasLength = hasLength || sameName(name, "Content-Length");
        }
        switch (m_reply.framing) {
        case CannedReply::Framing::ContentLength:
            if (!hasLength)
                head += "Content-Length: " + QByteArray::number(m_reply.body.size()) + "\r\n";
            break;
        case CannedReply::Framing::Chunked: head += "Transfer-Encoding: chunked\r\n"; break;
        case CannedReply::Framing::UntilClose: break;
        }
        head += "Connection: close\r\n\r\n";
        m_socket->write(head);
        if (m_request.method == "HEAD") {
            m_socket->disconnectFromHost();
            return;
        }
        m_end = m_reply.body.size();
        if (m_reply.stallAfter)
            m_end = std::min(m_end, *m_reply.stallAfter);
        if (m_reply.closeAfter)
            m_end = std::min(m_end, *m_reply.closeAfter);
        writeBodyFrom(0);
    }

    void writeBodyFrom(qint64 offset)
    {
        const qint64 piece = m_reply.pieceBytes > 0 ? m_reply.pieceBytes : m_end;
        while (offset < m_end) {
            const QByteArray data = m_reply.body.mid(offset, std::min(piece, m_end - offset));
            if (m_reply.framing == CannedReply::Framing::Chunked)
                m_socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
            else
                m_socket->write(data);
            offset += data.size();
            if (offset < m_end && m_reply.pieceIntervalMs > 0) {
                QTimer::singleShot(m_reply.pieceIntervalMs, this,
                                   [this, offset] { writeBodyFrom(offset); });
                return;
            }
        }
        if (m_reply.stallAfter)
            return;
        if (!m_reply.closeAfter && m_reply.framing == CannedReply::Framing::Chunked)
            m_socket->write("0\r\n\r\n");
        m_socket->disconnectFromHost();
    }

    QTcpSocket* m_socket;
    std::function<CannedReply(const ReceivedRequest&)> m_serve;
    QByteArray m_buffer;
    bool m_headRead = false;
    bool m_answered = false;
    qsizetype m_bodyStart = 0;
    qint64 m_end = 0;
    ReceivedRequest m_request;
    CannedReply m_reply;
};

} // namespace

void LoopbackHttpServer::Private::accept(QTcpSocket* socket)
{
    ++open;
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, socket] {
        --open;
        socket->deleteLater();
    });
    new Connection(socket, [this](const ReceivedRequest& request) {
        requests.append(request);
        return answer(request);
    });
}

LoopbackHttpServer::LoopbackHttpServer(std::optional<TlsIdentity> tls)
    : d(std::make_unique<Private>())
{
    d->listener.tls = std::move(tls);
    QObject::connect(&d->listener, &QTcpServer::newConnection, &d->listener, [this] {
        while (QTcpSocket* socket = d->listener.nextPendingConnection())
            d->accept(socket);
    });
    const bool listening = d->listener.listen(QHostAddress::LocalHost, 0);
    Q_ASSERT_X(listening, "LoopbackHttpServer", "cannot listen on 127.0.0.1");
    Q_UNUSED(listening);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    d->listener.close();
    // Sockets are children of the listener; stop counting them before they go.
    for (QTcpSocket* socket : d->listener.findChildren<QTcpSocket*>())
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
}

quint16 LoopbackHttpServer::port() const { return d->listener.serverPort(); }

QString LoopbackHttpServer::origin() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(d->listener.tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

QUrl LoopbackHttpServer::url(const QString& pathAndQuery) const
{
    return QUrl(origin() + pathAndQuery);
}

void LoopbackHttpServer::on(QByteArray method, QByteArray path, RequestHandler handler)
{
    d->routes.append(Route{std::move(method), std::move(path), std::move(handler)});
}

void LoopbackHttpServer::onAny(RequestHandler handler) { d->fallback = std::move(handler); }

QList<ReceivedRequest> LoopbackHttpServer::requests() const { return d->requests; }

int LoopbackHttpServer::openConnections() const { return d->open; }

bool LoopbackHttpServer::waitForRequests(qsizetype count, int timeoutMs) const
{
    return QTest::qWaitFor([this, count] { return d->requests.size() >= count; }, timeoutMs);
}

bool LoopbackHttpServer::waitForConnectionsClosed(int timeoutMs) const
{
    return QTest::qWaitFor([this] { return d->open == 0; }, timeoutMs);
}

quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// ---- TLS ----

std::optional<TlsIdentity> makeSelfSignedIdentity(QString* whyNot)
{
    auto fail = [whyNot](const QString& why) -> std::optional<TlsIdentity> {
        if (whyNot)
            *whyNot = why;
        return std::nullopt;
    };
    if (!QSslSocket::supportsSsl())
        return fail(QStringLiteral("Qt has no working TLS backend"));
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return fail(QStringLiteral("the openssl tool is not installed"));

    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess process;
    process.start(openssl,
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=Varnek loopback test"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return fail(QStringLiteral("openssl failed: %1")
                        .arg(QString::fromLocal8Bit(process.readAllStandardError())));

    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certPath);
    QFile keyFile(keyPath);
    if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("openssl wrote no usable certificate"));
    QSslKey key(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        return fail(QStringLiteral("Qt cannot read the generated key"));
    return TlsIdentity{certificates.first(), key};
}

} // namespace varnek::testing
