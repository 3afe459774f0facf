// The currency catalogue on a real store file: repaired rows, the dirham as the fallback
// of every lookup, and the active currency following the business settings.
#include <gtest/gtest.h>

#include "core/constants/currency_formatter.h"
#include "core/database/queries/settings_queries.h"
#include "core/database/schema_creation.h"
#include "features/currency/currency_repository.h"
#include "support/task_result.h"
#include "support/temp_folders.h"
#include "support/wait.h"

namespace varnek {
namespace {

Currency row(const char* code, const char* symbol, std::optional<const char*> symbolAr,
             const char* nameAr)
{
    Currency r;
    r.code = QString::fromUtf8(code);
    r.nameEn = QStringLiteral("Name");
    r.nameAr = QString::fromUtf8(nameAr);
    r.symbol = QString::fromUtf8(symbol);
    if (symbolAr)
        r.symbolAr = QString::fromUtf8(*symbolAr);
    r.decimalDigits = 2;
    r.position = QStringLiteral("after");
    return r;
}

TEST(CurrencyRepositoryRepairTest, UnusableStoredValuesGiveWayToTheBuiltInOnes)
{
    const struct
    {
        const char* label;
        Currency stored;
        const char* symbol;
        const char* symbolAr;
        const char* nameAr;
    } cases[] = {
        {"clean row kept", row("MAD", "DH", "د.م", "درهم"), "DH", "د.م", "درهم"},
        {"Arabic Latin symbol", row("MAD", "د.م", "د.م", "درهم مغربي"), "DH", "د.م", "درهم مغربي"},
        {"Latin Arabic symbol", row("MAD", "DH", "DH", "درهم مغربي"), "DH", "د.م", "درهم مغربي"},
        {"absent Arabic symbol", row("TND", "DT", std::nullopt, "دينار"), "DT", "د.ت", "دينار"},
        {"empty Arabic symbol", row("SAR", "SR", "", "ريال"), "SR", "ر.س", "ريال"},
        {"dollar has no Arabic symbol", row("USD", "$", std::nullopt, "دولار"), "$", "$", "دولار"},
        {"euro keeps the Latin one", row("EUR", "€", "EUR", "يورو"), "€", "€", "يورو"},
        {"Latin Arabic name", row("EGP", "EGP", "ج.م", "Egyptian Pound"), "EGP", "ج.م",
         "جنيه مصري"},
        {"unknown code keeps its symbol", row("XOF", "ف", std::nullopt, "CFA"), "ف", "ف", "CFA"},
        {"euro sign is no reason to repair", row("EUR", "€", "€", "يورو"), "€", "€", "يورو"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const CurrencyInfo info = CurrencyRepository::repair(c.stored);
        EXPECT_EQ(info.symbol, QString::fromUtf8(c.symbol));
        EXPECT_EQ(info.symbolAr, QString::fromUtf8(c.symbolAr));
        EXPECT_EQ(info.nameAr, QString::fromUtf8(c.nameAr));
        EXPECT_EQ(info.code, c.stored.code);
        EXPECT_EQ(info.nameEn, c.stored.nameEn);
    }
    EXPECT_EQ(builtInLatinSymbol(QStringLiteral("OMR")), QStringLiteral("OR"));
    EXPECT_EQ(builtInArabicSymbol(QStringLiteral("USD")), QString());
    EXPECT_EQ(builtInArabicSymbol(QStringLiteral("KWD")), QStringLiteral("د.ك"));
    EXPECT_EQ(builtInArabicName(QStringLiteral("EUR")), QStringLiteral("يورو"));
}

TEST(CurrencyRepositoryRepairTest, SettingsChooseTheDisplay)
{
    BusinessSetting settings;
    settings.currencyDisplayMode = QStringLiteral("riyal");
    settings.riyalRatio = 10.0;
    settings.riyalSymbolAr = QStringLiteral("ريال");

    const CurrencyCacheData mad = CurrencyRepository::cacheDataFor(settings,
                                                                   CurrencyInfo::builtInMad());
    EXPECT_TRUE(mad.isRiyalMode());
    EXPECT_EQ(mad.riyalRatio, 10.0);
    EXPECT_EQ(mad.riyalSymbolFr, QStringLiteral("R"));
    EXPECT_EQ(mad.riyalSymbolAr, QStringLiteral("ريال"));

    CurrencyInfo usd = CurrencyInfo::builtInMad();
    usd.code = QStringLiteral("USD");
    EXPECT_FALSE(
        CurrencyRepository::cacheDataFor(settings, usd).isRiyalMode()); // riyals count dirhams only

    const CurrencyCacheData none = CurrencyRepository::cacheDataFor(std::nullopt,
                                                                    CurrencyInfo::builtInMad());
    EXPECT_FALSE(none.isRiyalMode());
    EXPECT_EQ(none.riyalRatio, 20.0);
    EXPECT_EQ(none.currency.symbolAr, QStringLiteral("د.م"));
}

class CurrencyRepositoryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ActiveCurrency::reset();
        QCoro::waitFor(db.close());
    }
    void exec(const QString& sql, SqlArgs args = {},
              QStringList tables = {QStringLiteral("currencies")})
    {
        QCoro::waitFor(db.execute(sql, std::move(args), std::move(tables)));
    }

    testing::TempFolders folders;
    AppDatabase db{QStringLiteral("currency.db"), storeSchemaHooks()};
    CurrencyRepository repository{db};
};

TEST_F(CurrencyRepositoryTest, GetAllListsTheDirhamFirstThenByCode)
{
    exec(QStringLiteral("UPDATE currencies SET deleted_at = 1 WHERE code = 'LYD'"));
    exec(QStringLiteral("UPDATE currencies SET symbol = 'ج' WHERE code = 'EGP'"));
    const QList<CurrencyInfo> all = QCoro::waitFor(repository.getAll());
    QStringList codes;
    for (const CurrencyInfo& c : all)
        codes << c.code;
    EXPECT_EQ(codes,
              (QStringList{"MAD", "AED", "BHD", "DZD", "EGP", "EUR", "IQD", "JOD", "KWD", "LBP",
                           "MRU", "OMR", "QAR", "SAR", "SDG", "SYP", "TND", "USD", "YER"}));
    EXPECT_EQ(all.at(4).symbol, QStringLiteral("EGP")); // repaired on the way out
    EXPECT_EQ(all.at(0), CurrencyInfo::builtInMad());
}

TEST_F(CurrencyRepositoryTest, GetByCodeFallsBackToTheDirham)
{
    EXPECT_EQ(QCoro::waitFor(repository.getByCode(QStringLiteral("TND"))).decimalDigits, 3);
    EXPECT_EQ(QCoro::waitFor(repository.getByCode(QStringLiteral("XXX"))).code,
              QStringLiteral("MAD"));

    exec(QStringLiteral("UPDATE currencies SET deleted_at = 1 WHERE code IN ('TND', 'MAD')"));
    exec(QStringLiteral("UPDATE currencies SET name_en = 'Dirham (old)' WHERE code = 'MAD'"));
    const CurrencyInfo deleted = QCoro::waitFor(repository.getByCode(QStringLiteral("TND")));
    EXPECT_EQ(deleted.code, QStringLiteral("MAD")); // the dirham's row, deleted or not
    EXPECT_EQ(deleted.nameEn, QStringLiteral("Dirham (old)"));

    exec(QStringLiteral("DELETE FROM currencies WHERE code = 'MAD'"));
    EXPECT_EQ(QCoro::waitFor(repository.getByCode(QStringLiteral("TND"))),
              CurrencyInfo::builtInMad());
}

TEST_F(CurrencyRepositoryTest, ActiveCurrencyFollowsTheBusinessSettings)
{
    SettingsQueries settings(db);
    ProviderContainer container(
        {currencyRepositoryProvider.overrideWithValue(std::make_shared<CurrencyRepository>(db))});
    std::vector<QString> heard;
    auto subscription = container.listen(activeCurrencyProvider,
                                         [&](const AsyncValue<CurrencyInfo>& v) {
                                             if (v.hasValue() && !v.isLoading())
                                                 heard.push_back(v.value->code);
                                         });
    container.read(activeCurrencyProvider);
    ASSERT_TRUE(testing::waitUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard.back(), QStringLiteral("MAD"));
    EXPECT_EQ(CurrencyFormatter::format(12.5, QStringLiteral("ar")), QStringLiteral("12,50 د.م"));

    BusinessSettingsCompanion riyal;
    riyal.currencyDisplayMode = std::optional<QString>(QStringLiteral("riyal"));
    QCoro::waitFor(settings.updateBusinessSettings(riyal));
    ASSERT_TRUE(testing::waitUntil([] { return ActiveCurrency::data()->isRiyalMode(); }));
    EXPECT_EQ(CurrencyFormatter::format(12.5, QStringLiteral("fr")), QStringLiteral("250 R"));

    // Riyal mode is ignored for any other currency, whatever the settings say.
    BusinessSettingsCompanion usd;
    usd.currencyCode = std::optional<QString>(QStringLiteral("USD"));
    QCoro::waitFor(settings.updateBusinessSettings(usd));
    ASSERT_TRUE(
        testing::waitUntil([] { return CurrencyFormatter::code() == QLatin1String("USD"); }));
    EXPECT_FALSE(ActiveCurrency::data()->isRiyalMode());
    EXPECT_EQ(CurrencyFormatter::format(12.5, QStringLiteral("en")), QStringLiteral("$12.50"));
    EXPECT_EQ(heard.back(), QStringLiteral("USD"));

    // No settings row: the dirham in standard mode.
    exec(QStringLiteral("DELETE FROM business_settings"), {},
         {QStringLiteral("business_settings")});
    ASSERT_TRUE(
        testing::waitUntil([] { return CurrencyFormatter::code() == QLatin1String("MAD"); }));
    EXPECT_FALSE(ActiveCurrency::data()->isRiyalMode());
}

TEST_F(CurrencyRepositoryTest, AFailedSettingsReadEndsTheStreamAndKeepsTheCache)
{
    BusinessSettingsCompanion usd;
    usd.currencyCode = std::optional<QString>(QStringLiteral("USD"));
    QCoro::waitFor(SettingsQueries(db).updateBusinessSettings(usd));
    ProviderContainer container(
        {currencyRepositoryProvider.overrideWithValue(std::make_shared<CurrencyRepository>(db))});
    auto subscription = container.listen(activeCurrencyProvider,
                                         [](const AsyncValue<CurrencyInfo>&) {});
    container.read(activeCurrencyProvider);
    ASSERT_TRUE(
        testing::waitUntil([] { return CurrencyFormatter::code() == QLatin1String("USD"); }));

    exec(QStringLiteral("DROP TABLE business_settings"), {}, {QStringLiteral("business_settings")});
    ASSERT_TRUE(
        testing::waitUntil([&] { return container.read(activeCurrencyProvider).hasError(); }));
    EXPECT_EQ(container.read(activeCurrencyProvider).value->code, QStringLiteral("USD"));
    EXPECT_EQ(CurrencyFormatter::format(1, QStringLiteral("en")), QStringLiteral("$1.00"));
}

TEST(CurrencyRepositoryProviderTest, WithoutADatabaseTheProvidersSaySo)
{
    ActiveCurrency::reset();
    ProviderContainer container({currencyRepositoryProvider.overrideWithValue(nullptr)});
    EXPECT_TRUE(container.read(activeCurrencyProvider).hasError());
    container.read(allCurrenciesStreamProvider);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return !container.read(allCurrenciesStreamProvider).isLoading(); }));
    EXPECT_TRUE(container.read(allCurrenciesStreamProvider).hasError());
    EXPECT_EQ(CurrencyFormatter::code(), QStringLiteral("MAD"));
}

} // namespace
} // namespace varnek
