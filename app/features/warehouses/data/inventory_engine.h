#pragma once

// The one writer of the stock ledger. Each call writes its events in one transaction:
// the ledger rows, the per-warehouse balances, the card mirror and the batch split, so a
// crash never leaves batches or card behind the ledger. Only the pushes follow the commit.
// Every write also has a form on the caller's transaction; the caller has awaited the
// writer identity before opening it (nothing is awaited inside a transaction).
//
// The engine also answers the sell guard and plans first-in-first-out batch debits.

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "features/warehouses/domain/inventory_event.h"

namespace varnek {

class AppDatabase;
class SqlConnection;
class Transaction;

// What one write is handed besides its events.
struct InventoryWriteContext
{
    QString writerId; // from WriterIdentity::require()
    BatchTask batchTask;
    MovementPush onMovement;
};

// An async call's extras: a check run inside the transaction before the first write (a
// throw rolls everything back) and the push hook for this call's rows.
struct InventoryApplyOptions
{
    std::function<void(Transaction&)> precondition;
    MovementPush onMovement;
};

struct SellVerdict
{
    bool ok = true;
    std::optional<QString> reason; // only when refused
    bool operator==(const SellVerdict&) const = default;
};

struct SaleLine
{
    qint64 productId = 0;
    double quantity = 0; // in the product's stock unit
};

enum class NegativeStock { refuse, allow };

struct FifoAllocation
{
    qint64 batchId = 0;
    std::optional<QString> batchUuid;
    qint64 take = 0;
    double unitCost = 0;
    bool operator==(const FifoAllocation&) const = default;
};

struct FifoPlan
{
    QList<FifoAllocation> allocations;
    qint64 shortfall = 0;
};

enum class BatchProjection { applied, notWholeUnits, refusedUnderReview };

class InventoryEngine
{
public:
    // Stock comparisons (sell guard, transfers, availability).
    static constexpr double kStockTolerance = 0.0001;
    // How far a batch delta may be from a whole number of units.
    static constexpr double kWholeUnitTolerance = 0.000000001;

    explicit InventoryEngine(AppDatabase& db, BatchTask batchTask = {});

    // ---- writes ------------------------------------------------------------------------

    // One result per event, in order. An empty list opens no transaction. Bad input
    // (StockInputError) and a missing identity (IdentityUnavailableException) write nothing.
    QCoro::Task<QList<InventoryApplyResult>> applyAll(QList<InventoryEvent> events,
                                                      InventoryApplyOptions options = {});
    QCoro::Task<InventoryApplyResult> apply(InventoryEvent event,
                                            InventoryApplyOptions options = {});
    // The same inside the caller's transaction; pushes start after its outermost commit.
    static QList<InventoryApplyResult> applyAll(Transaction& tx,
                                                const QList<InventoryEvent>& events,
                                                const InventoryWriteContext& context);

    // Every balance again from the ledger.
    QCoro::Task<> rebuildBalances();
    static void rebuildBalances(Transaction& tx);

    // ---- sell guard --------------------------------------------------------------------

    QCoro::Task<SellVerdict> canSell(qint64 productId, double quantity, qint64 warehouseId);
    static SellVerdict canSell(SqlConnection& connection, qint64 productId, double quantity,
                               qint64 warehouseId);
    // The first refusal of a sale, lines of one product counted together.
    QCoro::Task<std::optional<SellVerdict>> firstBlocked(NegativeStock negative,
                                                         QList<SaleLine> lines, qint64 warehouseId);
    static std::optional<SellVerdict> firstBlocked(SqlConnection& connection,
                                                   NegativeStock negative,
                                                   const QList<SaleLine>& lines,
                                                   qint64 warehouseId);

    // ---- batches -----------------------------------------------------------------------

    // The one batch order: expiry ascending, no expiry last, then reception, then id.
    static const QString fifoBatchOrderSql;

    // Plans a debit of whole units; may first turn card stock into the "LEGACY" batch.
    static FifoPlan allocateFifo(Transaction& tx, qint64 productId, qint64 need);
    static QString legacyBatchUuidFor(qint64 productId, const std::optional<QString>& productUuid);
    // A batch change from another device, applied to the local batch or refused (and the
    // refusal recorded on the batch).
    static BatchProjection projectBatchDelta(Transaction& tx, const QString& batchUuid,
                                             const QString& movementType, qint64 productId,
                                             std::optional<double> unitCost, double delta);

    // The product's sync UUID; one is drawn and stored first when it has none, so keys
    // built from it are the same on every device that later sees the product.
    static QString ensureProductUuid(Transaction& tx, qint64 productId);
    static QString ensureWarehouseUuid(Transaction& tx, qint64 warehouseId);

private:
    AppDatabase* m_db;
    BatchTask m_batchTask;
};

} // namespace varnek
