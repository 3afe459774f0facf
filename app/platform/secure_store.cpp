#include "platform/secure_store.h"

#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "platform/file_lock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <sys/stat.h>

#include <functional>

Q_LOGGING_CATEGORY(lcSecureStore, "varnek.secure_store", QtInfoMsg)

namespace varnek {

// --- memory -----------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    const auto it = m_values.constFind(key);
    co_return it == m_values.constEnd() ? std::nullopt : std::optional(*it);
}

QCoro::Task<bool> MemorySecureStore::write(QString key, QString value)
{
    m_values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> MemorySecureStore::remove(QString key)
{
    m_values.remove(key);
    co_return true;
}

// --- file -------------------------------------------------------------------------------------

namespace {

// Takes group and other bits off; true when there were some to take.
bool tighten(const QString& path, mode_t allowed)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {};
    if (::stat(name.constData(), &info) != 0 || (info.st_mode & 077) == 0)
        return false;
    if (::chmod(name.constData(), info.st_mode & allowed) != 0)
        qCWarning(lcSecureStore) << "cannot restrict" << path << "to its owner";
    return true;
}

// The folder is created owner-only rather than narrowed afterwards, and the file inside
// is always created 0600 by the atomic writer. A support folder made by others is usually
// open to reading, so narrowing it is routine; a secrets file open to others is not.
void securePlaceFor(const QString& filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    if (tighten(folder, 0700))
        qCInfo(lcSecureStore) << folder << "is now open to its owner only";
    if (tighten(filePath, 0600))
        qCWarning(lcSecureStore) << filePath
                                 << "was readable by other users; now by its owner only";
}

struct SecretsFile
{
    enum class State { Missing, Read, Damaged, Unreadable };
    State state = State::Missing;
    QHash<QString, QString> values;
    QByteArray bytes;
};

SecretsFile loadSecrets(const QString& path)
{
    securePlaceFor(path);
    SecretsFile secrets;
    const FileContents file = readWholeFile(path);
    if (file.state == FileContents::State::Missing)
        return secrets;
    if (file.state == FileContents::State::Unreadable) {
        secrets.state = SecretsFile::State::Unreadable;
        qCWarning(lcSecureStore) << "cannot read" << path << ":" << file.error;
        return secrets;
    }
    secrets.bytes = file.bytes;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        secrets.state = SecretsFile::State::Damaged;
        qCWarning(lcSecureStore) << path << "is damaged; it reads as empty";
        return secrets;
    }
    secrets.state = SecretsFile::State::Read;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) {
            secrets.values.insert(it.key(), it.value().toString());
        } else {
            secrets.state = SecretsFile::State::Damaged;
            qCWarning(lcSecureStore) << path << "holds an entry that is not text:" << it.key();
        }
    }
    return secrets;
}

bool saveSecrets(const QString& path, const SecretsFile& loaded,
                 const QHash<QString, QString>& values)
{
    if (loaded.state == SecretsFile::State::Unreadable) {
        qCWarning(lcSecureStore) << "not writing" << path << "because it could not be read";
        return false;
    }
    if (loaded.state == SecretsFile::State::Damaged) {
        const QString copy = keepDamagedCopy(path, loaded.bytes, FileAccess::OwnerOnly);
        if (copy.isEmpty()) {
            qCWarning(lcSecureStore)
                << "cannot keep a copy of the damaged" << path << "so it is not written over";
            return false;
        }
        qCWarning(lcSecureStore) << "damaged" << path << "kept as" << copy;
    }
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), it.value());
    QString error;
    if (!writeFileAtomically(path, QJsonDocument(object).toJson(), FileAccess::OwnerOnly, &error)) {
        qCWarning(lcSecureStore).noquote() << error;
        return false;
    }
    return true;
}

std::optional<QString> readSecret(const QString& path, const QString& key)
{
    const SecretsFile secrets = loadSecrets(path);
    const auto it = secrets.values.constFind(key);
    return it == secrets.values.constEnd() ? std::nullopt : std::optional(*it);
}

// Re-reads the file under its lock and writes back what it holds now with the one change,
// so a secret written meanwhile by another process or another store object is kept.
bool changeSecrets(const QString& path, const QString& what,
                   const std::function<bool(QHash<QString, QString>&)>& change)
{
    securePlaceFor(path);
    const FileWriteLock lock(path);
    if (!lock.acquired()) {
        qCWarning(lcSecureStore).noquote() << "not stored:" << what << "-" << lock.error();
        return false;
    }
    const SecretsFile secrets = loadSecrets(path);
    if (secrets.state == SecretsFile::State::Unreadable) {
        qCWarning(lcSecureStore) << "not writing" << path << "because it could not be read";
        return false;
    }
    QHash<QString, QString> values = secrets.values;
    if (!change(values))
        return true;
    if (saveSecrets(path, secrets, values))
        return true;
    qCWarning(lcSecureStore) << "not stored:" << what;
    return false;
}

bool writeSecret(const QString& path, const QString& key, const QString& value)
{
    return changeSecrets(path, key, [&](QHash<QString, QString>& values) {
        values.insert(key, value);
        return true;
    });
}

bool removeSecret(const QString& path, const QString& key)
{
    return changeSecrets(path, key, [&](QHash<QString, QString>& values) {
        // A key that is not there needs no write.
        return values.remove(key) > 0;
    });
}

template <typename T, typename Work>
QFuture<T> runOn(QThreadPool& pool, Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

} // namespace

FileSecureStore::FileSecureStore(QString filePath)
    : m_path(std::move(filePath)), m_worker(std::make_unique<QThreadPool>())
{
    // One thread: a write and the read after it must happen in that order.
    m_worker->setMaxThreadCount(1);
}

FileSecureStore::~FileSecureStore() = default;

// Each future is made in a statement of its own: GCC 12 destroys a lambda that is a
// temporary inside a co_await expression twice.
QCoro::Task<std::optional<QString>> FileSecureStore::read(QString key)
{
    const auto done = runOn<std::optional<QString>>(
        *m_worker, [path = m_path, key] { return readSecret(path, key); });
    co_return co_await done;
}

QCoro::Task<bool> FileSecureStore::write(QString key, QString value)
{
    const auto done = runOn<bool>(
        *m_worker, [path = m_path, key, value] { return writeSecret(path, key, value); });
    co_return co_await done;
}

QCoro::Task<bool> FileSecureStore::remove(QString key)
{
    const auto done = runOn<bool>(*m_worker,
                                  [path = m_path, key] { return removeSecret(path, key); });
    co_return co_await done;
}

// --- keychain ---------------------------------------------------------------------------------

namespace {

const QString kKeychainService = QStringLiteral("com.varnek.pos");

struct DeleteLater
{
    void operator()(QObject* object) const { object->deleteLater(); }
};
template <typename Job>
using JobPointer = std::unique_ptr<Job, DeleteLater>;

template <typename Job>
JobPointer<Job> makeJob(const QString& key)
{
    JobPointer<Job> job(new Job(kKeychainService));
    // Owned here, so the job is still there to ask for its result after it finished.
    job->setAutoDelete(false);
    // Our own file store is the fallback; QtKeychain's would keep secrets in plain text.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<void> finish(QKeychain::Job* job)
{
    // Started from the event loop, so finished() cannot come before we listen for it.
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    const auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await finish(job.get());
    if (job->error() == QKeychain::NoError)
        co_return job->textData();
    if (job->error() != QKeychain::EntryNotFound)
        qCWarning(lcSecureStore) << "keychain read failed for" << key << ":" << job->errorString();
    co_return std::nullopt;
}

QCoro::Task<bool> KeychainSecureStore::write(QString key, QString value)
{
    const auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await finish(job.get());
    if (job->error() == QKeychain::NoError)
        co_return true;
    qCWarning(lcSecureStore) << "keychain write failed for" << key << ":" << job->errorString();
    co_return false;
}

QCoro::Task<bool> KeychainSecureStore::remove(QString key)
{
    const auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await finish(job.get());
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
        co_return true;
    qCWarning(lcSecureStore) << "keychain remove failed for" << key << ":" << job->errorString();
    co_return false;
}

// --- choosing ---------------------------------------------------------------------------------

namespace {

// This QtKeychain has no availability check, so we ask the session bus whether a Secret
// Service runs or can be started. A connection of our own, made from the current address,
// because libdbus remembers the session address of its first connection for good.
bool secretServiceOnSessionBus()
{
    const QString connectionName = QStringLiteral("varnek-secret-service-probe");
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    bool found = false;
    {
        const QDBusConnection bus = address.isEmpty()
                                        ? QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                                        connectionName)
                                        : QDBusConnection::connectToBus(address, connectionName);
        if (bus.isConnected() && bus.interface()) {
            const QString service = QStringLiteral("org.freedesktop.secrets");
            found = bus.interface()->isServiceRegistered(service).value()
                    || bus.interface()->activatableServiceNames().value().contains(service);
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return found;
}

} // namespace

std::unique_ptr<SecureStore> SecureStore::createDefault()
{
    if (secretServiceOnSessionBus())
        return std::make_unique<KeychainSecureStore>();
    const QString path = AppFolders::support() + QStringLiteral("/secure_store.json");
    qCInfo(lcSecureStore) << "no Secret Service on the session bus; secrets are kept in" << path;
    return std::make_unique<FileSecureStore>(path);
}

} // namespace varnek
