#include "platform/single_instance.h"

#include "platform/atomic_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSingleInstance, "varnek.single_instance", QtInfoMsg)

namespace varnek {
namespace {

const QByteArray kAnswer = QByteArrayLiteral("ok\n");
// A peer that connects and says nothing is dropped after this long.
constexpr int kPeerPatienceMs = 5000;

} // namespace

SingleInstance::SingleInstance(QString supportFolder, QObject* parent)
    : QObject(parent), m_folder(std::move(supportFolder)),
      m_lock(std::make_unique<QLockFile>(QDir(m_folder).filePath(QStringLiteral("instance.lock"))))
{
    // Held for the whole run, so its age says nothing; only a dead holder makes it stale.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QByteArray SingleInstance::handoverLine()
{
    return QByteArrayLiteral("varnek-pos/bring-forward\n");
}

QString SingleInstance::serverNameFor(const QString& supportFolder)
{
    // The same folder reached through a link must give the same name, or a second start
    // would find the lock held and nobody to hand over to.
    QString path = QFileInfo(supportFolder).canonicalFilePath();
    if (path.isEmpty())
        path = QFileInfo(supportFolder).absoluteFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    // Independent of the session's environment (a runtime folder, say), which two starts by
    // the same user need not share: the lock is what they share, so the name must follow it.
    return QStringLiteral("varnek-pos-") + QString::fromLatin1(hash);
}

QString SingleInstance::listeningPath() const
{
    return m_server ? m_server->fullServerName() : QString();
}

SingleInstance::Claim SingleInstance::claim(int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (m_lock->tryLock(0)) {
            // Made by QLockFile with the umask's mode; every file of the folder is private.
            restrictToOwner(QDir(m_folder).filePath(QStringLiteral("instance.lock")));
            listen();
            return Claim::primary;
        }
        // A lock file that is there belongs to a copy that holds the folder, even when it
        // could not be read (its holder may be writing it right now): only a lock that
        // cannot be made at all lets this copy run without the guard.
        const bool lockFileThere = QFileInfo::exists(
            QDir(m_folder).filePath(QStringLiteral("instance.lock")));
        if (m_lock->error() != QLockFile::LockFailedError && !lockFileThere) {
            m_lockProblem = QStringLiteral("cannot create %1 (%2)")
                                .arg(QDir(m_folder).filePath(QStringLiteral("instance.lock")),
                                     m_lock->error() == QLockFile::PermissionError
                                         ? QStringLiteral("permission denied")
                                         : QStringLiteral("unknown error"));
            qCWarning(lcSingleInstance).noquote()
                << m_lockProblem << "- running without the one-copy guard";
            return Claim::primary;
        }
        const int left = waitMs - int(waited.elapsed());
        if (left <= 0)
            break;
        if (handOver(left))
            return Claim::handedOver;
        // The running copy may still be starting (locked, not listening yet) or just ending.
        QThread::msleep(std::min(50, std::max(1, waitMs - int(waited.elapsed()))));
        if (waited.elapsed() >= waitMs)
            break;
    }
    qCWarning(lcSingleInstance) << "another copy holds" << m_folder << "and did not answer";
    return Claim::heldElsewhere;
}

bool SingleInstance::listen()
{
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverNameFor(m_folder);
    // We hold the lock, so a socket of this name was left by a copy that died.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        qCWarning(lcSingleInstance)
            << "cannot listen for later starts on" << name << ":" << server->errorString();
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

bool SingleInstance::handOver(int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    const auto left = [&] { return std::max(1, waitMs - int(waited.elapsed())); };
    // The socket lies in the shared temporary folder: one that another user put there under
    // our name is not the running copy, and telling it anything would end this start.
    const QString name = serverNameFor(m_folder);
    const QString path = QDir(QDir::tempPath()).filePath(name);
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid != ::getuid()) {
        qCWarning(lcSingleInstance) << path << "belongs to another user; not handing over to it";
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(std::min(1000, left())))
        return false;
    socket.write(handoverLine());
    if (!socket.waitForBytesWritten(left()))
        return false;
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() < kAnswer.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(left()))
            break;
        answer += socket.read(kAnswer.size() - answer.size());
    }
    return answer == kAnswer;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readHandover(socket); });
        QTimer::singleShot(kPeerPatienceMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        readHandover(socket);
    }
}

void SingleInstance::readHandover(QLocalSocket* socket)
{
    const QByteArray expected = handoverLine();
    const QByteArray pending = socket->peek(socket->bytesAvailable());
    if (pending.size() > expected.size() || !expected.startsWith(pending)) {
        // Not one of ours: it gets no answer and brings nothing forward.
        qCWarning(lcSingleInstance) << "ignored a local peer that did not ask for a handover";
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (pending.size() < expected.size())
        return;
    socket->read(expected.size());
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->write(kAnswer);
    socket->disconnectFromServer();
    qCInfo(lcSingleInstance) << "a later start over" << m_folder << "handed over";
    Q_EMIT handoverRequested();
}

} // namespace varnek
