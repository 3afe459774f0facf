#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace varnek {

// One running program per support folder. Two copies over one folder would each write
// back their own view of the preferences, secrets and stores and lose the other's changes,
// so a second start only asks the running copy to come forward and then ends.
//
// The running copy holds "<folder>/instance.lock" (a lock left by a copy that died is
// taken over) and listens on a local socket whose name is derived from the folder's path,
// reachable by the same user only. A later start finds the lock held, connects to that
// socket, sends the handover line and waits for the running copy's answer.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        // This process now holds the folder; handoverRequested tells of later starts.
        primary,
        // Another copy holds the folder and has been asked to come forward: end with 0.
        handedOver,
        // Another copy holds the folder but did not take the handover (it hangs, or its
        // socket is gone): this process must not run over the folder either.
        heldElsewhere,
    };

    explicit SingleInstance(QString supportFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder or hands over to the copy that has it. Blocks for at most about
    // `waitMs` while the other copy is still starting or answering.
    Claim claim(int waitMs = 10000);

    // When the lock could not even be made (a read-only folder), the program runs on as
    // primary, since nothing can be written there anyway; this says why.
    const QString& lockProblem() const { return m_lockProblem; }

    // The local socket's name for a folder: a hash of its absolute path, so that two
    // folders never share one, short enough for the socket path limit. Qt places it in the
    // temporary folder.
    static QString serverNameFor(const QString& supportFolder);

    // Where this copy listens for later starts; empty when it does not.
    QString listeningPath() const;

    // What a later start sends, one line.
    static QByteArray handoverLine();

Q_SIGNALS:
    // A later start over the same folder asked this copy to come forward.
    void handoverRequested();

private:
    bool listen();
    bool handOver(int waitMs);
    void onNewConnection();
    void readHandover(QLocalSocket* socket);

    const QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QString m_lockProblem;
};

} // namespace varnek
