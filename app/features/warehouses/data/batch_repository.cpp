#include "features/warehouses/data/batch_repository.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

#include "core/database/table_ops.h"
#include "core/database/tables/stock_ledger_table.h"
#include "core/diagnostics/auto_writes.h"
#include "core/diagnostics/error_log.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/services/sync_service.h"
#include "core/utils/deterministic_uuid.h"
#include "core/utils/fire_safely.h"
#include "features/warehouses/data/inventory_engine.h"
#include "features/warehouses/data/warehouse_repository.h"
#include "features/warehouses/domain/writer_identity.h"
#include "platform/clock.h"
#include "platform/preferences.h"

namespace varnek {

namespace {

const QString kBatches = QStringLiteral("product_batches");
const QString kBatchMovements = QStringLiteral("batch_movements");
const QString kProducts = QStringLiteral("products");

struct BatchState
{
    qint64 id = 0;
    qint64 productId = 0;
    qint64 quantity = 0;
    double costPrice = 0;
    QString syncUuid; // empty when the batch has none
};

std::optional<BatchState> readBatch(SqlConnection& c, qint64 batchId)
{
    const SqlRows rows = c.select(
        QStringLiteral("SELECT id, product_id, quantity, cost_price, COALESCE(sync_uuid, '') "
                       "FROM product_batches WHERE id = ?"),
        {batchId});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList& row = rows.rows.front();
    return BatchState{row.at(0).toLongLong(), row.at(1).toLongLong(), row.at(2).toLongLong(),
                      row.at(3).toDouble(), row.at(4).toString()};
}

// A batch the ledger names needs an identity every device shares.
QString ensureBatchUuid(Transaction& tx, BatchState& batch)
{
    if (!batch.syncUuid.trimmed().isEmpty())
        return batch.syncUuid;
    batch.syncUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    tx.connection().execute(
        QStringLiteral("UPDATE product_batches SET sync_uuid = ?, updated_at = ? WHERE id = ?"),
        {batch.syncUuid, Clock::current().nowSeconds(), batch.id});
    tx.markChanged({kBatches});
    return batch.syncUuid;
}

void insertMovement(SqlConnection& c, qint64 batchId, const QString& type, qint64 quantity,
                    qint64 before, qint64 after, std::optional<qint64> relatedOrderId,
                    const std::optional<QString>& notes)
{
    c.execute(QStringLiteral("INSERT INTO batch_movements (batch_id, type, quantity, "
                             "quantity_before, quantity_after, related_order_id, notes, "
                             "created_at, tenant_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'default')"),
              {batchId, type, quantity, before, after,
               relatedOrderId ? QVariant(*relatedOrderId) : QVariant(),
               notes ? QVariant(*notes) : QVariant(), Clock::current().nowSeconds()});
}

MovementPush movementPushOf(const std::shared_ptr<SyncService>& sync)
{
    if (!sync)
        return {};
    return [sync](StockLedgerData row, std::optional<QString> warehouseUuid) {
        return sync->pushWmsMovement(std::move(row), std::move(warehouseUuid));
    };
}

} // namespace

BatchRepository::BatchRepository(AppDatabase& db, std::shared_ptr<SyncService> sync,
                                 std::shared_ptr<Preferences> preferences)
    : m_db(&db), m_sync(std::move(sync)), m_preferences(std::move(preferences))
{}

bool BatchRepository::refreshProductStock(Transaction& tx, qint64 productId)
{
    SqlConnection& c = tx.connection();
    const SqlRows product = c.select(
        QStringLiteral("SELECT COALESCE(sell_by_weight, 0), stock FROM products WHERE id = ?"),
        {productId});
    if (product.isEmpty())
        return false;
    if (product.rows.front().at(0).toLongLong() != 0)
        return false;
    const double stock = product.rows.front().at(1).toDouble();
    // The balances hold the ledger's sums per warehouse (kept in the same transactions as
    // the rows), so a product with a long history costs a few rows here, not its history.
    const bool inLedger = c.scalar(QStringLiteral(
                                       "SELECT 1 FROM stock_ledger WHERE product_id = ? LIMIT 1"),
                                   {productId})
                              .isValid();
    double figure = 0;
    if (inLedger) {
        figure = c.scalar(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM "
                                         "warehouse_balances WHERE product_id = ?"),
                          {productId})
                     .toDouble();
    } else {
        figure = c.scalar(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM product_batches "
                                         "WHERE product_id = ? AND deleted_at IS NULL"),
                          {productId})
                     .toDouble();
        if (figure < -0.0001) {
            logError(QStringLiteral("app"),
                     QStringLiteral("batches/refreshProductStock/negativeBatchSum"),
                     QStringLiteral("المنتج #%1: مجموعُ الدفعات %2 — دفعةٌ سالبة، بيعٌ من دفعةٍ "
                                    "لم تصل. البطاقةُ لم تُكتب.")
                         .arg(productId)
                         .arg(ledgerNumberText(figure)));
            return false;
        }
    }
    if (stock == figure)
        return false;
    c.execute(QStringLiteral("UPDATE products SET stock = ?, updated_at = ? WHERE id = ?"),
              {figure, Clock::current().nowSeconds(), productId});
    tx.markChanged({kProducts});
    return true;
}

void BatchRepository::pushBatchesAfterCommit(Transaction& tx,
                                             const std::shared_ptr<SyncService>& sync,
                                             const QList<qint64>& batchIds)
{
    if (!sync || batchIds.isEmpty())
        return;
    std::vector<ProductBatch> batches;
    for (qint64 id : batchIds) {
        auto rows = selectRows<ProductBatch>(
            tx.connection(), QStringLiteral("SELECT * FROM product_batches WHERE id = ?"), {id});
        if (!rows.empty())
            batches.push_back(rows.front());
    }
    tx.afterCommit([sync, batches = std::move(batches)] {
        for (const ProductBatch& batch : batches)
            fireSafely([sync, batch]() { return sync->pushProductBatch(batch); },
                       QStringLiteral("batches/push"));
    });
}

QCoro::Task<qint64> BatchRepository::addBatch(NewBatch batch)
{
    std::shared_ptr<SyncService> sync = m_sync;
    return m_db->transaction([batch = std::move(batch), sync](Transaction& tx) {
        SqlConnection& c = tx.connection();
        const qint64 now = Clock::current().nowSeconds();
        c.execute(QStringLiteral("INSERT INTO product_batches (product_id, batch_number, quantity, "
                                 "initial_quantity, expiration_date, cost_price, received_at, "
                                 "notes, sync_uuid, tenant_id, created_at, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'default', ?, ?)"),
                  {batch.productId, batch.batchNumber ? QVariant(*batch.batchNumber) : QVariant(),
                   batch.quantity, batch.quantity,
                   batch.expirationDate ? QVariant(*batch.expirationDate) : QVariant(),
                   batch.costPrice, now, batch.notes ? QVariant(*batch.notes) : QVariant(),
                   QUuid::createUuid().toString(QUuid::WithoutBraces), now, now});
        const qint64 id = c.lastInsertRowId();
        insertMovement(c, id, QStringLiteral("initial"), batch.quantity, 0, batch.quantity,
                       std::nullopt, std::nullopt);
        tx.markChanged({kBatches, kBatchMovements});
        refreshProductStock(tx, batch.productId);
        pushBatchesAfterCommit(tx, sync, {id});
        return id;
    });
}

QCoro::Task<std::pair<QString, std::optional<qint64>>> BatchRepository::writerAndWarehouse() const
{
    WarehouseRepository warehouses(*m_db, m_preferences);
    auto identity = WriterIdentity::require();
    QString writerId = co_await std::move(identity);
    auto finding = warehouses.deviceOrMainWarehouseId();
    const std::optional<qint64> warehouseId = co_await std::move(finding);
    co_return std::make_pair(std::move(writerId), warehouseId);
}

QCoro::Task<> BatchRepository::adjustBatch(qint64 batchId, qint64 delta,
                                           std::optional<QString> notes)
{
    if (delta == 0)
        co_return;
    AppDatabase* db = m_db;
    std::shared_ptr<SyncService> sync = m_sync;
    auto finding = writerAndWarehouse();
    const auto [writerId, warehouseId] = co_await std::move(finding);
    auto adjusting = db->transaction([=](Transaction& tx) {
        SqlConnection& c = tx.connection();
        std::optional<BatchState> batch = readBatch(c, batchId);
        if (!batch)
            return;
        const qint64 before = batch->quantity;
        const qint64 after = std::clamp(before + delta, qint64(0), kMaxBatchQuantity);
        c.execute(QStringLiteral("UPDATE product_batches SET quantity = ?, updated_at = ? "
                                 "WHERE id = ?"),
                  {after, Clock::current().nowSeconds(), batchId});
        insertMovement(c, batchId, QStringLiteral("adjustment"), delta, before, after, std::nullopt,
                       notes);
        tx.markChanged({kBatches, kBatchMovements});
        // The ledger takes what the batch really changed by, after its bounds.
        const qint64 taken = after - before;
        if (taken != 0 && warehouseId) {
            const QString uuid = ensureBatchUuid(tx, *batch);
            MovementDetails details;
            details.refType = QStringLiteral("batch");
            details.refId = QStringLiteral("batch:") + uuid;
            details.note = notes;
            details.mirrorCatalog = CatalogMirror::leave;
            details.batchUuid = uuid;
            details.batchQty = double(std::abs(taken));
            WarehouseRepository::appendMovement(tx, {writerId, {}, movementPushOf(sync)},
                                                MovementTypes::countAdjust, batch->productId,
                                                *warehouseId, double(taken), details);
        }
        refreshProductStock(tx, batch->productId);
        pushBatchesAfterCommit(tx, sync, {batchId});
    });
    co_await std::move(adjusting);
}

QCoro::Task<> BatchRepository::markExpired(qint64 batchId)
{
    AppDatabase* db = m_db;
    std::shared_ptr<SyncService> sync = m_sync;
    auto finding = writerAndWarehouse();
    const auto [writerId, warehouseId] = co_await std::move(finding);
    auto expiring = db->transaction([=](Transaction& tx) {
        SqlConnection& c = tx.connection();
        std::optional<BatchState> batch = readBatch(c, batchId);
        if (batch && batch->quantity != 0) {
            const qint64 quantity = batch->quantity;
            c.execute(QStringLiteral("UPDATE product_batches SET quantity = 0, updated_at = ? "
                                     "WHERE id = ?"),
                      {Clock::current().nowSeconds(), batchId});
            insertMovement(c, batchId, QStringLiteral("expiry"), -quantity, quantity, 0,
                           std::nullopt, std::nullopt);
            tx.markChanged({kBatches, kBatchMovements});
            if (quantity > 0 && warehouseId) {
                const QString uuid = ensureBatchUuid(tx, *batch);
                MovementDetails details;
                details.unitCost = batch->costPrice;
                details.refType = QStringLiteral("batch");
                details.refId = QStringLiteral("batch-%1").arg(batchId);
                details.note = QStringLiteral("expiry");
                details.mirrorCatalog = CatalogMirror::leave;
                details.batchUuid = uuid;
                details.batchQty = double(quantity);
                WarehouseRepository::appendMovement(tx, {writerId, {}, movementPushOf(sync)},
                                                    MovementTypes::damage, batch->productId,
                                                    *warehouseId, double(-quantity), details);
            }
            refreshProductStock(tx, batch->productId);
        }
        pushBatchesAfterCommit(tx, sync, {batchId});
    });
    co_await std::move(expiring);
}

FifoDebitResult BatchRepository::debitFifo(Transaction& tx, qint64 productId, qint64 quantity,
                                           std::optional<qint64> relatedOrderId,
                                           QList<qint64>* touched)
{
    FifoDebitResult result;
    if (quantity < 1)
        return result;
    SqlConnection& c = tx.connection();
    const FifoPlan plan = InventoryEngine::allocateFifo(tx, productId, quantity);
    const qint64 now = Clock::current().nowSeconds();
    for (const FifoAllocation& allocation : plan.allocations) {
        const QVariant stored = c.scalar(
            QStringLiteral("SELECT quantity FROM product_batches WHERE id = ?"),
            {allocation.batchId});
        if (!stored.isValid())
            continue;
        if (allocation.batchUuid)
            result.perBatch.append({*allocation.batchUuid, allocation.take});
        const qint64 before = stored.toLongLong();
        const qint64 after = before - allocation.take;
        c.execute(QStringLiteral("UPDATE product_batches SET quantity = ?, updated_at = ? "
                                 "WHERE id = ?"),
                  {after, now, allocation.batchId});
        insertMovement(c, allocation.batchId, QStringLiteral("sale"), -allocation.take, before,
                       after, relatedOrderId, std::nullopt);
        if (touched)
            touched->append(allocation.batchId);
    }
    if (!plan.allocations.isEmpty())
        tx.markChanged({kBatches, kBatchMovements});
    refreshProductStock(tx, productId);
    result.debited = quantity - plan.shortfall;
    return result;
}

QCoro::Task<FifoDebitResult> BatchRepository::debitFifo(qint64 productId, qint64 quantity,
                                                        std::optional<qint64> relatedOrderId)
{
    if (quantity < 1)
        return []() -> QCoro::Task<FifoDebitResult> { co_return FifoDebitResult{}; }();
    return m_db->transaction(
        [=](Transaction& tx) { return debitFifo(tx, productId, quantity, relatedOrderId); });
}

QList<BatchShare> BatchRepository::adjustForWarehouseDelta(Transaction& tx,
                                                           const std::shared_ptr<SyncService>& sync,
                                                           const QString& batchUuid,
                                                           std::optional<double> unitCost,
                                                           qint64 productId, double delta)
{
    const double whole = std::round(delta);
    if (!std::isfinite(delta) || std::abs(delta - whole) > InventoryEngine::kWholeUnitTolerance)
        throw StockInputError(
            currentLocalizations().stockErrorNotWholeUnits(ledgerNumberText(delta)));
    const qint64 units = qint64(whole);
    if (units == 0) {
        // Exactly nothing is no change; a crumb that rounds to nothing is no whole unit.
        if (delta != 0)
            throw StockInputError(
                currentLocalizations().stockErrorNotWholeUnits(ledgerNumberText(delta)));
        return {};
    }
    QList<BatchShare> shares;
    if (units < 0) {
        QList<qint64> touched;
        const FifoDebitResult debit = debitFifo(tx, productId, -units, std::nullopt, &touched);
        for (const auto& [uuid, taken] : debit.perBatch)
            shares.append({uuid, double(taken)});
        // The debited batches changed as much as any other: the other tills hear of it.
        pushBatchesAfterCommit(tx, sync, touched);
        return shares;
    }
    SqlConnection& c = tx.connection();
    const qint64 now = Clock::current().nowSeconds();
    const QVariant existing = c.scalar(
        QStringLiteral("SELECT id FROM product_batches WHERE sync_uuid = ? LIMIT 1"), {batchUuid});
    qint64 batchId = 0;
    if (!existing.isValid()) {
        c.execute(QStringLiteral("INSERT INTO product_batches (product_id, batch_number, quantity, "
                                 "initial_quantity, cost_price, received_at, sync_uuid, tenant_id, "
                                 "created_at, updated_at) "
                                 "VALUES (?, 'WMS-ADJ', ?, ?, ?, ?, ?, 'default', ?, ?)"),
                  {productId, units, units, unitCost.value_or(0.0), now, batchUuid, now, now});
        batchId = c.lastInsertRowId();
    } else {
        batchId = existing.toLongLong();
        c.execute(QStringLiteral("UPDATE product_batches SET quantity = quantity + ?, "
                                 "initial_quantity = initial_quantity + ?, updated_at = ?, "
                                 "deleted_at = NULL WHERE id = ?"),
                  {units, units, now, batchId});
    }
    tx.markChanged({kBatches});
    refreshProductStock(tx, productId);
    pushBatchesAfterCommit(tx, sync, {batchId});
    shares.append({batchUuid, double(units)});
    return shares;
}

QString BatchRepository::warehouseAdjustmentBatchUuid(Transaction& tx, qint64 productId)
{
    QString identity = InventoryEngine::ensureProductUuid(tx, productId);
    if (identity.isEmpty())
        identity = QStringLiteral("p%1").arg(productId);
    return deterministicUuid(QStringLiteral("batch:wmsadj:") + identity);
}

BatchTask BatchRepository::warehouseBatchTask(std::shared_ptr<SyncService> sync)
{
    return [sync](Transaction& tx, qint64 productId, double delta,
                  std::optional<double> unitCost) -> BatchTaskResult {
        const SqlRows product = tx.connection().select(
            QStringLiteral("SELECT COALESCE(p.sell_by_weight, 0), EXISTS (SELECT 1 FROM "
                           "product_batches b WHERE b.product_id = p.id AND b.deleted_at IS "
                           "NULL) FROM products p WHERE p.id = ?"),
            {productId});
        if (product.isEmpty() || product.rows.front().at(0).toLongLong() != 0
            || product.rows.front().at(1).toLongLong() == 0)
            return {};
        const QString key = warehouseAdjustmentBatchUuid(tx, productId);
        return {true, adjustForWarehouseDelta(tx, sync, key, unitCost, productId, delta)};
    };
}

QCoro::Task<> BatchRepository::reconcileToCount(QString countBatchUuid, qint64 productId,
                                                qint64 counted, double unitCost)
{
    std::shared_ptr<SyncService> sync = m_sync;
    return m_db->transaction([=](Transaction& tx) {
        SqlConnection& c = tx.connection();
        const qint64 now = Clock::current().nowSeconds();
        QList<qint64> buried;
        c.query(QStringLiteral("SELECT id FROM product_batches WHERE product_id = ? AND "
                               "deleted_at IS NULL AND COALESCE(sync_uuid, '') <> ? ORDER BY id"),
                {productId, countBatchUuid},
                [&](const SqlCursor& cursor) { buried.append(cursor.int64(0)); });
        for (qint64 id : buried)
            c.execute(QStringLiteral("UPDATE product_batches SET deleted_at = ?, updated_at = ? "
                                     "WHERE id = ?"),
                      {now, now, id});
        const QVariant existing = c.scalar(
            QStringLiteral("SELECT id FROM product_batches WHERE sync_uuid = ? LIMIT 1"),
            {countBatchUuid});
        qint64 countId = 0;
        if (!existing.isValid()) {
            c.execute(
                QStringLiteral("INSERT INTO product_batches (product_id, batch_number, "
                               "quantity, initial_quantity, cost_price, received_at, "
                               "sync_uuid, tenant_id, created_at, updated_at) "
                               "VALUES (?, 'PHYSICAL-COUNT', ?, ?, ?, ?, ?, 'default', ?, ?)"),
                {productId, counted, counted, unitCost, now, countBatchUuid, now, now});
            countId = c.lastInsertRowId();
        } else {
            countId = existing.toLongLong();
            c.execute(QStringLiteral("UPDATE product_batches SET quantity = ?, updated_at = ?, "
                                     "deleted_at = NULL WHERE id = ?"),
                      {counted, now, countId});
        }
        tx.markChanged({kBatches});
        refreshProductStock(tx, productId);
        pushBatchesAfterCommit(tx, sync, buried + QList<qint64>{countId});
    });
}

QCoro::Task<LegacyHealReport> BatchRepository::healDuplicateLegacyBatches(QSet<qint64> productIds)
{
    if (productIds.isEmpty())
        return []() -> QCoro::Task<LegacyHealReport> { co_return LegacyHealReport{}; }();
    std::shared_ptr<SyncService> sync = m_sync;
    return m_db->transaction([ids = QList<qint64>(productIds.begin(), productIds.end()),
                              sync](Transaction& tx) {
        SqlConnection& c = tx.connection();
        LegacyHealReport report;
        QStringList idTexts;
        for (qint64 id : ids)
            idTexts.append(QString::number(id));
        QList<qint64> duplicated;
        c.query(QStringLiteral("SELECT product_id FROM product_batches WHERE batch_number = "
                               "'LEGACY' AND deleted_at IS NULL AND product_id IN (SELECT value "
                               "FROM json_each(?)) GROUP BY product_id HAVING COUNT(*) > 1 "
                               "ORDER BY product_id"),
                {QStringLiteral("[") + idTexts.join(QLatin1Char(',')) + QStringLiteral("]")},
                [&](const SqlCursor& cursor) { duplicated.append(cursor.int64(0)); });
        QList<qint64> buriedAll;
        QList<AutoWrite> writes;
        const qint64 now = Clock::current().nowSeconds();
        for (qint64 productId : duplicated) {
            struct Legacy
            {
                qint64 id;
                qint64 quantity;
                QString uuid;
            };
            QList<Legacy> legacy;
            c.query(QStringLiteral("SELECT id, quantity, COALESCE(sync_uuid, '') FROM "
                                   "product_batches WHERE product_id = ? AND batch_number = "
                                   "'LEGACY' AND deleted_at IS NULL ORDER BY (sync_uuid IS NULL "
                                   "OR sync_uuid = ''), sync_uuid, id"),
                    {productId}, [&](const SqlCursor& cursor) {
                        legacy.append({cursor.int64(0), cursor.int64(1), cursor.text(2)});
                    });
            const auto holding = std::count_if(legacy.begin(), legacy.end(),
                                               [](const Legacy& l) { return l.quantity > 0; });
            if (holding >= 2) {
                report.needsCount.append(productId);
                continue;
            }
            qint64 keep = legacy.front().id;
            for (const Legacy& l : legacy) {
                if (l.quantity > 0)
                    keep = l.id;
            }
            for (const Legacy& l : legacy) {
                if (l.id == keep || l.quantity != 0)
                    continue;
                c.execute(
                    QStringLiteral("UPDATE product_batches SET deleted_at = ?, updated_at = ? "
                                   "WHERE id = ?"),
                    {now, now, l.id});
                buriedAll.append(l.id);
                AutoWrite write;
                write.writer = QStringLiteral("duplicateLegacyBatches");
                write.kind = QStringLiteral("stock");
                write.tableName = kBatches;
                write.rowRef = QStringLiteral("#%1 · %2")
                                   .arg(productId)
                                   .arg(l.uuid.isEmpty() ? QString::number(l.id) : l.uuid);
                write.field = QStringLiteral("deleted_at");
                write.before = QStringLiteral("كمّيّة 0");
                write.after = QStringLiteral("قبر");
                write.reason = QStringLiteral(
                    "دفعةُ LEGACY مكرّرةٌ كمّيّتُها صفر ⇒ قُبرت (Σ الدفعات لا يتغيّر)");
                writes.append(write);
            }
            refreshProductStock(tx, productId);
            report.cleaned.append(productId);
        }
        if (!buriedAll.isEmpty())
            tx.markChanged({kBatches});
        recordAutoWrites(c, writes);
        pushBatchesAfterCommit(tx, sync, buriedAll);
        return report;
    });
}

std::shared_ptr<Subscription> BatchRepository::watchBatchesFor(
    qint64 productId, StreamListener<std::vector<ProductBatch>> listener)
{
    return m_db->watch(
        {kBatches},
        [productId](SqlConnection& c) {
            return selectRows<ProductBatch>(
                c,
                QStringLiteral("SELECT * FROM product_batches WHERE product_id = ? AND "
                               "deleted_at IS NULL ORDER BY ")
                    + InventoryEngine::fifoBatchOrderSql,
                {productId});
        },
        std::move(listener));
}

std::shared_ptr<Subscription> BatchRepository::watchActiveBatches(
    StreamListener<std::vector<ProductBatch>> listener)
{
    return m_db->watch(
        {kBatches},
        [](SqlConnection& c) {
            return selectRows<ProductBatch>(
                c, QStringLiteral("SELECT * FROM product_batches WHERE deleted_at IS NULL AND "
                                  "quantity > 0 ORDER BY ")
                       + InventoryEngine::fifoBatchOrderSql);
        },
        std::move(listener));
}

QCoro::Task<std::vector<BatchMovement>> BatchRepository::getMovements(qint64 batchId)
{
    return m_db->read([batchId](SqlConnection& c) {
        return selectRows<BatchMovement>(
            c,
            QStringLiteral("SELECT * FROM batch_movements WHERE batch_id = ? "
                           "ORDER BY created_at DESC, id DESC"),
            {batchId});
    });
}

} // namespace varnek
