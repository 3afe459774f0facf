#include "core/database/queries/settings_queries.h"

#include <QDateTime>

#include "core/database/table_ops.h"
#include "platform/clock.h"

namespace varnek {

namespace {

template <class Row>
QString tableOf()
{
    return Row::schema().name();
}

template <class Row>
std::optional<Row> selectRowOne(SqlConnection& connection)
{
    return selectFirst<Row>(
        connection, QStringLiteral("SELECT * FROM \"%1\" WHERE id = 1").arg(tableOf<Row>()));
}

// Row 1 with every other column at its default. The id is given: the key is an alias of
// SQLite's rowid, whose own numbering would win over the column's default.
template <class Row>
void insertDefaultRow(SqlConnection& connection)
{
    connection.execute(QStringLiteral("INSERT INTO \"%1\" (id) VALUES (1)").arg(tableOf<Row>()));
}

template <class Row>
Row requireRowOne(SqlConnection& connection)
{
    auto row = selectRowOne<Row>(connection);
    if (!row)
        throw SqlError(QStringLiteral("No row with id 1 in %1").arg(tableOf<Row>()));
    return std::move(*row);
}

template <class Row>
Row readOrCreate(SqlConnection& connection)
{
    if (auto row = selectRowOne<Row>(connection))
        return std::move(*row);
    insertDefaultRow<Row>(connection);
    return requireRowOne<Row>(connection);
}

// Row 1 gets the values given: inserted with them when missing, otherwise updated in the
// present columns only. The caller's own id never chooses the row.
template <class Row, class Companion>
void writeRowOne(SqlConnection& connection, Companion values)
{
    if (selectRowOne<Row>(connection)) {
        values.id = Value<qint64>::absent();
        updateRows(connection, values, QStringLiteral("id = ?"), {qint64(1)});
    } else {
        values.id = qint64(1);
        insertRow(connection, values);
    }
}

// Reads on a reader; only a missing row costs a trip to the writer, which looks again
// before it inserts so that two callers racing on an empty table do not collide there.
template <class Row>
QCoro::Task<Row> readOrCreateAsync(AppDatabase* db)
{
    auto read = db->read([](SqlConnection& c) { return selectRowOne<Row>(c); });
    std::optional<Row> row = co_await std::move(read);
    if (row)
        co_return std::move(*row);
    auto create = db->write([](SqlConnection& c) { return readOrCreate<Row>(c); },
                            {tableOf<Row>()});
    co_return co_await std::move(create);
}

template <class Row>
StreamSource<Row> watchRowOne(AppDatabase* db)
{
    QPointer<AppDatabase> handle(db);
    return [handle](StreamListener<Row> listener) -> std::shared_ptr<Subscription> {
        if (!handle) {
            if (listener.onError)
                listener.onError(QStringLiteral("the database handle is gone"));
            return nullptr;
        }
        return handle->watch(
            QStringList{tableOf<Row>()}, [](SqlConnection& c) { return requireRowOne<Row>(c); },
            std::move(listener));
    };
}

} // namespace

StreamSource<std::optional<BusinessSetting>> SettingsQueries::watchBusinessSettings()
{
    QPointer<AppDatabase> handle(m_db);
    return [handle](StreamListener<std::optional<BusinessSetting>> listener)
               -> std::shared_ptr<Subscription> {
        if (!handle) {
            if (listener.onError)
                listener.onError(QStringLiteral("the database handle is gone"));
            return nullptr;
        }
        return handle->watch(
            QStringList{tableOf<BusinessSetting>()},
            [](SqlConnection& c) { return selectRowOne<BusinessSetting>(c); }, std::move(listener));
    };
}

SettingsQueries::SettingsQueries(AppDatabase& db) : m_db(&db) {}

std::optional<BusinessSetting> SettingsQueries::selectBusinessSettings(SqlConnection& connection)
{
    return selectRowOne<BusinessSetting>(connection);
}

BusinessSetting SettingsQueries::getBusinessSettings(SqlConnection& connection)
{
    return readOrCreate<BusinessSetting>(connection);
}

void SettingsQueries::updateBusinessSettings(SqlConnection& connection,
                                             BusinessSettingsCompanion values, bool fromSync)
{
    if (!fromSync)
        values.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
    writeRowOne<BusinessSetting>(connection, std::move(values));
}

std::optional<MerchantThreshold> SettingsQueries::selectMerchantThresholds(SqlConnection& connection)
{
    return selectRowOne<MerchantThreshold>(connection);
}

MerchantThreshold SettingsQueries::getMerchantThresholds(SqlConnection& connection)
{
    return readOrCreate<MerchantThreshold>(connection);
}

void SettingsQueries::updateMerchantThresholds(SqlConnection& connection,
                                               MerchantThresholdsCompanion values)
{
    writeRowOne<MerchantThreshold>(connection, std::move(values));
}

void SettingsQueries::resetMerchantThresholds(SqlConnection& connection)
{
    connection.execute(QStringLiteral("DELETE FROM merchant_thresholds WHERE id = 1"));
    insertDefaultRow<MerchantThreshold>(connection);
}

std::optional<SyncStateData> SettingsQueries::selectSyncState(SqlConnection& connection)
{
    return selectRowOne<SyncStateData>(connection);
}

SyncStateData SettingsQueries::getSyncState(SqlConnection& connection)
{
    return readOrCreate<SyncStateData>(connection);
}

void SettingsQueries::updateSyncState(SqlConnection& connection, SyncStateCompanion values)
{
    writeRowOne<SyncStateData>(connection, std::move(values));
}

std::optional<LoyaltySetting> SettingsQueries::selectLoyaltySettings(SqlConnection& connection)
{
    return selectRowOne<LoyaltySetting>(connection);
}

LoyaltySetting SettingsQueries::getLoyaltySettings(SqlConnection& connection)
{
    return readOrCreate<LoyaltySetting>(connection);
}

void SettingsQueries::updateLoyaltySettings(SqlConnection& connection,
                                            LoyaltySettingsCompanion values)
{
    writeRowOne<LoyaltySetting>(connection, std::move(values));
}

QCoro::Task<BusinessSetting> SettingsQueries::getBusinessSettings()
{
    return readOrCreateAsync<BusinessSetting>(m_db);
}

QCoro::Task<> SettingsQueries::updateBusinessSettings(BusinessSettingsCompanion values,
                                                      bool fromSync)
{
    auto done = m_db->write([values = std::move(values), fromSync](
                                SqlConnection& c) { updateBusinessSettings(c, values, fromSync); },
                            {tableOf<BusinessSetting>()});
    co_await std::move(done);
}

QCoro::Task<MerchantThreshold> SettingsQueries::getMerchantThresholds()
{
    return readOrCreateAsync<MerchantThreshold>(m_db);
}

QCoro::Task<> SettingsQueries::updateMerchantThresholds(MerchantThresholdsCompanion values)
{
    auto done = m_db->write(
        [values = std::move(values)](SqlConnection& c) { updateMerchantThresholds(c, values); },
        {tableOf<MerchantThreshold>()});
    co_await std::move(done);
}

QCoro::Task<> SettingsQueries::resetMerchantThresholds()
{
    auto done = m_db->write([](SqlConnection& c) { resetMerchantThresholds(c); },
                            {tableOf<MerchantThreshold>()});
    co_await std::move(done);
}

StreamSource<MerchantThreshold> SettingsQueries::watchMerchantThresholds()
{
    return watchRowOne<MerchantThreshold>(m_db);
}

QCoro::Task<SyncStateData> SettingsQueries::getSyncState()
{
    return readOrCreateAsync<SyncStateData>(m_db);
}

QCoro::Task<> SettingsQueries::updateSyncState(SyncStateCompanion values)
{
    auto done = m_db->write(
        [values = std::move(values)](SqlConnection& c) { updateSyncState(c, values); },
        {tableOf<SyncStateData>()});
    co_await std::move(done);
}

StreamSource<SyncStateData> SettingsQueries::watchSyncState()
{
    return watchRowOne<SyncStateData>(m_db);
}

QCoro::Task<LoyaltySetting> SettingsQueries::getLoyaltySettings()
{
    return readOrCreateAsync<LoyaltySetting>(m_db);
}

QCoro::Task<> SettingsQueries::updateLoyaltySettings(LoyaltySettingsCompanion values)
{
    auto done = m_db->write(
        [values = std::move(values)](SqlConnection& c) { updateLoyaltySettings(c, values); },
        {tableOf<LoyaltySetting>()});
    co_await std::move(done);
}

StreamSource<LoyaltySetting> SettingsQueries::watchLoyaltySettings()
{
    return watchRowOne<LoyaltySetting>(m_db);
}

} // namespace varnek
