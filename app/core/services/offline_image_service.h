#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace varnek {

class AppDatabase;
class HttpClient;
class HttpCancelToken;

// The service's timers, replaceable so tests can fire them at will.
class ServiceTimers
{
public:
    virtual ~ServiceTimers() = default;
    // Starts, or restarts, the timer of that name.
    virtual void start(const QString& name, std::chrono::milliseconds interval, bool repeat,
                       std::function<void()> callback) = 0;
    virtual void stop(const QString& name) = 0;
};

struct OfflineImageSyncProgress
{
    bool isRunning = false;
    int total = 0;
    int done = 0;
    std::optional<QString> currentName;
    bool isComplete = false;
    std::optional<QString> error;

    double fraction() const;
    int percentage() const;
};

struct OfflineImageStats
{
    int totalProducts = 0;
    int cachedProducts = 0;
    int missingProducts = 0;
    int totalCategories = 0;
    int cachedCategories = 0;
    int missingCategories = 0;

    bool operator==(const OfflineImageStats&) const = default;
};

// One picture to fetch.
struct ImageTask
{
    qint64 id = 0;
    QString name;
    QString url; // trimmed
    bool isProduct = true;
    QString kind;
};

// Fills the local image store with every picture that a live product or category names but
// the store lacks: in bulk on a timer, and one by one when a thumbnail asks. Writes the hash
// into the row of the database it was downloading for.
class OfflineImageService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds firstRunDelay{5'000};
    static constexpr std::chrono::milliseconds periodicInterval{600'000};
    static constexpr std::chrono::milliseconds debounceDelay{3'000};
    static constexpr std::chrono::milliseconds requestTimeout{15'000};
    static constexpr qint64 defaultMaxImageBytes = 20LL * 1024 * 1024;
    static constexpr int minImageBytes = 32;

    static OfflineImageService& instance();

    explicit OfflineImageService(QObject* parent = nullptr);
    ~OfflineImageService() override;

    // Replaces the database handle and restarts the automatic runs. A different database
    // (a store switch) cancels every download still running for the old one.
    void init(AppDatabase* database);
    void startAutoWatcher();
    void triggerAutoCache(std::chrono::milliseconds delay = debounceDelay);
    QCoro::Task<int> downloadAllMissingImages(bool force = false, bool silent = false);
    QCoro::Task<OfflineImageStats> getStats(bool force = false);
    void cancel();
    void cacheProductOnDemand(qint64 id, QString name, QString imageUrl);
    void cacheCategoryOnDemand(qint64 id, QString name, QString imageUrl);

    // A fetchable address for a catalogue row's image_url, or none. Only http(s) and inline
    // "data:image/" addresses come out: another scheme ("file:", "ftp:") is refused.
    static std::optional<QUrl> cleanAndParseUrl(const QString& text);

    // Settings: the origin that addresses beginning with "/" are joined to (the maker's API).
    static void setVendorApiOrigin(QString origin);
    static QString vendorApiOrigin();

    void setTimers(std::unique_ptr<ServiceTimers> timers);
    void setMaxImageBytes(qint64 bytes) { m_maxImageBytes = bytes; }
    void setExtraCaCertificates(QList<QSslCertificate> certificates)
    {
        m_extraCa = std::move(certificates);
    }

    const OfflineImageSyncProgress& progress() const { return m_progress; }
    int cachedCount() const { return m_cachedCount; }
    const std::optional<OfflineImageStats>& stats() const { return m_stats; }
    int onDemandInFlight() const { return int(m_inFlight.size()); }

Q_SIGNALS:
    void progressChanged();
    void cachedCountChanged();
    void statsChanged();
    // An on-demand download ended (stored or not), for whoever waits on it.
    void onDemandFinished(const QString& key, bool stored);

private:
    struct Binding;
    struct Run;

    QCoro::Task<bool> downloadAndSave(HttpClient& client, ImageTask task,
                                      std::shared_ptr<Binding> binding);
    QCoro::Task<> worker(std::shared_ptr<Run> run, HttpClient& client);
    QCoro::Task<> runOnDemand(QString key, ImageTask task);
    QCoro::Task<QList<ImageTask>> candidates(std::shared_ptr<Binding> binding, bool force);
    QCoro::Task<bool> isStored(QString hash, QString kind);
    std::unique_ptr<HttpClient> makeClient() const;
    std::shared_ptr<Binding> bindingNow() const;
    void setProgress(OfflineImageSyncProgress progress);
    void setCachedCount(int count);

    QPointer<AppDatabase> m_database;
    std::shared_ptr<Binding> m_binding;
    std::unique_ptr<ServiceTimers> m_timers;
    OfflineImageSyncProgress m_progress;
    int m_cachedCount = 0;
    std::optional<OfflineImageStats> m_stats;
    std::optional<OfflineImageStats> m_lastStats;
    qint64 m_lastStatsAtMs = 0;
    bool m_cancel = false;
    QSet<QString> m_inFlight;
    qint64 m_maxImageBytes = defaultMaxImageBytes;
    QList<QSslCertificate> m_extraCa;
};

} // namespace varnek
