#include "core/services/document_sequence_service.h"

#include "core/database/app_database.h"
#include "core/database/table_ops.h"
#include "core/database/tables/document_sequences_table.h"
#include "core/services/device_fingerprint_service.h"
#include "platform/clock.h"

namespace varnek {
namespace {

const QString kTenant = QStringLiteral("default");

} // namespace

QCoro::Task<QString> DocumentSequenceService::allocateAndFormat(QString kind, QDateTime date)
{
    const int year = localYearOf(date);
    // Tasks are awaited from named locals: GCC 12 destroys a temporary inside a co_await
    // expression twice.
    auto allocating = allocate(kind, year);
    const qint64 value = co_await std::move(allocating);
    auto tagging = DeviceFingerprintService::getShortTag();
    const QString tag = co_await std::move(tagging);
    co_return format(year, prefixFor(kind), value) + QLatin1Char('-') + tag;
}

QCoro::Task<QString> DocumentSequenceService::allocateAndFormat(QString kind)
{
    auto numbering = allocateAndFormat(std::move(kind), Clock::current().now());
    co_return co_await std::move(numbering);
}

QCoro::Task<qint64> DocumentSequenceService::allocate(QString kind, int year)
{
    // Read on the UI thread: the clock is the UI thread's.
    const qint64 now = Clock::current().nowSeconds();
    auto done = m_database.transaction([kind, year, now](Transaction& transaction) {
        return allocate(transaction, kind, year, now);
    });
    co_return co_await std::move(done);
}

qint64 DocumentSequenceService::allocate(Transaction& transaction, const QString& kind, int year,
                                         qint64 nowSeconds)
{
    const QString key = composeKey(kind, year);
    const std::optional<DocumentSequence> row = selectFirst<DocumentSequence>(
        transaction.connection(), QStringLiteral("SELECT * FROM document_sequences WHERE id = ?"),
        {key});
    if (!row) {
        DocumentSequencesCompanion entry = DocumentSequencesCompanion::insert(key, kind, year);
        entry.tenantId = kTenant;
        entry.nextSequence = qint64(2);
        entry.updatedAt = nowSeconds;
        insertRow(transaction, entry);
        return 1;
    }
    const qint64 value = row->nextSequence;
    DocumentSequencesCompanion change;
    change.nextSequence = value + 1;
    change.updatedAt = nowSeconds;
    updateRows(transaction, change, QStringLiteral("id = ?"), {key});
    return value;
}

QString DocumentSequenceService::allocateAndFormat(Transaction& transaction, const QString& kind,
                                                   const QDateTime& date, const QString& deviceTag,
                                                   qint64 nowSeconds)
{
    const int year = localYearOf(date);
    const qint64 value = allocate(transaction, kind, year, nowSeconds);
    return format(year, prefixFor(kind), value) + QLatin1Char('-') + deviceTag;
}

QString DocumentSequenceService::prefixFor(const QString& kind)
{
    static const QHash<QString, QString> prefixes{
        {QStringLiteral("invoice"), QStringLiteral("FAC")},
        {QStringLiteral("proforma"), QStringLiteral("PRO")},
        {QStringLiteral("quotation"), QStringLiteral("DEV")},
        {QStringLiteral("deliveryNote"), QStringLiteral("BL")},
        {QStringLiteral("warranty"), QStringLiteral("WAR")},
        {QStringLiteral("claim"), QStringLiteral("CLM")},
    };
    return prefixes.value(kind, QStringLiteral("DOC"));
}

QString DocumentSequenceService::format(int year, const QString& prefix, qint64 counter)
{
    return QStringLiteral("%1-%2-%3").arg(prefix).arg(year).arg(counter, 5, 10, QLatin1Char('0'));
}

QString DocumentSequenceService::composeKey(const QString& kind, int year)
{
    // Joined rather than substituted, so a kind holding "%1" stays as it is.
    return kTenant + QLatin1Char(':') + kind + QLatin1Char(':') + QString::number(year);
}

int DocumentSequenceService::localYearOf(const QDateTime& date)
{
    return date.toLocalTime().date().year();
}

} // namespace varnek
