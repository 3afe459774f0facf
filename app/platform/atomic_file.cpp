#include "platform/atomic_file.h"

#include <QDir>

#include <QRegularExpression>

#include <QDirIterator>

#include "platform/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnek {
namespace {

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Creates a new file that must not exist yet. The mode is given to open() itself, so an
// owner-only file is never readable by others, not even for an instant.
int createExclusive(const QByteArray& path, FileAccess access)
{
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
    int fd;
    do {
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes everything and waits until the disk has it; closes `fd` either way.
// Returns 0 or the errno of the first failure.
int writeSyncAndClose(int fd, const QByteArray& bytes)
{
    int error = 0;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        data += written;
        left -= written;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// A rename is only durable once the folder's entry is on disk too. The new contents are
// already in place when this runs, so a failure here does not make the write a failure.
void syncFolderOf(const QByteArray& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool prepareOwnerOnlyFile(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = createExclusive(name, FileAccess::OwnerOnly);
    if (fd >= 0) {
        ::close(fd);
        syncFolderOf(name);
        return true;
    }
    if (errno != EEXIST) {
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(path, errnoText(errno));
        return false;
    }
    if (!restrictToOwner(path)) {
        if (error)
            *error =
                QStringLiteral("cannot restrict %1 to its owner: %2").arg(path, errnoText(errno));
        return false;
    }
    return true;
}

bool restrictToOwner(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {};
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT;
    if ((info.st_mode & 077) == 0)
        return true;
    return ::chmod(name.constData(), info.st_mode & 07700) == 0;
}

FileContents readWholeFile(const QString& path)
{
    FileContents contents;
    QFile file(path);
    if (!file.exists())
        return contents;
    if (!file.open(QIODevice::ReadOnly)) {
        contents.state = FileContents::State::Unreadable;
        contents.error = file.errorString();
        return contents;
    }
    contents.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        contents.state = FileContents::State::Unreadable;
        contents.error = file.errorString();
        contents.bytes.clear();
        return contents;
    }
    contents.state = FileContents::State::Read;
    return contents;
}

namespace {

// The suffix writeFileAtomically gives its temporary files: ".tmp-" and a random number in
// base 36 (at most 13 digits for 64 bits).
const QRegularExpression& temporarySuffix()
{
    static const QRegularExpression suffix(QStringLiteral("\\.tmp-[0-9a-z]{1,13}$"));
    return suffix;
}

} // namespace

int removeInterruptedWrites(const QString& folder)
{
    int removed = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (temporarySuffix().match(it.fileName()).hasMatch() && QFile::remove(path))
            ++removed;
    }
    return removed;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access,
                         QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary;
    int fd = -1;
    // A random name so that a temporary file left by a crash never blocks the next write.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = target + ".tmp-"
                    + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = createExclusive(temporary, access);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot create a temporary file beside %1: %2")
                         .arg(path, errnoText(errno));
        return false;
    }

    int failure = writeSyncAndClose(fd, bytes);
    if (failure == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.constData());
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, errnoText(failure));
        return false;
    }
    syncFolderOf(target);
    return true;
}

QString keepDamagedCopy(const QString& path, const QByteArray& bytes, FileAccess access)
{
    const QString base = path + QStringLiteral(".damaged-")
                         + Clock::current().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString copy = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        const QByteArray name = QFile::encodeName(copy);
        const int fd = createExclusive(name, access);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        if (writeSyncAndClose(fd, bytes) != 0) {
            ::unlink(name.constData());
            return {};
        }
        syncFolderOf(name);
        return copy;
    }
    return {};
}

} // namespace varnek
