#include "shared/widgets/product_thumbnail.h"

#include "core/database/app_database.h"
#include "core/database/queries/product_queries.h"
#include "core/services/background_work.h"
#include "core/services/image_compression_service.h"
#include "core/services/image_storage_service.h"
#include "core/services/offline_image_service.h"
#include "core/services/product_thumbnail_cache.h"
#include "core/theme/app_theme.h"
#include "platform/detached_task.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

#include <qcoro/qcorofuture.h>

#include <cmath>
#include <stdexcept>

namespace varnek {

namespace {

const QString kProducts = QStringLiteral("products");

bool fastMode() { return !(AppTheme::motionEnabled() && AppTheme::effectsEnabled()); }

ProductThumbnailCache& caches() { return ProductThumbnailCache::instance(); }

// Decodes so that the shorter side is the decode size (never larger than the picture), which
// bounds the memory of what is kept for drawing whatever the stored picture's size.
QImage decodeWith(QImageReader& reader, int size)
{
    // A picture whose header claims a huge size is refused before it is decoded.
    reader.setAllocationLimit(ImageCompressionService::decodeLimitMiB);
    const QSize original = reader.size();
    if (original.isValid() && std::min(original.width(), original.height()) > size) {
        reader.setScaledSize(original.scaled(size, size, Qt::KeepAspectRatioByExpanding));
    }
    return reader.read();
}

// The process-wide watch of which live products carry inline bytes, and the news that an
// inline read has finished, shared by every thumbnail.
class InlineWatch : public QObject
{
    Q_OBJECT
public:
    static InlineWatch& instance()
    {
        static InlineWatch* watch = new InlineWatch();
        return *watch;
    }

    void setDatabase(AppDatabase* database)
    {
        if (m_subscription)
            m_subscription->cancel();
        m_subscription.reset();
        m_ids.reset();
        m_database = database;
        if (!database)
            return;
        ProductQueries queries(*database);
        StreamListener<QSet<qint64>> listener;
        listener.onData = [this](QSet<qint64> ids) {
            if (m_ids && *m_ids == ids)
                return;
            m_ids = std::move(ids);
            Q_EMIT idsChanged();
        };
        m_subscription = queries.watchInlineImageIds()(std::move(listener));
    }

    AppDatabase* database() const { return m_database; }
    const std::optional<QSet<qint64>>& ids() const { return m_ids; }
    void announceLoaded(qint64 id) { Q_EMIT inlineLoaded(id); }

Q_SIGNALS:
    void idsChanged();
    void inlineLoaded(qint64 id);

private:
    QPointer<AppDatabase> m_database;
    std::shared_ptr<Subscription> m_subscription;
    std::optional<QSet<qint64>> m_ids;
};

} // namespace

ProductThumbnail::ProductThumbnail(Product product, int size, Fit fit, QWidget* placeholder,
                                   QWidget* parent)
    : QWidget(parent), m_product(std::move(product)), m_size(size), m_fit(fit),
      m_placeholder(placeholder)
{
    if (m_placeholder) {
        m_placeholder->setParent(this);
        m_placeholder->hide();
    }
    connect(&InlineWatch::instance(), &InlineWatch::idsChanged, this,
            &ProductThumbnail::onInlineIdsChanged);
    connect(&InlineWatch::instance(), &InlineWatch::inlineLoaded, this, [this](qint64 id) {
        if (id == m_product.id)
            chooseSource();
    });
    chooseSource();
}

ProductThumbnail::~ProductThumbnail() = default;

int ProductThumbnail::decodeSize(int size)
{
    if (!fastMode())
        return size;
    return std::clamp(int(std::lround(size * 0.6)), 96, 150);
}

void ProductThumbnail::setDatabase(AppDatabase* database)
{
    InlineWatch::instance().setDatabase(database);
}

void ProductThumbnail::setCachedPath(const QString& hash, const QString& kind, const QString& path)
{
    caches().setCachedPath(hash, kind, path);
}

void ProductThumbnail::invalidatePath(const QString& path) { caches().invalidatePath(path); }

void ProductThumbnail::invalidateHash(const QString& hash) { caches().invalidateHash(hash); }

void ProductThumbnail::invalidateInline(qint64 productId) { caches().invalidateInline(productId); }

void ProductThumbnail::trimCacheForFastMode(bool clearAll)
{
    caches().trimCacheForFastMode(clearAll);
}

void ProductThumbnail::setProduct(Product product)
{
    const bool sameProduct = product.id == m_product.id;
    const bool edited = sameProduct && product.updatedAtSync != m_product.updatedAtSync;
    m_product = std::move(product);
    if (edited) {
        const auto& ids = InlineWatch::instance().ids();
        const auto cached = caches().inlineBytes(m_product.id);
        if ((ids && ids->contains(m_product.id)) || (!ids && cached && !cached->isEmpty()))
            loadInline(m_product.id); // the newer bytes replace the cached ones when they come
    }
    chooseSource();
}

void ProductThumbnail::onInlineIdsChanged() { chooseSource(); }

ProductThumbnail::Shown ProductThumbnail::shown() const
{
    if (!m_image.isNull())
        return Shown::Picture;
    return m_showingPlaceholder && m_placeholder ? Shown::Placeholder : Shown::Nothing;
}

QSize ProductThumbnail::sizeHint() const { return {m_size, m_size}; }

void ProductThumbnail::chooseSource()
{
    const qint64 id = m_product.id;
    if (m_product.imageBytes && !m_product.imageBytes->isEmpty()) {
        decodeBytes(*m_product.imageBytes, true);
        return;
    }
    if (const auto cached = caches().inlineBytes(id); cached && !cached->isEmpty()) {
        decodeBytes(*cached, true);
        return;
    }
    const auto& ids = InlineWatch::instance().ids();
    // A read can finish at once and rebuild this thumbnail from inside loadInline, so the
    // placeholder goes up first and a picture that arrived meanwhile is not covered again.
    if (ids && ids->contains(id)) {
        showPlaceholder();
        loadInline(id);
        return;
    }
    if (!ids && !caches().inlineBytes(id)) {
        loadInline(id);
        if (const auto arrived = caches().inlineBytes(id); arrived && !arrived->isEmpty())
            return;
    }

    const QString hash = m_product.imageHash.value_or(QString());
    if (hash.isEmpty()) {
        showFallback();
        return;
    }
    std::optional<QString> path;
    if (const auto remembered = caches().cachedPath(hash, kProducts);
        remembered && caches().exists(*remembered)) {
        path = remembered;
    } else if (const auto computed = ImageStorageService::instance().fastPathForHashSync(hash,
                                                                                         kProducts);
               computed && caches().exists(*computed)) {
        caches().setCachedPath(hash, kProducts, *computed);
        path = computed;
    }
    if (path) {
        decodeFile(*path, true);
        return;
    }
    showFallback();
    resolveHashAsync(hash);
}

void ProductThumbnail::showPlaceholder()
{
    ++m_generation; // whatever is still being decoded is no longer wanted
    m_image = QImage();
    m_showingPlaceholder = true;
    if (m_placeholder) {
        m_placeholder->setGeometry(rect());
        m_placeholder->show();
    }
    update();
}

void ProductThumbnail::showFallback()
{
    const QString imagePath = m_product.imagePath.value_or(QString());
    if (!imagePath.isEmpty() && caches().exists(imagePath)) {
        decodeFile(imagePath, false);
        return;
    }
    const QString url = m_product.imageUrl.value_or(QString()).trimmed();
    if (url.isEmpty()) {
        showPlaceholder();
        return;
    }
    OfflineImageService::instance().cacheProductOnDemand(m_product.id, m_product.name, url);
    if (!url.startsWith(QStringLiteral("data:image/"))) {
        // Shown once the background download has stored it and the row names its hash.
        showPlaceholder();
        return;
    }
    QString base64 = url.mid(url.lastIndexOf(QLatin1Char(',')) + 1);
    base64.remove(QRegularExpression(QStringLiteral("\\s")));
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) {
        showPlaceholder();
        return;
    }
    decodeBytes(decoded.decoded, false);
}

void ProductThumbnail::decodeBytes(QByteArray bytes, bool fallbackOnError)
{
    const quint64 generation = ++m_generation;
    const int size = decodeSize(m_size);
    QPointer<ProductThumbnail> self(this);
    auto decoding = [](QPointer<ProductThumbnail> target, quint64 wanted, QByteArray data, int side,
                       bool onError) -> QCoro::Task<> {
        const auto done = runInBackground<QImage>([data, side] {
            QBuffer buffer;
            buffer.setData(data);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            return decodeWith(reader, side);
        });
        QImage image = co_await done;
        if (target)
            target->applyDecoded(wanted, std::move(image), onError);
    };
    auto task = decoding(self, generation, std::move(bytes), size, fallbackOnError);
    runDetached(QStringLiteral("thumbnail/decode"), std::move(task));
}

void ProductThumbnail::decodeFile(QString path, bool fallbackOnError)
{
    const quint64 generation = ++m_generation;
    const int size = decodeSize(m_size);
    QPointer<ProductThumbnail> self(this);
    auto decoding = [](QPointer<ProductThumbnail> target, quint64 wanted, QString file, int side,
                       bool onError) -> QCoro::Task<> {
        const auto done = runInBackground<QImage>([file, side] {
            QImageReader reader(file);
            return decodeWith(reader, side);
        });
        QImage image = co_await done;
        if (target)
            target->applyDecoded(wanted, std::move(image), onError);
    };
    auto task = decoding(self, generation, std::move(path), size, fallbackOnError);
    runDetached(QStringLiteral("thumbnail/decode"), std::move(task));
}

void ProductThumbnail::applyDecoded(quint64 generation, QImage image, bool fallbackOnError)
{
    if (generation != m_generation)
        return;
    if (image.isNull()) {
        if (fallbackOnError)
            showFallback();
        else
            showPlaceholder();
        return;
    }
    // The old picture stayed until this one was ready, so a change never flashes empty.
    m_image = std::move(image);
    m_showingPlaceholder = false;
    if (m_placeholder)
        m_placeholder->hide();
    update();
}

void ProductThumbnail::loadInline(qint64 productId)
{
    AppDatabase* database = InlineWatch::instance().database();
    if (!database || !caches().beginInlineRead(productId))
        return;
    auto reading = [](QPointer<AppDatabase> source, qint64 id) -> QCoro::Task<> {
        std::optional<QByteArray> bytes;
        bool failed = false;
        try {
            if (!source)
                throw std::runtime_error("the database was closed");
            ProductQueries queries(*source);
            auto query = queries.getProductImageBytesById(id);
            bytes = co_await std::move(query);
        } catch (...) {
            failed = true;
        }
        const bool found = !failed && bytes && !bytes->isEmpty();
        caches().putInline(id, found ? bytes : std::nullopt, fastMode());
        caches().endInlineRead(id);
        if (found)
            InlineWatch::instance().announceLoaded(id);
    };
    auto task = reading(QPointer<AppDatabase>(database), productId);
    runDetached(QStringLiteral("thumbnail/inline"), std::move(task));
}

void ProductThumbnail::resolveHashAsync(QString storeHash)
{
    QPointer<ProductThumbnail> owner(this);
    auto resolving = [](QPointer<ProductThumbnail> target, QString key,
                        quint64 generation) -> QCoro::Task<> {
        const QString& hash = key;
        const QPointer<ProductThumbnail>& self = target;
        std::optional<QString> path;
        if (const auto remembered = caches().cachedPath(hash, kProducts);
            remembered && caches().exists(*remembered)) {
            path = remembered;
        } else {
            auto finding = ImageStorageService::instance().fileForHash(hash, kProducts);
            path = co_await std::move(finding);
            if (path)
                caches().setCachedPath(hash, kProducts, *path);
            else
                caches().forgetCachedPath(hash, kProducts);
        }
        if (!self || self->m_product.imageHash.value_or(QString()) != hash)
            co_return;
        if (path) {
            if (generation == self->m_generation || self->m_image.isNull())
                self->decodeFile(*path, true);
            co_return;
        }
        const QString url = self->m_product.imageUrl.value_or(QString()).trimmed();
        if (!url.isEmpty())
            OfflineImageService::instance().cacheProductOnDemand(self->m_product.id,
                                                                 self->m_product.name, url);
    };
    auto task = resolving(owner, std::move(storeHash), m_generation);
    runDetached(QStringLiteral("thumbnail/resolve"), std::move(task));
}

void ProductThumbnail::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_placeholder)
        m_placeholder->setGeometry(rect());
}

void ProductThumbnail::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    // Low filter quality, as for every thumbnail: the picture is already near its size.
    const QSizeF box = size();
    const QSizeF picture = m_image.size();
    const QSizeF drawn = picture.scaled(box, m_fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding
                                                                 : Qt::KeepAspectRatio);
    const QRectF target((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2,
                        drawn.width(), drawn.height());
    painter.setClipRect(rect());
    painter.drawImage(target, m_image);
}

} // namespace varnek

#include "product_thumbnail.moc"
