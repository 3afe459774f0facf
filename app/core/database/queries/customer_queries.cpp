#include "core/database/queries/customer_queries.h"

#include <QUuid>

#include <stdexcept>

#include "core/database/open_time/tombstone_queue.h"
#include "core/database/table_ops.h"
#include "platform/clock.h"

namespace varnek {

namespace {

const QString kCustomers = QStringLiteral("customers");
const QString kCustomerPrices = QStringLiteral("customer_prices");
const QString kTombstones = QStringLiteral("vn_pending_tombstones");

const QString kCustomerById = QStringLiteral("SELECT * FROM customers WHERE id = ?");

// The stored phone loses the formatting people type (blanks, hyphens, parentheses, a
// leading plus); dots and anything else stay, so "06.12.34.56.78" is not matched.
const QString kLoosePhone = QStringLiteral("SELECT id FROM customers WHERE deleted_at IS NULL AND "
                                           "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(COALESCE(phone,"
                                           "''),' ',''),'-',''),'(',''),')',''),'+','') "
                                           "LIKE '%' || ? ORDER BY id LIMIT 1");

const QString kPriceRow = QStringLiteral(
    "SELECT * FROM customer_prices WHERE customer_id = ? AND product_id = ?");
const QString kPriceUuid = QStringLiteral(
    "SELECT uuid FROM customer_prices WHERE customer_id = ? AND product_id = ?");
const QString kUpsertPrice = QStringLiteral(
    "INSERT INTO customer_prices (uuid, customer_id, product_id, price, tenant_id, updated_at, "
    "updated_at_sync, "
    "deleted_at, push_pending) VALUES (?, ?, ?, ?, 'default', ?, ?, NULL, 1) "
    "ON CONFLICT(customer_id, product_id) DO UPDATE SET price = excluded.price, updated_at = "
    "excluded.updated_at, "
    "updated_at_sync = excluded.updated_at_sync, deleted_at = NULL, push_pending = 1");

qint64 nowSeconds() { return Clock::current().nowSeconds(); }

// The cloud compares these texts with its own UTC times: milliseconds and a "Z".
QString nowUtcIsoText() { return Clock::current().now().toUTC().toString(Qt::ISODateWithMs); }

} // namespace

CustomerQueries::CustomerQueries(AppDatabase& db) : m_db(&db) {}

std::optional<Customer> CustomerQueries::getCustomerById(SqlConnection& connection, qint64 id)
{
    return selectFirst<Customer>(connection, kCustomerById, {id});
}

std::optional<Customer> CustomerQueries::getCustomerByPhone(SqlConnection& connection,
                                                            const QString& phone)
{
    const QString trimmed = phone.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return selectFirst<Customer>(
        connection,
        QStringLiteral("SELECT * FROM customers WHERE phone = ? AND deleted_at IS NULL LIMIT 1"),
        {trimmed});
}

QString CustomerQueries::loosePhoneDigitsOf(const QString& phone)
{
    QString digits;
    for (const QChar c : phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    if (digits.size() < loosePhoneMinDigits)
        return {};
    return digits.size() > loosePhoneDigits ? digits.right(loosePhoneDigits) : digits;
}

std::optional<Customer> CustomerQueries::getCustomerByPhoneLoose(SqlConnection& connection,
                                                                 const QString& phone)
{
    const QString digits = loosePhoneDigitsOf(phone);
    if (digits.isEmpty())
        return std::nullopt;
    const QVariant id = connection.scalar(kLoosePhone, {digits});
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return getCustomerById(connection, id.toLongLong());
}

qint64 CustomerQueries::addCustomer(SqlConnection& connection, CustomersCompanion values)
{
    if (!values.updatedAtSync.present())
        values.updatedAtSync = std::optional<qint64>(nowSeconds());
    return insertRow(connection, values);
}

bool CustomerQueries::updateCustomer(SqlConnection& connection, CustomersCompanion values)
{
    if (!values.id.present())
        throw std::invalid_argument("updateCustomer needs the customer's id in the value set");
    const qint64 id = values.id.value();
    // The key only chooses the row; writing it back would be a no-op at best.
    values.id = Value<qint64>::absent();
    values.updatedAtSync = std::optional<qint64>(nowSeconds());
    return updateRows(connection, values, QStringLiteral("id = ?"), {id}) > 0;
}

int CustomerQueries::deleteCustomer(SqlConnection& connection, qint64 id)
{
    const qint64 now = nowSeconds();
    const int changed = connection.execute(
        QStringLiteral("UPDATE customers SET deleted_at = ?, updated_at_sync = ? WHERE id = ?"),
        {now, now, id});
    if (changed > 0)
        open_time::queueTombstone(connection, kCustomers, id);
    return changed;
}

std::optional<Customer> CustomerQueries::getCustomersNotIn(SqlConnection& connection,
                                                           const QSet<qint64>& ids)
{
    const std::vector<Customer> newest = selectRows<Customer>(
        connection,
        QStringLiteral("SELECT * FROM customers WHERE deleted_at IS NULL ORDER BY id DESC LIMIT ?"),
        {notInWindow});
    for (const Customer& customer : newest) {
        if (!ids.contains(customer.id))
            return customer;
    }
    return std::nullopt;
}

std::vector<Customer> CustomerQueries::liveCustomers(SqlConnection& connection)
{
    return selectRows<Customer>(
        connection,
        QStringLiteral(
            "SELECT * FROM customers WHERE deleted_at IS NULL ORDER BY created_at DESC"));
}

std::optional<QVariantMap> CustomerQueries::getCustomerPriceRow(SqlConnection& connection,
                                                                qint64 customerId, qint64 productId)
{
    const SqlRows rows = connection.select(kPriceRow, {customerId, productId});
    if (rows.size() > 1)
        throw SqlError(QStringLiteral("Expected at most one row of customer_prices, found %1")
                           .arg(rows.size()));
    if (rows.isEmpty())
        return std::nullopt;
    QVariantMap row;
    for (int i = 0; i < rows.columns.size(); ++i)
        row.insert(rows.columns.at(i), rows.rows.front().at(i));
    return row;
}

CustomerPriceMap CustomerQueries::getCustomerPriceMap(SqlConnection& connection, qint64 customerId)
{
    CustomerPriceMap prices;
    connection.query(QStringLiteral("SELECT product_id, price FROM customer_prices WHERE "
                                    "customer_id = ? AND deleted_at IS NULL"),
                     {customerId}, [&prices](const SqlCursor& cursor) {
                         if (cursor.isNull(0) || cursor.isNull(1))
                             return;
                         prices.insert(cursor.int64(0), cursor.real(1));
                     });
    return prices;
}

QString CustomerQueries::upsertCustomerPrice(SqlConnection& connection, qint64 customerId,
                                             qint64 productId, double price)
{
    const QString now = nowUtcIsoText();
    const QVariant existing = connection.scalar(kPriceUuid, {customerId, productId});
    const QString uuid = existing.isValid() && !existing.isNull()
                             ? existing.toString()
                             : QUuid::createUuid().toString(QUuid::WithoutBraces);
    connection.execute(kUpsertPrice, {uuid, customerId, productId, price, now, now});
    return uuid;
}

QCoro::Task<std::optional<Customer>> CustomerQueries::getCustomerById(qint64 id)
{
    return m_db->read([id](SqlConnection& c) { return getCustomerById(c, id); });
}

QCoro::Task<std::optional<Customer>> CustomerQueries::getCustomerByPhone(QString phone)
{
    // A blank phone is answered here, without a trip to a reader.
    if (phone.trimmed().isEmpty())
        co_return std::nullopt;
    auto found = m_db->read(
        [phone = std::move(phone)](SqlConnection& c) { return getCustomerByPhone(c, phone); });
    co_return co_await std::move(found);
}

QCoro::Task<std::optional<Customer>> CustomerQueries::getCustomerByPhoneLoose(QString phone)
{
    return m_db->read(
        [phone = std::move(phone)](SqlConnection& c) { return getCustomerByPhoneLoose(c, phone); });
}

QCoro::Task<qint64> CustomerQueries::addCustomer(CustomersCompanion values)
{
    return m_db->write(
        [values = std::move(values)](SqlConnection& c) { return addCustomer(c, values); },
        {kCustomers});
}

QCoro::Task<bool> CustomerQueries::updateCustomer(CustomersCompanion values)
{
    return m_db->write(
        [values = std::move(values)](SqlConnection& c) { return updateCustomer(c, values); },
        {kCustomers});
}

QCoro::Task<int> CustomerQueries::deleteCustomer(qint64 id)
{
    return m_db->write([id](SqlConnection& c) { return deleteCustomer(c, id); },
                       {kCustomers, kTombstones});
}

QCoro::Task<std::optional<Customer>> CustomerQueries::getCustomersNotIn(QSet<qint64> ids)
{
    return m_db->read(
        [ids = std::move(ids)](SqlConnection& c) { return getCustomersNotIn(c, ids); });
}

std::shared_ptr<Subscription> CustomerQueries::watchCustomers(
    StreamListener<std::vector<Customer>> listener)
{
    return m_db->watch(
        QStringList{kCustomers}, [](SqlConnection& c) { return liveCustomers(c); },
        std::move(listener));
}

QCoro::Task<std::optional<QVariantMap>> CustomerQueries::getCustomerPriceRow(qint64 customerId,
                                                                             qint64 productId)
{
    return m_db->read([customerId, productId](SqlConnection& c) {
        return getCustomerPriceRow(c, customerId, productId);
    });
}

QCoro::Task<CustomerPriceMap> CustomerQueries::getCustomerPriceMap(qint64 customerId)
{
    return m_db->read(
        [customerId](SqlConnection& c) { return getCustomerPriceMap(c, customerId); });
}

QCoro::Task<QString> CustomerQueries::upsertCustomerPrice(qint64 customerId, qint64 productId,
                                                          double price)
{
    return m_db->write(
        [customerId, productId, price](SqlConnection& c) {
            return upsertCustomerPrice(c, customerId, productId, price);
        },
        {kCustomerPrices});
}

} // namespace varnek
