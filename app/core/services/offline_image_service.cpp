#include "core/services/offline_image_service.h"

#include "core/database/app_database.h"
#include "core/services/image_storage_service.h"
#include "core/services/product_thumbnail_cache.h"
#include "platform/clock.h"
#include "platform/detached_task.h"
#include "platform/http_client.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace varnek {

namespace {

const QString kDataImage = QStringLiteral("data:image/");

// A failure of the connection itself (refused, unreachable, name lookup): three in a row
// pause the bulk run, because the network is most likely down.
class NetworkFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The store the download was for is no longer the open one: nothing more may be written.
class StoreSwitched : public std::runtime_error
{
public:
    StoreSwitched() : std::runtime_error("the store was switched during the download") {}
};

bool isNetworkErrorText(const QString& text)
{
    const QString lower = text.toLower();
    return lower.contains(QStringLiteral("failed host lookup"))
           || lower.contains(QStringLiteral("network is unreachable"))
           || lower.contains(QStringLiteral("connection refused"))
           || lower.contains(QStringLiteral("os error"));
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

class QtServiceTimers final : public ServiceTimers
{
public:
    void start(const QString& name, std::chrono::milliseconds interval, bool repeat,
               std::function<void()> callback) override
    {
        stop(name);
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(!repeat);
        timer->setInterval(interval);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(callback));
        timer->start();
        m_timers.insert_or_assign(name, std::move(timer));
    }
    void stop(const QString& name) override { m_timers.erase(name); }

private:
    std::map<QString, std::unique_ptr<QTimer>> m_timers;
};

QString& vendorOrigin()
{
    static QString origin;
    return origin;
}

} // namespace

// The database a download writes to, fixed when it starts; the token ends its requests when
// that database stops being the open one.
struct OfflineImageService::Binding
{
    QPointer<AppDatabase> database;
    HttpCancelToken token;
    bool switched = false;
};

struct OfflineImageService::Run
{
    QList<ImageTask> tasks;
    std::shared_ptr<Binding> binding;
    int next = 0;
    int done = 0;
    int failed = 0;
    int networkErrorsInARow = 0;
};

double OfflineImageSyncProgress::fraction() const
{
    if (total < 1)
        return 0.0;
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

int OfflineImageSyncProgress::percentage() const { return int(std::lround(fraction() * 100.0)); }

OfflineImageService& OfflineImageService::instance()
{
    static OfflineImageService* service = new OfflineImageService();
    return *service;
}

OfflineImageService::OfflineImageService(QObject* parent)
    : QObject(parent), m_timers(std::make_unique<QtServiceTimers>())
{}

OfflineImageService::~OfflineImageService()
{
    if (m_binding) {
        m_binding->switched = true;
        m_binding->token.cancel();
    }
}

void OfflineImageService::setVendorApiOrigin(QString origin)
{
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    vendorOrigin() = std::move(origin);
}

QString OfflineImageService::vendorApiOrigin() { return vendorOrigin(); }

void OfflineImageService::setTimers(std::unique_ptr<ServiceTimers> timers)
{
    m_timers = std::move(timers);
}

void OfflineImageService::init(AppDatabase* database)
{
    if (m_binding && m_binding->database != database) {
        // A store switch: what was being fetched for the old store must not land in the new
        // one's rows, nor keep the old one busy.
        m_binding->switched = true;
        m_binding->token.cancel();
        m_cancel = true;
        m_binding.reset();
        m_lastStats.reset();
    }
    m_database = database;
    if (!m_binding && database) {
        m_binding = std::make_shared<Binding>();
        m_binding->database = database;
    }
    startAutoWatcher();
}

std::shared_ptr<OfflineImageService::Binding> OfflineImageService::bindingNow() const
{
    return m_database ? m_binding : nullptr;
}

void OfflineImageService::startAutoWatcher()
{
    m_timers->stop(QStringLiteral("periodic"));
    m_timers->stop(QStringLiteral("firstRun"));
    m_timers->start(QStringLiteral("firstRun"), firstRunDelay, false,
                    [this] { triggerAutoCache(); });
    m_timers->start(QStringLiteral("periodic"), periodicInterval, true,
                    [this] { triggerAutoCache(); });
}

void OfflineImageService::triggerAutoCache(std::chrono::milliseconds delay)
{
    m_timers->stop(QStringLiteral("debounce"));
    m_timers->start(QStringLiteral("debounce"), delay, false, [this] {
        if (m_progress.isRunning)
            return;
        auto run = downloadAllMissingImages(false, true);
        runDetached(QStringLiteral("offlineImages/auto"), std::move(run));
    });
}

void OfflineImageService::cancel() { m_cancel = true; }

void OfflineImageService::setProgress(OfflineImageSyncProgress progress)
{
    m_progress = std::move(progress);
    Q_EMIT progressChanged();
}

void OfflineImageService::setCachedCount(int count)
{
    m_cachedCount = count;
    Q_EMIT cachedCountChanged();
}

std::optional<QUrl> OfflineImageService::cleanAndParseUrl(const QString& raw)
{
    QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(kDataImage)) {
        const QUrl url(text);
        return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
    }
    // Only web addresses are fetched: a row that names "file:///etc/passwd" or another
    // scheme is refused instead of being turned into something we would open.
    static const QRegularExpression otherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(//)?"));
    if (const auto match = otherScheme.match(text); match.hasMatch()) {
        const QString scheme = match.captured(0).section(QLatin1Char(':'), 0, 0).toLower();
        const bool hostAndPort =
            match.captured(1).isEmpty()
            && QRegularExpression(QStringLiteral("^[^:/]+:\\d+(/|$)")).match(text).hasMatch();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && !hostAndPort)
            return std::nullopt;
    }
    if (text.startsWith(QLatin1Char('/'))) {
        if (vendorOrigin().isEmpty())
            return std::nullopt;
        text = vendorOrigin() + text;
    } else if (!text.startsWith(QLatin1String("http://"))
               && !text.startsWith(QLatin1String("https://"))) {
        text = QStringLiteral("https://") + text;
    }
    auto usable = [](const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        return url.isValid()
               && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
               && !url.authority().isEmpty() && !url.host().isEmpty();
    };
    if (!text.contains(QLatin1Char(' '))) {
        const QUrl strict(text, QUrl::StrictMode);
        if (usable(strict))
            return strict;
    }
    // Spaces and other characters a URI may not hold are percent-encoded, reserved ones kept.
    const QUrl tolerant(text, QUrl::TolerantMode);
    const QUrl encoded(tolerant.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    if (usable(encoded))
        return encoded;
    return std::nullopt;
}

std::unique_ptr<HttpClient> OfflineImageService::makeClient() const
{
    HttpClientOptions options;
    options.transferTimeout = requestTimeout;
    options.deadline = requestTimeout;
    options.maxRedirects = 3;
    options.maxResponseBytes = m_maxImageBytes;
    options.extraCaCertificates = m_extraCa;
    return std::make_unique<HttpClient>(std::move(options));
}

QCoro::Task<bool> OfflineImageService::downloadAndSave(HttpClient& client, ImageTask task,
                                                       std::shared_ptr<Binding> binding)
{
    if (!binding || !binding->database)
        co_return false;
    const QString name = quoted(task.name);
    try {
        QByteArray bytes;
        const QString url = task.url.trimmed();
        if (url.startsWith(kDataImage)) {
            QString base64 = url.mid(url.lastIndexOf(QLatin1Char(',')) + 1);
            base64.remove(QRegularExpression(QStringLiteral("\\s")));
            const auto decoded = QByteArray::fromBase64Encoding(
                base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || decoded.decoded.size() < minImageBytes)
                co_return false;
            bytes = decoded.decoded;
        } else {
            const std::optional<QUrl> parsed = cleanAndParseUrl(url);
            if (!parsed || parsed->scheme().startsWith(QLatin1String("data"))) {
                qDebug().noquote()
                    << QStringLiteral("⚠️ [OfflineImageService] Invalid URL for ") + name
                           + QStringLiteral(": ") + url;
                co_return false;
            }
            HttpRequest request = HttpRequest::get(parsed->toString(QUrl::FullyEncoded));
            request.setHeader(
                "User-Agent",
                "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
                "like Gecko) Chrome/124.0.0.0 Safari/537.36 VarnekPOS/1.0");
            request.setHeader("Accept",
                              "image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8");
            request.setHeader("Accept-Language", "ar,fr,en;q=0.9");
            request.setHeader("Cache-Control", "no-cache");
            request.cancelToken = binding->token;
            request.transferTimeout = requestTimeout;
            request.deadline = requestTimeout;
            request.maxResponseBytes = m_maxImageBytes;

            auto first = client.send(request);
            HttpResult result = co_await std::move(first);
            if (binding->switched)
                throw StoreSwitched();
            const bool transportFailure = !result.hasResponse()
                                          && !result.isError(HttpError::Kind::Cancelled)
                                          && !result.isError(HttpError::Kind::TooLarge)
                                          && !result.isError(HttpError::Kind::BadUrl);
            if (transportFailure) {
                // One more plain attempt: some hosts refuse browser-like headers.
                HttpRequest plain = HttpRequest::get(request.target);
                plain.cancelToken = binding->token;
                plain.transferTimeout = requestTimeout;
                plain.deadline = requestTimeout;
                plain.maxResponseBytes = m_maxImageBytes;
                auto second = client.send(std::move(plain));
                result = co_await std::move(second);
                if (binding->switched)
                    throw StoreSwitched();
            }
            if (!result.hasResponse()) {
                const HttpError& error = result.error();
                if (error.kind == HttpError::Kind::TooLarge
                    || error.kind == HttpError::Kind::Redirect
                    || error.kind == HttpError::Kind::BadUrl) {
                    qDebug().noquote() << QStringLiteral("⚠️ [OfflineImageService] Refused ")
                                              + name + QStringLiteral(": ") + error.message;
                    co_return false;
                }
                const QString text = HttpError::kindName(error.kind) + QStringLiteral(": ")
                                     + error.message;
                if (error.kind == HttpError::Kind::Connection)
                    throw NetworkFailure(text.toStdString());
                throw std::runtime_error(text.toStdString());
            }
            const HttpResponse& response = result.response();
            if (response.statusCode != 200 || response.body.isEmpty()) {
                qDebug().noquote() << QStringLiteral("⚠️ [OfflineImageService] HTTP ")
                                          + QString::number(response.statusCode)
                                          + QStringLiteral(" for ") + name + QStringLiteral(": ")
                                          + url;
                co_return false;
            }
            const QString contentType =
                QString::fromLatin1(response.header("content-type")).toLower();
            if (contentType.contains(QStringLiteral("text/html"))
                || contentType.contains(QStringLiteral("application/json"))) {
                qDebug().noquote()
                    << QStringLiteral("⚠️ [OfflineImageService] Non-image content (")
                           + contentType + QStringLiteral(") for ") + name;
                co_return false;
            }
            if (response.body.size() < minImageBytes) {
                qDebug().noquote()
                    << QStringLiteral("⚠️ [OfflineImageService] Image bytes too small (")
                           + QString::number(response.body.size()) + QStringLiteral(") for ")
                           + name;
                co_return false;
            }
            bytes = response.body;
        }

        ImageStorageService& store = ImageStorageService::instance();
        auto saving = store.saveBytes(bytes, task.kind);
        const QString hash = co_await std::move(saving);
        auto locating = store.pathForHash(hash, task.kind);
        const std::optional<QString> path = co_await std::move(locating);
        if (binding->switched || !binding->database)
            throw StoreSwitched();

        // A local note of where the picture is: no sync stamp moves and nothing is pushed.
        const QString table = task.isProduct ? QStringLiteral("products")
                                             : QStringLiteral("categories");
        auto writing = binding->database->execute(
            QStringLiteral("UPDATE %1 SET image_hash = ? WHERE id = ?").arg(table), {hash, task.id},
            {table});
        co_await std::move(writing);
        if (path) {
            ProductThumbnailCache::instance().setCachedPath(hash, task.kind, *path);
            ProductThumbnailCache::instance().invalidatePath(*path);
        }
        co_return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("⚠️ [OfflineImageService] Failed to cache ") + name
                                  + QStringLiteral(": ") + QString::fromUtf8(e.what());
        throw;
    }
}

QCoro::Task<bool> OfflineImageService::isStored(QString hash, QString kind)
{
    if (hash.isEmpty())
        co_return false;
    if (const auto path = ImageStorageService::instance().fastPathForHashSync(hash, kind);
        path && ProductThumbnailCache::instance().exists(*path))
        co_return true;
    auto finding = ImageStorageService::instance().fileForHash(hash, kind);
    const auto file = co_await std::move(finding);
    co_return file.has_value();
}

QCoro::Task<QList<ImageTask>> OfflineImageService::candidates(std::shared_ptr<Binding> binding,
                                                              bool force)
{
    QList<ImageTask> tasks;
    for (const bool isProduct : {true, false}) {
        const QString table = isProduct ? QStringLiteral("products") : QStringLiteral("categories");
        const QString kind = isProduct ? ImageStorageService::kindProducts
                                       : ImageStorageService::kindCategories;
        auto reading = binding->database->select(
            QStringLiteral(
                "SELECT id, name, image_url, image_hash FROM %1 WHERE deleted_at IS NULL "
                "AND image_url IS NOT NULL AND image_url != ''")
                .arg(table));
        const SqlRows rows = co_await std::move(reading);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QString url = rows.value(i, QStringLiteral("image_url")).toString().trimmed();
            if (url.isEmpty())
                continue;
            const QString hash = rows.value(i, QStringLiteral("image_hash")).toString();
            if (!force) {
                auto checking = isStored(hash, kind);
                if (co_await std::move(checking))
                    continue;
            }
            tasks.append(ImageTask{rows.value(i, QStringLiteral("id")).toLongLong(),
                                   rows.value(i, QStringLiteral("name")).toString(), url, isProduct,
                                   kind});
        }
        if (binding->switched)
            throw StoreSwitched();
    }
    co_return tasks;
}

QCoro::Task<> OfflineImageService::worker(std::shared_ptr<Run> run, HttpClient& client)
{
    while (!m_cancel && !run->binding->switched && run->next < run->tasks.size()) {
        const ImageTask task = run->tasks[run->next++];
        try {
            auto downloading = downloadAndSave(client, task, run->binding);
            if (co_await std::move(downloading)) {
                ++run->done;
                run->networkErrorsInARow = 0;
            } else {
                ++run->failed;
            }
        } catch (const NetworkFailure&) {
            ++run->failed;
            if (++run->networkErrorsInARow >= 3) {
                qDebug().noquote() << QStringLiteral(
                    "🛑 [OfflineImageService] No internet connection — pausing auto download");
                m_cancel = true;
                co_return;
            }
        } catch (const std::exception& e) {
            ++run->failed;
            if (isNetworkErrorText(QString::fromUtf8(e.what()))
                && ++run->networkErrorsInARow >= 3) {
                qDebug().noquote() << QStringLiteral(
                    "🛑 [OfflineImageService] No internet connection — pausing auto download");
                m_cancel = true;
                co_return;
            }
        }
        if (!m_cancel && !run->binding->switched)
            setProgress({true, int(run->tasks.size()), run->done, task.name, false, std::nullopt});
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    }
}

QCoro::Task<int> OfflineImageService::downloadAllMissingImages(bool force, bool silent)
{
    const std::shared_ptr<Binding> binding = bindingNow();
    if (!binding)
        co_return 0;
    if (m_progress.isRunning) {
        if (!silent)
            qDebug().noquote() << QStringLiteral(
                "ℹ️ [OfflineImageService] Download already in progress");
        co_return 0;
    }
    m_cancel = false;
    // Marked as running before the first suspension, so a second start is refused.
    m_progress.isRunning = true;
    try {
        auto listing = candidates(binding, force);
        const QList<ImageTask> tasks = co_await std::move(listing);
        if (tasks.isEmpty()) {
            setProgress({false, 0, 0, std::nullopt, true, std::nullopt});
            if (!silent)
                qDebug().noquote() << QStringLiteral(
                    "🟢 [OfflineImageService] All images are already cached locally!");
            co_return 0;
        }
        const int count = int(tasks.size());
        qDebug().noquote() << QStringLiteral("📥 [OfflineImageService] Auto-caching ")
                                  + QString::number(count) + QStringLiteral(" missing images...");
        setProgress({true, count, 0, std::nullopt, false, std::nullopt});

        auto run = std::make_shared<Run>();
        run->tasks = tasks;
        run->binding = binding;
        {
            const std::unique_ptr<HttpClient> client = makeClient();
            const int workers = count == 1 ? 1 : 2;
            std::vector<QCoro::Task<>> running;
            for (int i = 0; i < workers; ++i)
                running.push_back(worker(run, *client));
            for (auto& task : running)
                co_await std::move(task);
        }
        if (binding->switched)
            throw StoreSwitched();

        auto counting = getStats(true);
        const OfflineImageStats stats = co_await std::move(counting);
        setCachedCount(stats.cachedProducts + stats.cachedCategories);
        setProgress({false, count, run->done, std::nullopt, true, std::nullopt});
        qDebug().noquote() << QStringLiteral(
                                  "✅ [OfflineImageService] Finished offline caching! Done: ")
                                  + QString::number(run->done) + QStringLiteral(", Failed: ")
                                  + QString::number(run->failed) + QStringLiteral(", Total: ")
                                  + QString::number(count);
        co_return run->done;
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        qDebug().noquote() << QStringLiteral("🔴 [OfflineImageService] Bulk download error: ")
                                  + error;
        setProgress({false, 0, 0, std::nullopt, true, error});
        co_return 0;
    }
}

QCoro::Task<OfflineImageStats> OfflineImageService::getStats(bool force)
{
    const std::shared_ptr<Binding> binding = bindingNow();
    if (!binding)
        co_return OfflineImageStats{};
    const qint64 now = Clock::current().elapsedMs();
    if (!force && m_lastStats && now - m_lastStatsAtMs < 25'000)
        co_return OfflineImageStats(*m_lastStats); // a copy: co_return would move from it
    try {
        OfflineImageStats stats;
        for (const bool isProduct : {true, false}) {
            const QString table = isProduct ? QStringLiteral("products")
                                            : QStringLiteral("categories");
            const QString kind = isProduct ? ImageStorageService::kindProducts
                                           : ImageStorageService::kindCategories;
            auto reading = binding->database->select(
                QStringLiteral("SELECT id, image_url, image_hash FROM %1 WHERE deleted_at IS NULL "
                               "AND image_url IS NOT NULL AND image_url != ''")
                    .arg(table));
            const SqlRows rows = co_await std::move(reading);
            int cached = 0;
            int missing = 0;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (rows.value(i, QStringLiteral("image_url")).toString().trimmed().isEmpty())
                    continue;
                auto checking = isStored(rows.value(i, QStringLiteral("image_hash")).toString(),
                                         kind);
                if (co_await std::move(checking))
                    ++cached;
                else
                    ++missing;
            }
            (isProduct ? stats.cachedProducts : stats.cachedCategories) = cached;
            (isProduct ? stats.missingProducts : stats.missingCategories) = missing;
            (isProduct ? stats.totalProducts : stats.totalCategories) = cached + missing;
        }
        if (binding->switched)
            co_return OfflineImageStats{};
        setCachedCount(stats.cachedProducts + stats.cachedCategories);
        m_lastStats = stats;
        m_lastStatsAtMs = Clock::current().elapsedMs();
        m_stats = stats;
        Q_EMIT statsChanged();
        co_return stats;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("⚠️ [OfflineImageService] getStats error: ")
                                  + QString::fromUtf8(e.what());
        co_return OfflineImageStats{};
    }
}

void OfflineImageService::cacheProductOnDemand(qint64 id, QString name, QString imageUrl)
{
    const QString url = imageUrl.trimmed();
    const QString key = QStringLiteral("prod_") + QString::number(id);
    if (url.isEmpty() || m_inFlight.contains(key))
        return;
    m_inFlight.insert(key);
    auto running = runOnDemand(key,
                               ImageTask{id, name, url, true, ImageStorageService::kindProducts});
    runDetached(QStringLiteral("offlineImages/onDemand"), std::move(running));
}

void OfflineImageService::cacheCategoryOnDemand(qint64 id, QString name, QString imageUrl)
{
    const QString url = imageUrl.trimmed();
    const QString key = QStringLiteral("cat_") + QString::number(id);
    if (url.isEmpty() || m_inFlight.contains(key))
        return;
    m_inFlight.insert(key);
    auto running = runOnDemand(
        key, ImageTask{id, name, url, false, ImageStorageService::kindCategories});
    runDetached(QStringLiteral("offlineImages/onDemand"), std::move(running));
}

QCoro::Task<> OfflineImageService::runOnDemand(QString key, ImageTask task)
{
    bool stored = false;
    try {
        const std::unique_ptr<HttpClient> client = makeClient();
        auto downloading = downloadAndSave(*client, task, bindingNow());
        stored = co_await std::move(downloading);
        if (stored) {
            setCachedCount(m_cachedCount + 1);
            qDebug().noquote()
                << (task.isProduct
                        ? QStringLiteral("🖼️ [OfflineImageService] On-demand cached product ")
                        : QStringLiteral(
                            "🖼️ [OfflineImageService] On-demand cached category "))
                       + quoted(task.name);
        }
    } catch (...) {
        // Already logged by the download; a later request may try again.
    }
    m_inFlight.remove(key);
    Q_EMIT onDemandFinished(key, stored);
}

} // namespace varnek
