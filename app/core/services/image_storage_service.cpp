#include "core/services/image_storage_service.h"

#include "core/services/background_work.h"
#include "core/services/image_compression_service.h"
#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "platform/detached_task.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace varnek {

ImageStorageService& ImageStorageService::instance()
{
    static ImageStorageService service;
    return service;
}

QString ImageStorageService::computeHash(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool ImageStorageService::isValidHash(const QString& hash)
{
    if (hash.size() != 64)
        return false;
    for (const QChar c : hash) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

bool ImageStorageService::isValidKind(const QString& kind)
{
    return kind == kindProducts || kind == kindCategories || kind == kindCustomers;
}

QString ImageStorageService::joinPath(const QString& root, const QString& hash, const QString& kind)
{
    return root + QLatin1Char('/') + kind + QLatin1Char('/') + hash.left(2) + QLatin1Char('/')
           + hash + QStringLiteral(".jpg");
}

QCoro::Task<QString> ImageStorageService::root()
{
    // Returned as a copy: QCoro's co_return moves out of any non-const lvalue it is given.
    if (m_root)
        co_return QString(*m_root);
    const auto done = runInBackground<QString>([] {
        QString path = AppFolders::support() + QStringLiteral("/images");
        QDir().mkpath(path);
        return path;
    });
    const QString path = co_await done;
    m_root = path;
    co_return path;
}

void ImageStorageService::warmUp()
{
    auto resolving = root();
    runDetached(QStringLiteral("boot/imageStore"), std::move(resolving));
}

void ImageStorageService::forgetRoot() { m_root.reset(); }

QCoro::Task<std::optional<QString>> ImageStorageService::pathForHash(QString hash, QString kind)
{
    if (!isValidHash(hash) || !isValidKind(kind))
        co_return std::nullopt;
    const QString base = co_await root();
    co_return joinPath(base, hash, kind);
}

std::optional<QString> ImageStorageService::fastPathForHashSync(const QString& hash,
                                                                const QString& kind) const
{
    if (!m_root || !isValidHash(hash) || !isValidKind(kind))
        return std::nullopt;
    return joinPath(*m_root, hash, kind);
}

QCoro::Task<std::optional<QString>> ImageStorageService::fileForHash(QString hash, QString kind)
{
    const std::optional<QString> path = co_await pathForHash(hash, kind);
    if (!path)
        co_return std::nullopt;
    const QString candidate = *path;
    const auto done = runInBackground<bool>([candidate] { return QFileInfo(candidate).isFile(); });
    const bool exists = co_await done;
    co_return exists ? std::optional<QString>(candidate) : std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> ImageStorageService::readBytes(QString hash, QString kind)
{
    const std::optional<QString> path = co_await pathForHash(hash, kind);
    if (!path)
        co_return std::nullopt;
    const QString candidate = *path;
    const auto done = runInBackground<QByteArray>([candidate] {
        FileContents contents = readWholeFile(candidate);
        // A missing or unreadable file answers the null array: no stored picture is empty.
        return contents.state == FileContents::State::Read ? contents.bytes : QByteArray();
    });
    const QByteArray bytes = co_await done;
    if (bytes.isNull())
        co_return std::nullopt;
    co_return bytes;
}

QCoro::Task<QString> ImageStorageService::saveBytes(QByteArray bytes, QString kind)
{
    if (bytes.isEmpty())
        throw std::invalid_argument("Cannot save empty image bytes");
    const QByteArray stored = co_await ImageCompressionService::compress(bytes);
    const QString hash = computeHash(stored);
    const std::optional<QString> path = co_await pathForHash(hash, kind);
    if (!path)
        throw std::logic_error("pathForHash returned null for non-empty hash");

    const QString target = *path;
    // Written under a temporary name and renamed, so a full disk or a crash never leaves a
    // half picture under a name that claims to be whole. An existing file is left alone:
    // the same name always means the same bytes.
    const auto done = runInBackground<QString>([target, stored]() -> QString {
        if (QFileInfo::exists(target))
            return {};
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return QStringLiteral("cannot create the folder of ") + target;
        QString error;
        if (!writeFileAtomically(target, stored, FileAccess::OwnerOnly, &error))
            return error.isEmpty() ? QStringLiteral("cannot write ") + target : error;
        return {};
    });
    const QString error = co_await done;
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    co_return hash;
}

} // namespace varnek
