#pragma once

// Numbers of commercial documents (invoices, proformas, quotations, delivery notes,
// warranties and claims): one counter per kind and calendar year in `document_sequences`,
// and every number ends with this device's tag, so two devices counting in their own
// databases never hand out the same number.
//
//   FAC-2025-00001-3F9A

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

namespace varnek {

class AppDatabase;
class Transaction;

class DocumentSequenceService
{
public:
    explicit DocumentSequenceService(AppDatabase& database) : m_database(database) {}

    // The next number of this kind in the local calendar year of `date`.
    QCoro::Task<QString> allocateAndFormat(QString kind, QDateTime date);
    // The same for the clock's current local time.
    QCoro::Task<QString> allocateAndFormat(QString kind);
    // The next counter value of this kind and year, in a transaction of its own.
    QCoro::Task<qint64> allocate(QString kind, int year);

    // For a caller already inside a transaction (a delivery note completed by checkout):
    // the allocation joins it and is undone with it. The tag is fetched before the
    // transaction starts, since nothing may be awaited inside one.
    static qint64 allocate(Transaction& transaction, const QString& kind, int year,
                           qint64 nowSeconds);
    static QString allocateAndFormat(Transaction& transaction, const QString& kind,
                                     const QDateTime& date, const QString& deviceTag,
                                     qint64 nowSeconds);

    // "FAC" for "invoice", ..., "DOC" for any kind not in the table.
    static QString prefixFor(const QString& kind);
    // Prefix, year and the counter padded to five digits: "FAC-2025-00001" (no tag).
    static QString format(int year, const QString& prefix, qint64 counter);
    // "default:invoice:2025".
    static QString composeKey(const QString& kind, int year);
    // The local calendar year of `date`, whatever zone it was given in.
    static int localYearOf(const QDateTime& date);

private:
    AppDatabase& m_database;
};

} // namespace varnek
