#pragma once

// The currency catalogue of the active store and the choice of the shop's currency. Rows
// are repaired on the way out (symbols typed in the wrong script, missing Arabic names),
// and the active currency's display data is put in the process-wide cache that every
// formatter reads.

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/constants/currency_formatter.h"
#include "core/database/app_database.h"
#include "core/database/tables/business_settings_table.h"
#include "core/database/tables/currencies_table.h"
#include "platform/async_providers.h"
#include "platform/provider_container.h"

namespace varnek {

class CurrencyRepository
{
public:
    explicit CurrencyRepository(AppDatabase& db);

    AppDatabase* database() const { return m_db; }

    // The live row with that code; else the dirham's row, deleted or not; else the
    // dirham as built into the program.
    QCoro::Task<CurrencyInfo> getByCode(QString code);
    // Every live row, the dirham first and the others by code.
    QCoro::Task<QList<CurrencyInfo>> getAll();

    // A stored row as the app uses it, with the built-in values where the stored ones are
    // unusable.
    static CurrencyInfo repair(const Currency& row);
    // The display data for a settings row (or its absence) and its currency.
    static CurrencyCacheData cacheDataFor(const std::optional<BusinessSetting>& settings,
                                          CurrencyInfo currency);

private:
    QPointer<AppDatabase> m_db;
};

// The built-in catalogue values the repair falls back on, from the same table the
// database is seeded with. Empty when the code has none.
QString builtInLatinSymbol(const QString& code);
QString builtInArabicSymbol(const QString& code); // none for the dollar and the euro
QString builtInArabicName(const QString& code);

// The repository over the active store's database; rebuilt when the store changes. An
// override may hand a null repository: the currency providers then report that no store
// is open.
extern const Provider<std::shared_ptr<CurrencyRepository>> currencyRepositoryProvider;
// The catalogue, loaded once per subscription.
extern const FutureProvider<QList<CurrencyInfo>> allCurrenciesStreamProvider;
// The shop's currency, following the business settings row; fills ActiveCurrency before
// each value it hands out.
extern const StreamProvider<CurrencyInfo> activeCurrencyProvider;

} // namespace varnek
