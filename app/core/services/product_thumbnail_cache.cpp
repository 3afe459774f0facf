#include "core/services/product_thumbnail_cache.h"

#include <QFileInfo>

namespace varnek {

ProductThumbnailCache& ProductThumbnailCache::instance()
{
    static ProductThumbnailCache cache;
    return cache;
}

QString ProductThumbnailCache::hashKey(const QString& hash, const QString& kind)
{
    return hash + QStringLiteral("::") + kind;
}

void ProductThumbnailCache::setCachedPath(const QString& hash, const QString& kind,
                                          const QString& path)
{
    m_hashPaths.insert(hashKey(hash, kind), path);
}

std::optional<QString> ProductThumbnailCache::cachedPath(const QString& hash,
                                                         const QString& kind) const
{
    const auto it = m_hashPaths.constFind(hashKey(hash, kind));
    if (it == m_hashPaths.constEnd())
        return std::nullopt;
    return *it;
}

void ProductThumbnailCache::forgetCachedPath(const QString& hash, const QString& kind)
{
    m_hashPaths.remove(hashKey(hash, kind));
}

void ProductThumbnailCache::invalidatePath(const QString& path)
{
    if (!path.isEmpty())
        m_exists.remove(path);
}

void ProductThumbnailCache::invalidateHash(const QString& hash)
{
    if (hash.isEmpty())
        return;
    const QString prefix = hash + QStringLiteral("::");
    for (auto it = m_hashPaths.begin(); it != m_hashPaths.end();) {
        if (it.key().startsWith(prefix))
            it = m_hashPaths.erase(it);
        else
            ++it;
    }
}

bool ProductThumbnailCache::exists(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (const auto it = m_exists.constFind(path); it != m_exists.constEnd())
        return *it;
    if (m_exists.size() > existsCacheLimit)
        m_exists.clear();
    const bool found = QFileInfo(path).isFile();
    m_exists.insert(path, found);
    return found;
}

std::optional<QByteArray> ProductThumbnailCache::inlineBytes(qint64 productId) const
{
    const auto it = m_inline.constFind(productId);
    if (it == m_inline.constEnd())
        return std::nullopt;
    return it->second ? *it->second : QByteArray();
}

void ProductThumbnailCache::putInline(qint64 productId, std::optional<QByteArray> bytes,
                                      bool fastMode)
{
    invalidateInline(productId);
    m_inlineOrder.push_back(productId);
    m_inline.insert(productId, {std::prev(m_inlineOrder.end()), std::move(bytes)});
    const int limit = fastMode ? inlineLimitFastMode : inlineLimit;
    while (int(m_inlineOrder.size()) > limit) {
        m_inline.remove(m_inlineOrder.front());
        m_inlineOrder.pop_front();
    }
}

void ProductThumbnailCache::invalidateInline(qint64 productId)
{
    const auto it = m_inline.find(productId);
    if (it == m_inline.end())
        return;
    m_inlineOrder.erase(it->first);
    m_inline.erase(it);
}

bool ProductThumbnailCache::beginInlineRead(qint64 productId)
{
    if (m_inlineInFlight.contains(productId))
        return false;
    m_inlineInFlight.insert(productId);
    return true;
}

void ProductThumbnailCache::endInlineRead(qint64 productId) { m_inlineInFlight.remove(productId); }

void ProductThumbnailCache::trimCacheForFastMode(bool clearAll)
{
    if (clearAll) {
        m_inline.clear();
        m_inlineOrder.clear();
        m_exists.clear();
        return;
    }
    while (int(m_inlineOrder.size()) > inlineLimitFastMode) {
        m_inline.remove(m_inlineOrder.front());
        m_inlineOrder.pop_front();
    }
}

void ProductThumbnailCache::clearAll()
{
    m_hashPaths.clear();
    m_exists.clear();
    m_inline.clear();
    m_inlineOrder.clear();
    m_inlineInFlight.clear();
}

} // namespace varnek
