#include "platform/file_lock.h"

#include "platform/atomic_file.h"

#include <QDeadlineTimer>
#include <QLockFile>
#include <QThread>

#include <algorithm>

namespace varnek {

FileWriteLock::FileWriteLock(const QString& path, int waitMs)
    : m_lock(std::make_unique<QLockFile>(path + QStringLiteral(".lock")))
{
    // A merge and write takes milliseconds; a lock file that old belongs to no live writer
    // (a holder that died is recognised at once by its process id).
    m_lock->setStaleLockTime(30000);
    // Asked again every few milliseconds rather than through tryLock's own wait, which
    // sleeps 100 ms and then ever longer: a writer that holds the lock for a millisecond at
    // a time would leave such a waiter out for seconds.
    const QDeadlineTimer deadline(waitMs);
    int pauseMs = 1;
    while (!(m_acquired = m_lock->tryLock(0))) {
        if (m_lock->error() != QLockFile::LockFailedError || deadline.hasExpired())
            break;
        QThread::msleep(pauseMs);
        pauseMs = std::min(pauseMs * 2, 8);
    }
    if (m_acquired) {
        // QLockFile makes the file with the umask's mode; it names our process and host,
        // which is nobody else's business in a private folder.
        restrictToOwner(path + QStringLiteral(".lock"));
        return;
    }
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        m_error = QStringLiteral("%1.lock is held by another writer").arg(path);
        break;
    case QLockFile::PermissionError:
        m_error = QStringLiteral("cannot create %1.lock: permission denied").arg(path);
        break;
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        m_error = QStringLiteral("cannot create %1.lock").arg(path);
        break;
    }
}

FileWriteLock::~FileWriteLock() = default;

} // namespace varnek
