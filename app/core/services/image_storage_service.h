#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace varnek {

// The local store of pictures, one file per distinct picture, named by the SHA-256 of its
// bytes: <support>/images/<kind>/<first two hash digits>/<hash>.jpg. Rows keep only the hash.
class ImageStorageService
{
public:
    static inline const QString kindProducts = QStringLiteral("products");
    static inline const QString kindCategories = QStringLiteral("categories");
    static inline const QString kindCustomers = QStringLiteral("customers");

    static ImageStorageService& instance();

    // Lower-case hex SHA-256 of the bytes.
    static QString computeHash(const QByteArray& bytes);
    // Hashes come from synced rows, so only exactly 64 lower-case hex digits ever become a
    // path; anything else ("../x", upper case, a NUL) is refused rather than joined.
    static bool isValidHash(const QString& hash);
    static bool isValidKind(const QString& kind);

    // Compresses, hashes and stores the bytes (once); returns the hash. Throws
    // std::invalid_argument for empty bytes and std::runtime_error when the file cannot be
    // written or the hash yields no path.
    QCoro::Task<QString> saveBytes(QByteArray bytes, QString kind);
    // The file's path (resolving and creating the root first), or none for a refused hash.
    QCoro::Task<std::optional<QString>> pathForHash(QString hash, QString kind);
    // The same without touching the disk: none before the root has been resolved.
    std::optional<QString> fastPathForHashSync(const QString& hash, const QString& kind) const;
    // The path when the file exists.
    QCoro::Task<std::optional<QString>> fileForHash(QString hash, QString kind);
    // The file's bytes, or none when it is missing or unreadable.
    QCoro::Task<std::optional<QByteArray>> readBytes(QString hash, QString kind);

    // Resolves the root folder without waiting, so that the synchronous lookup works from
    // the first screens on.
    void warmUp();
    // Forgets the resolved root (tests point the support folder elsewhere).
    void forgetRoot();

private:
    QCoro::Task<QString> root();
    static QString joinPath(const QString& root, const QString& hash, const QString& kind);

    std::optional<QString> m_root;
};

} // namespace varnek
