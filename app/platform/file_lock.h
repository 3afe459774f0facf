#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace varnek {

// Holds "<path>.lock" for the life of the object, so that everyone who re-reads, merges and
// rewrites `path` (other processes, other objects over the same file, other threads) takes
// turns. A lock left by a process that died is taken over. Waits up to `waitMs` for a live
// holder; when the lock cannot be had in that time, or cannot be made at all (the folder is
// missing or read-only), acquired() is false and error() says why.
class FileWriteLock
{
public:
    explicit FileWriteLock(const QString& path, int waitMs = 5000);
    ~FileWriteLock();
    FileWriteLock(const FileWriteLock&) = delete;
    FileWriteLock& operator=(const FileWriteLock&) = delete;

    bool acquired() const { return m_acquired; }
    const QString& error() const { return m_error; }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_acquired = false;
    QString m_error;
};

} // namespace varnek
