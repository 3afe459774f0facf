#pragma once

// The shop's customers and the special prices a customer gets for a product. Lookups by
// phone see live customers only; a lookup by id also finds a deleted one, because a sale or
// a debt may still point at it. Deleting is a soft delete that tells the cloud through the
// tombstone queue. Customer prices live in a table written by plain SQL whose times are
// ISO-8601 UTC text, unlike the unix seconds of the other tables.

#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/customers_table.h"

namespace varnek {

// Product id -> the customer's price for it.
using CustomerPriceMap = QMap<qint64, double>;

class CustomerQueries
{
public:
    // The customer pickers look no further back than this many of the newest customers.
    static constexpr int notInWindow = 50;
    // Loose phone lookups need at least this many digits and compare at most the last
    // `loosePhoneDigits` of them, so a country prefix does not matter.
    static constexpr int loosePhoneMinDigits = 6;
    static constexpr int loosePhoneDigits = 9;

    explicit CustomerQueries(AppDatabase& db);

    // Live or deleted.
    QCoro::Task<std::optional<Customer>> getCustomerById(qint64 id);
    // A live customer whose stored phone equals the trimmed text; a blank text asks nothing.
    QCoro::Task<std::optional<Customer>> getCustomerByPhone(QString phone);
    // A live customer whose stored phone, without blanks, hyphens, parentheses and plus
    // signs, ends with the text's digits; the lowest id wins.
    QCoro::Task<std::optional<Customer>> getCustomerByPhoneLoose(QString phone);
    // The new id. A change time given by the caller stays; otherwise it is now.
    QCoro::Task<qint64> addCustomer(CustomersCompanion values);
    // The value set must carry the id. Stamps the change time; true when a row changed.
    QCoro::Task<bool> updateCustomer(CustomersCompanion values);
    // Soft delete and tombstone; the number of rows changed (0 or 1).
    QCoro::Task<int> deleteCustomer(qint64 id);
    // The newest live customer not in `ids`, looking at the newest `notInWindow` only.
    QCoro::Task<std::optional<Customer>> getCustomersNotIn(QSet<qint64> ids);
    // Live customers, newest first, now and after every change of `customers`.
    std::shared_ptr<Subscription> watchCustomers(StreamListener<std::vector<Customer>> listener);

    // The whole row, deleted or not, as column name -> stored value.
    QCoro::Task<std::optional<QVariantMap>> getCustomerPriceRow(qint64 customerId,
                                                                qint64 productId);
    // The customer's live prices.
    QCoro::Task<CustomerPriceMap> getCustomerPriceMap(qint64 customerId);
    // Sets the pair's price (bringing a deleted one back) and marks it for the push; the
    // pair's uuid, kept for its whole life.
    QCoro::Task<QString> upsertCustomerPrice(qint64 customerId, qint64 productId, double price);

    // The same on one connection; the writes need the writer.
    static std::optional<Customer> getCustomerById(SqlConnection& connection, qint64 id);
    static std::optional<Customer> getCustomerByPhone(SqlConnection& connection,
                                                      const QString& phone);
    static std::optional<Customer> getCustomerByPhoneLoose(SqlConnection& connection,
                                                           const QString& phone);
    static qint64 addCustomer(SqlConnection& connection, CustomersCompanion values);
    static bool updateCustomer(SqlConnection& connection, CustomersCompanion values);
    static int deleteCustomer(SqlConnection& connection, qint64 id);
    static std::optional<Customer> getCustomersNotIn(SqlConnection& connection,
                                                     const QSet<qint64>& ids);
    static std::vector<Customer> liveCustomers(SqlConnection& connection);
    static std::optional<QVariantMap> getCustomerPriceRow(SqlConnection& connection,
                                                          qint64 customerId, qint64 productId);
    static CustomerPriceMap getCustomerPriceMap(SqlConnection& connection, qint64 customerId);
    static QString upsertCustomerPrice(SqlConnection& connection, qint64 customerId,
                                       qint64 productId, double price);

    // The digits the loose lookup searches for, or empty when there are too few (exposed
    // for tests).
    static QString loosePhoneDigitsOf(const QString& phone);

private:
    AppDatabase* m_db;
};

} // namespace varnek
