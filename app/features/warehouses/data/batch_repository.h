#pragma once

// The batches of products: new batches, manual adjustments, expiry write-offs,
// first-in-first-out debits, the batch side of warehouse changes, counts and the clean-up
// of duplicated legacy batches. Every batch change re-derives the product card in its own
// transaction, and a change the ledger must see is written to the ledger in that same
// transaction, so batches, ledger and card agree after any crash. Batches are pushed after
// the commit.

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/batch_movements_table.h"
#include "core/database/tables/product_batches_table.h"
#include "features/warehouses/domain/inventory_event.h"

namespace varnek {

class Preferences;
class SyncService;

struct FifoDebitResult
{
    // Batch sync UUID -> units taken, in the order of the allocation.
    QList<std::pair<QString, qint64>> perBatch;
    qint64 debited = 0;
};

struct LegacyHealReport
{
    QList<qint64> cleaned;
    QList<qint64> needsCount; // two or more legacy batches hold stock: only a count can tell
    bool isClean() const { return cleaned.isEmpty() && needsCount.isEmpty(); }
};

struct NewBatch
{
    qint64 productId = 0;
    qint64 quantity = 0;
    double costPrice = 0;
    std::optional<QString> notes;
    std::optional<QString> batchNumber;
    std::optional<qint64> expirationDate;
};

class BatchRepository
{
public:
    // A batch's quantity stays within 0..2^30 through manual adjustments.
    static constexpr qint64 kMaxBatchQuantity = 1073741824;

    // `sync` and `preferences` may be null: nothing is pushed, the main warehouse serves.
    BatchRepository(AppDatabase& db, std::shared_ptr<SyncService> sync = {},
                    std::shared_ptr<Preferences> preferences = {});

    QCoro::Task<qint64> addBatch(NewBatch batch);
    QCoro::Task<> adjustBatch(qint64 batchId, qint64 delta, std::optional<QString> notes = {});
    QCoro::Task<> markExpired(qint64 batchId);

    QCoro::Task<FifoDebitResult> debitFifo(qint64 productId, qint64 quantity,
                                           std::optional<qint64> relatedOrderId = {});
    static FifoDebitResult debitFifo(Transaction& tx, qint64 productId, qint64 quantity,
                                     std::optional<qint64> relatedOrderId,
                                     QList<qint64>* touched = nullptr);

    // The batch side of a warehouse change of a whole number of units: a debit first in
    // first out, an increase into the batch `batchUuid` (made, or brought back, as needed).
    static QList<BatchShare> adjustForWarehouseDelta(Transaction& tx,
                                                     const std::shared_ptr<SyncService>& sync,
                                                     const QString& batchUuid,
                                                     std::optional<double> unitCost,
                                                     qint64 productId, double delta);
    // The engine's batch task for warehouse changes: products with live batches, not sold
    // by weight, collect increases in their "WMS-ADJ" batch.
    static BatchTask warehouseBatchTask(std::shared_ptr<SyncService> sync);
    static QString warehouseAdjustmentBatchUuid(Transaction& tx, qint64 productId);

    QCoro::Task<> reconcileToCount(QString countBatchUuid, qint64 productId, qint64 counted,
                                   double unitCost);
    QCoro::Task<LegacyHealReport> healDuplicateLegacyBatches(QSet<qint64> productIds);

    // Live batches of the product, whatever their quantity, first in first out.
    std::shared_ptr<Subscription> watchBatchesFor(
        qint64 productId, StreamListener<std::vector<ProductBatch>> listener);
    // Every live batch with stock, of all products, first in first out.
    std::shared_ptr<Subscription> watchActiveBatches(
        StreamListener<std::vector<ProductBatch>> listener);
    // Newest first.
    QCoro::Task<std::vector<BatchMovement>> getMovements(qint64 batchId);

    // The card of a product not sold by weight: the sum of its ledger, or of its live
    // batches when it has no ledger row. True when the card was written.
    static bool refreshProductStock(Transaction& tx, qint64 productId);
    // Pushes the batches (as they stand at the end of the transaction) after its commit.
    static void pushBatchesAfterCommit(Transaction& tx, const std::shared_ptr<SyncService>& sync,
                                       const QList<qint64>& batchIds);

private:
    // Who writes and where a batch change lands in the ledger, looked up before its
    // transaction (nothing is awaited inside one).
    QCoro::Task<std::pair<QString, std::optional<qint64>>> writerAndWarehouse() const;

    AppDatabase* m_db;
    std::shared_ptr<SyncService> m_sync;
    std::shared_ptr<Preferences> m_preferences;
};

} // namespace varnek
