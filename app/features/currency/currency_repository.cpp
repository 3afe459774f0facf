#include "features/currency/currency_repository.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>

#include "core/database/queries/settings_queries.h"
#include "core/database/seed_data.h"
#include "core/database/table_ops.h"
#include "core/providers/app_providers.h"
#include "platform/detached_task.h"

namespace varnek {

namespace {

const QString kMad = QStringLiteral("MAD");

bool hasAboveAscii(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x7F; });
}

bool hasArabicLetter(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

struct RepairMaps
{
    QHash<QString, QString> latinSymbol;
    QHash<QString, QString> arabicSymbol;
    QHash<QString, QString> arabicName;
};

// Derived once from the seeded catalogue: one table serves both the new files and the
// repair. The Arabic symbol map leaves out the codes whose symbol is not Arabic ($, €).
const RepairMaps& repairMaps()
{
    static const RepairMaps maps = [] {
        RepairMaps m;
        for (const SeedCurrency& c : seedCurrencies()) {
            const QString code = QString::fromUtf8(c.code);
            m.latinSymbol.insert(code, QString::fromUtf8(c.symbol));
            const QString symbolAr = QString::fromUtf8(c.symbolAr);
            if (hasArabicLetter(symbolAr))
                m.arabicSymbol.insert(code, symbolAr);
            m.arabicName.insert(code, QString::fromUtf8(c.nameAr));
        }
        return m;
    }();
    return maps;
}

AppDatabase& requireDatabase(const QPointer<AppDatabase>& db)
{
    if (!db)
        throw std::runtime_error("the database handle is gone");
    return *db;
}

} // namespace

QString builtInLatinSymbol(const QString& code) { return repairMaps().latinSymbol.value(code); }

QString builtInArabicSymbol(const QString& code) { return repairMaps().arabicSymbol.value(code); }

QString builtInArabicName(const QString& code) { return repairMaps().arabicName.value(code); }

CurrencyRepository::CurrencyRepository(AppDatabase& db) : m_db(&db) {}

CurrencyInfo CurrencyRepository::repair(const Currency& row)
{
    CurrencyInfo info;
    info.code = row.code;
    info.nameEn = row.nameEn;
    info.decimalDigits = static_cast<int>(row.decimalDigits);
    info.position = row.position;

    info.symbol = row.symbol;
    if (hasAboveAscii(info.symbol)) {
        if (const QString builtIn = builtInLatinSymbol(row.code); !builtIn.isEmpty())
            info.symbol = builtIn;
    }

    const QString storedAr = row.symbolAr.value_or(QString());
    if (hasArabicLetter(storedAr)) {
        info.symbolAr = storedAr;
    } else {
        const QString builtIn = builtInArabicSymbol(row.code);
        info.symbolAr = builtIn.isEmpty() ? info.symbol : builtIn;
    }

    info.nameAr = row.nameAr;
    if (!hasArabicLetter(info.nameAr)) {
        if (const QString builtIn = builtInArabicName(row.code); !builtIn.isEmpty())
            info.nameAr = builtIn;
    }
    return info;
}

CurrencyCacheData CurrencyRepository::cacheDataFor(const std::optional<BusinessSetting>& settings,
                                                   CurrencyInfo currency)
{
    CurrencyCacheData data;
    const bool isMad = currency.code == kMad;
    data.currency = std::move(currency);
    if (settings) {
        // Riyals are a way of counting dirhams: any other currency shows as it is.
        data.displayMode = isMad
                               ? settings->currencyDisplayMode.value_or(QStringLiteral("standard"))
                               : QStringLiteral("standard");
        data.riyalRatio = settings->riyalRatio.value_or(CurrencyCacheData::defaultRiyalRatio);
        data.riyalSymbolFr = settings->riyalSymbolFr.value_or(QStringLiteral("R"));
        data.riyalSymbolAr = settings->riyalSymbolAr.value_or(QStringLiteral("ر"));
    }
    return data;
}

QCoro::Task<CurrencyInfo> CurrencyRepository::getByCode(QString code)
{
    AppDatabase& db = requireDatabase(m_db);
    auto read = db.read([code](SqlConnection& c) {
        auto row = selectFirst<Currency>(
            c, QStringLiteral("SELECT * FROM currencies WHERE code = ? AND deleted_at IS NULL"),
            {code});
        if (!row)
            row = selectFirst<Currency>(
                c, QStringLiteral("SELECT * FROM currencies WHERE code = ?"), {kMad});
        return row;
    });
    const std::optional<Currency> row = co_await std::move(read);
    co_return row ? repair(*row) : CurrencyInfo::builtInMad();
}

QCoro::Task<QList<CurrencyInfo>> CurrencyRepository::getAll()
{
    AppDatabase& db = requireDatabase(m_db);
    auto read = db.read([](SqlConnection& c) {
        return selectRows<Currency>(
            c, QStringLiteral("SELECT * FROM currencies WHERE deleted_at IS NULL"));
    });
    const std::vector<Currency> rows = co_await std::move(read);
    QList<CurrencyInfo> all;
    all.reserve(static_cast<qsizetype>(rows.size()));
    for (const Currency& row : rows)
        all.append(repair(row));
    // QString's operator< compares UTF-16 code units: ascending character order.
    std::stable_sort(all.begin(), all.end(), [](const CurrencyInfo& a, const CurrencyInfo& b) {
        const bool aMad = a.code == kMad;
        const bool bMad = b.code == kMad;
        if (aMad != bMad)
            return aMad;
        return a.code < b.code;
    });
    co_return all;
}

const Provider<std::shared_ptr<CurrencyRepository>> currencyRepositoryProvider(
    QStringLiteral("currencyRepositoryProvider"), [](Ref& ref) {
        auto db = ref.watch(databaseProvider);
        // The repository keeps the handle it reads alive for as long as it is held.
        return std::shared_ptr<CurrencyRepository>(
            new CurrencyRepository(*db),
            [db](CurrencyRepository* repository) { delete repository; });
    });

const FutureProvider<QList<CurrencyInfo>> allCurrenciesStreamProvider(
    QStringLiteral("allCurrenciesStreamProvider"),
    [](Ref& ref) -> QCoro::Task<QList<CurrencyInfo>> {
        auto repository = ref.watch(currencyRepositoryProvider);
        return [](std::shared_ptr<CurrencyRepository> repo) -> QCoro::Task<QList<CurrencyInfo>> {
            if (!repo)
                throw std::runtime_error("no store database is open");
            auto all = repo->getAll();
            co_return co_await std::move(all);
        }(std::move(repository));
    });

namespace {

// Settings rows can follow each other faster than the catalogue answers; only the newest
// row may fill the cache, so an older answer arriving late is dropped.
struct ActiveCurrencyRun
{
    quint64 latest = 0;
    bool stopped = false;
};

QCoro::Task<> applySettings(std::shared_ptr<CurrencyRepository> repository,
                            std::optional<BusinessSetting> settings,
                            std::shared_ptr<ActiveCurrencyRun> run, quint64 ticket,
                            StreamEmitter<CurrencyInfo> emit)
{
    const QString code = settings ? settings->currencyCode.value_or(kMad) : kMad;
    CurrencyInfo currency;
    try {
        auto read = repository->getByCode(code);
        currency = co_await std::move(read);
    } catch (const std::exception& e) {
        if (!run->stopped && run->latest == ticket)
            emit.error(QString::fromUtf8(e.what()));
        co_return;
    }
    if (run->stopped || run->latest != ticket)
        co_return;
    ActiveCurrency::replace(CurrencyRepository::cacheDataFor(settings, currency));
    emit.data(std::move(currency));
}

} // namespace

const StreamProvider<CurrencyInfo> activeCurrencyProvider(
    QStringLiteral("activeCurrencyProvider"), [](Ref& ref, StreamEmitter<CurrencyInfo> emit) {
        auto repository = ref.watch(currencyRepositoryProvider);
        if (!repository || !repository->database()) {
            emit.error(QStringLiteral("no store database is open"));
            return;
        }
        auto run = std::make_shared<ActiveCurrencyRun>();
        auto subscription = std::make_shared<std::shared_ptr<Subscription>>();
        StreamListener<std::optional<BusinessSetting>> listener;
        listener.onData = [repository, run, emit](std::optional<BusinessSetting> settings) {
            if (run->stopped)
                return;
            const quint64 ticket = ++run->latest;
            runDetached(QStringLiteral("currency/activeCurrency"),
                        applySettings(repository, std::move(settings), run, ticket, emit));
        };
        // A failed read ends the stream; the cache keeps the last currency it had.
        std::weak_ptr<std::shared_ptr<Subscription>> weakSubscription = subscription;
        listener.onError = [run, emit, weakSubscription](QString message) {
            if (run->stopped)
                return;
            run->stopped = true;
            emit.error(std::move(message));
            if (auto held = weakSubscription.lock(); held && *held)
                (*held)->cancel();
        };
        *subscription =
            SettingsQueries(*repository->database()).watchBusinessSettings()(std::move(listener));
        ref.onDispose([run, subscription] {
            run->stopped = true;
            if (*subscription)
                (*subscription)->cancel();
        });
    });

} // namespace varnek
