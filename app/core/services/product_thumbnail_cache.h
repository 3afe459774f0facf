#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <list>
#include <optional>

namespace varnek {

// The process-wide caches behind every product thumbnail: where a stored picture lives,
// whether a file exists and the inline pictures read from the database. They live apart from
// the widget so that services (the offline download, the relay) can tell them about new
// files without including a widget header. UI thread only.
class ProductThumbnailCache
{
public:
    static constexpr int existsCacheLimit = 3000;
    static constexpr int inlineLimit = 300;
    static constexpr int inlineLimitFastMode = 100;

    static ProductThumbnailCache& instance();

    static QString hashKey(const QString& hash, const QString& kind);

    void setCachedPath(const QString& hash, const QString& kind, const QString& path);
    std::optional<QString> cachedPath(const QString& hash, const QString& kind) const;
    void forgetCachedPath(const QString& hash, const QString& kind);
    void invalidatePath(const QString& path);
    void invalidateHash(const QString& hash);

    // Whether the file exists, asked of the disk once and then remembered.
    bool exists(const QString& path);

    // Bytes, an empty array for a remembered "no inline picture", or none when unknown.
    std::optional<QByteArray> inlineBytes(qint64 productId) const;
    void putInline(qint64 productId, std::optional<QByteArray> bytes, bool fastMode);
    void invalidateInline(qint64 productId);
    bool beginInlineRead(qint64 productId); // false when a read is already under way
    void endInlineRead(qint64 productId);
    int inlineCount() const { return int(m_inlineOrder.size()); }

    void trimCacheForFastMode(bool clearAll);
    void clearAll();

private:
    QHash<QString, QString> m_hashPaths;
    QHash<QString, bool> m_exists;
    std::list<qint64> m_inlineOrder; // oldest first
    QHash<qint64, std::pair<std::list<qint64>::iterator, std::optional<QByteArray>>> m_inline;
    QSet<qint64> m_inlineInFlight;
};

} // namespace varnek
