#include "features/warehouses/data/inventory_engine.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <cmath>
#include <map>
#include <utility>

#include "core/database/app_database.h"
#include "core/database/table_ops.h"
#include "core/database/tables/stock_ledger_table.h"
#include "core/diagnostics/auto_writes.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "core/utils/deterministic_uuid.h"
#include "core/utils/fire_safely.h"
#include "features/warehouses/domain/writer_identity.h"
#include "platform/clock.h"

namespace varnek {

namespace {

const QString kLedger = QStringLiteral("stock_ledger");
const QString kBalances = QStringLiteral("warehouse_balances");
const QString kProducts = QStringLiteral("products");
const QString kBatches = QStringLiteral("product_batches");
const QString kBatchMovements = QStringLiteral("batch_movements");

QVariant optionalValue(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}
QVariant optionalValue(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant();
}
QVariant optionalValue(const std::optional<qint64>& value)
{
    return value ? QVariant(*value) : QVariant();
}

template <class T>
QString jsonArray(const QList<T>& values)
{
    QJsonArray array;
    for (const T& value : values)
        array.append(value);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void validate(const QList<InventoryEvent>& events)
{
    for (const InventoryEvent& event : events) {
        const bool finite = std::isfinite(event.quantityDelta)
                            && (!event.unitCost || std::isfinite(*event.unitCost))
                            && (!event.batchQty || std::isfinite(*event.batchQty));
        if (!finite)
            throw StockInputError(currentLocalizations().stockErrorNotFinite());
        if (event.syncUuid.trimmed().isEmpty())
            throw StockInputError(currentLocalizations().stockErrorEmptyKey());
    }
}

const QString kInsertLedgerSql = QStringLiteral(
    "INSERT INTO stock_ledger (warehouse_id, product_id, movement_type, quantity_delta, "
    "unit_cost, ref_type, ref_id, note, user_id, device_id, created_at, sync_uuid, tenant_id, "
    "batch_uuid, batch_qty, edit_uuid, order_item_uuid) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'default', ?, ?, ?, ?)");

qint64 insertLedger(SqlConnection& c, const InventoryEvent& event, const QString& writerId,
                    qint64 now)
{
    c.execute(kInsertLedgerSql,
              {event.warehouseId, event.productId, event.movementType, event.quantityDelta,
               optionalValue(event.unitCost), optionalValue(event.refType),
               optionalValue(event.refId), optionalValue(event.note), optionalValue(event.userId),
               writerId, now, event.syncUuid, optionalValue(event.batchUuid),
               optionalValue(event.batchQty), optionalValue(event.editUuid),
               optionalValue(event.orderItemUuid)});
    return c.lastInsertRowId();
}

std::optional<StockLedgerData> ledgerRow(SqlConnection& c, qint64 id)
{
    const auto rows = selectRows<StockLedgerData>(
        c, QStringLiteral("SELECT * FROM stock_ledger WHERE id = ?"), {id});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

using BalanceDeltas = std::map<std::pair<qint64, qint64>, double>;

// Balances are written once per pair and call; before any batch work reads them (the card
// refresh sums them), what is pending goes in.
void flushBalances(SqlConnection& c, BalanceDeltas& pending, qint64 now)
{
    for (const auto& [pair, delta] : pending) {
        c.execute(QStringLiteral("INSERT INTO warehouse_balances (warehouse_id, product_id, "
                                 "quantity, updated_at) VALUES (?, ?, ?, ?) "
                                 "ON CONFLICT (warehouse_id, product_id) DO UPDATE SET "
                                 "quantity = quantity + excluded.quantity, "
                                 "updated_at = excluded.updated_at"),
                  {pair.first, pair.second, delta, now});
    }
    pending.clear();
}

// Splits the event's own row over the batch shares: the row takes the first share, each
// further share gets a row of its own keyed "#" + batch UUID. Whatever no batch covered
// (a debit past the batches' stock) stays on a row without batch, so the ledger still sums
// to the balance.
void stampShares(Transaction& tx, qint64 ownId, double delta, const QList<BatchShare>& shares,
                 QList<qint64>& rowIds, qint64 now)
{
    QList<BatchShare> kept;
    for (const BatchShare& share : shares) {
        if (share.qty != 0)
            kept.append(share);
    }
    if (kept.isEmpty())
        return;
    SqlConnection& c = tx.connection();
    const std::optional<StockLedgerData> own = ledgerRow(c, ownId);
    if (!own)
        return;
    const double sign = delta >= 0 ? 1.0 : -1.0;
    double covered = 0;
    auto extraRow = [&](double quantity, const std::optional<QString>& batchUuid,
                        const QString& suffix) {
        InventoryEvent copy;
        copy.warehouseId = own->warehouseId;
        copy.productId = own->productId;
        copy.movementType = own->movementType;
        copy.quantityDelta = quantity;
        copy.unitCost = own->unitCost;
        copy.refType = own->refType;
        copy.refId = own->refId;
        copy.note = own->note;
        copy.userId = own->userId;
        copy.syncUuid = own->syncUuid.value_or(QString()) + QLatin1Char('#') + suffix;
        copy.batchUuid = batchUuid;
        if (batchUuid)
            copy.batchQty = std::abs(quantity);
        rowIds.append(insertLedger(c, copy, own->deviceId.value_or(QString()), now));
    };
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const double qty = std::abs(kept[i].qty);
        covered += qty;
        if (i == 0) {
            c.execute(QStringLiteral("UPDATE stock_ledger SET quantity_delta = ?, batch_uuid = ?, "
                                     "batch_qty = ? WHERE id = ?"),
                      {sign * qty, kept[i].batchUuid, qty, ownId});
        } else {
            extraRow(sign * qty, kept[i].batchUuid, kept[i].batchUuid);
        }
    }
    const double rest = std::abs(delta) - covered;
    if (rest > InventoryEngine::kWholeUnitTolerance)
        extraRow(sign * rest, std::nullopt, QStringLiteral("unbatched"));
}

// The card mirror of one fresh event; the batch split when the product keeps batches.
void mirrorCard(Transaction& tx, const InventoryEvent& event, qint64 ownId,
                const InventoryWriteContext& context, QList<qint64>& rowIds,
                BalanceDeltas& pendingBalances, qint64 now)
{
    SqlConnection& c = tx.connection();
    const SqlRows product = c.select(
        QStringLiteral("SELECT COALESCE(p.sell_by_weight, 0), EXISTS (SELECT 1 FROM "
                       "product_batches b WHERE b.product_id = p.id AND b.deleted_at IS NULL) "
                       "FROM products p WHERE p.id = ?"),
        {event.productId});
    if (product.isEmpty())
        return;
    const bool soldByWeight = product.rows.front().at(0).toLongLong() != 0;
    const bool hasLiveBatch = product.rows.front().at(1).toLongLong() != 0;
    bool mirror = true;
    if (context.batchTask && !soldByWeight && hasLiveBatch) {
        // Batches count whole units: a fraction would leave batches and ledger apart.
        const double whole = std::round(event.quantityDelta);
        if (std::abs(event.quantityDelta - whole) > InventoryEngine::kWholeUnitTolerance
            || whole == 0)
            throw StockInputError(currentLocalizations().stockErrorNotWholeUnits(
                ledgerNumberText(event.quantityDelta)));
        flushBalances(c, pendingBalances, now);
        const BatchTaskResult result = context.batchTask(tx, event.productId, event.quantityDelta,
                                                         event.unitCost);
        stampShares(tx, ownId, event.quantityDelta, result.shares, rowIds, now);
        mirror = !result.handled;
    }
    if (mirror) {
        c.execute(QStringLiteral("UPDATE products SET stock = stock + ?, updated_at_sync = ? "
                                 "WHERE id = ?"),
                  {event.quantityDelta, now, event.productId});
        tx.markChanged({kProducts});
    }
}

void schedulePushes(Transaction& tx, const QList<qint64>& rowIds, const MovementPush& onMovement)
{
    if (!onMovement || rowIds.isEmpty())
        return;
    SqlConnection& c = tx.connection();
    const auto rows = selectRows<StockLedgerData>(
        c,
        QStringLiteral("SELECT * FROM stock_ledger WHERE id IN (SELECT value FROM json_each(?)) "
                       "ORDER BY id"),
        {jsonArray(rowIds)});
    QHash<qint64, QString> warehouseUuids;
    c.query(QStringLiteral("SELECT id, sync_uuid FROM warehouses WHERE sync_uuid IS NOT NULL "
                           "AND sync_uuid <> ''"),
            {}, [&](const SqlCursor& cursor) {
                warehouseUuids.insert(cursor.int64(0), cursor.text(1));
            });
    QList<std::pair<StockLedgerData, QString>> pushes;
    for (const StockLedgerData& row : rows) {
        const auto uuid = warehouseUuids.constFind(row.warehouseId);
        if (uuid != warehouseUuids.constEnd())
            pushes.append({row, *uuid});
    }
    if (pushes.isEmpty())
        return;
    tx.afterCommit([onMovement, pushes] {
        for (const auto& [row, uuid] : pushes) {
            fireSafely([onMovement, row = row, uuid = uuid]() { return onMovement(row, uuid); },
                       QStringLiteral("inventory/pushMovement"));
        }
    });
}

QString guardNumber(double value)
{
    if (value == std::trunc(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'f', 2);
}

void recordRefusal(SqlConnection& c, const QString& batchUuid, const QString& text, double quantity)
{
    const SqlRows batch = c.select(
        QStringLiteral("SELECT id, quantity FROM product_batches WHERE sync_uuid = ? LIMIT 1"),
        {batchUuid});
    if (batch.isEmpty())
        return;
    const qint64 id = batch.rows.front().at(0).toLongLong();
    const qint64 quantityNow = batch.rows.front().at(1).toLongLong();
    c.execute(QStringLiteral("INSERT INTO batch_movements (batch_id, type, quantity, "
                             "quantity_before, quantity_after, notes, created_at, tenant_id) "
                             "VALUES (?, 'sync_refused', 0, ?, ?, ?, ?, 'default')"),
              {id, quantityNow, quantityNow,
               QStringLiteral("رُفض ") + ledgerNumberText(std::abs(quantity)) + QStringLiteral(" — ")
                   + text + QStringLiteral(" (انحرافٌ مقصودٌ ظاهر)"),
               Clock::current().nowSeconds()});
}

void materialiseLegacyBatch(Transaction& tx, qint64 productId)
{
    SqlConnection& c = tx.connection();
    const SqlRows product = c.select(
        QStringLiteral("SELECT name, stock, cost_price FROM products WHERE id = ?"), {productId});
    if (product.isEmpty())
        return;
    const QString name = product.rows.front().at(0).toString();
    const double stock = product.rows.front().at(1).toDouble();
    const double cost = product.rows.front().at(2).toDouble();
    if (!(stock > 0))
        return;
    if (c.scalar(QStringLiteral("SELECT 1 FROM product_batches WHERE product_id = ? AND "
                                "deleted_at IS NULL AND quantity > 0 LIMIT 1"),
                 {productId})
            .isValid())
        return;
    const QString uuid = InventoryEngine::legacyBatchUuidFor(
        productId, InventoryEngine::ensureProductUuid(tx, productId));
    if (c.scalar(QStringLiteral("SELECT 1 FROM product_batches WHERE sync_uuid = ? LIMIT 1"),
                 {uuid})
            .isValid())
        return;
    const qint64 units = qint64(std::trunc(stock));
    const qint64 now = Clock::current().nowSeconds();
    c.execute(QStringLiteral("INSERT INTO product_batches (product_id, batch_number, quantity, "
                             "initial_quantity, cost_price, received_at, notes, sync_uuid, "
                             "tenant_id, created_at, updated_at) "
                             "VALUES (?, 'LEGACY', ?, ?, ?, ?, ?, ?, 'default', ?, ?)"),
              {productId, units, units, cost, now,
               QStringLiteral("Auto-migrated from pre-v34 catalog stock"), uuid, now, now});
    const qint64 batchId = c.lastInsertRowId();
    c.execute(QStringLiteral("INSERT INTO batch_movements (batch_id, type, quantity, "
                             "quantity_before, quantity_after, notes, created_at, tenant_id) "
                             "VALUES (?, 'initial', ?, 0, ?, 'Legacy stock migration', ?, "
                             "'default')"),
              {batchId, units, units, now});
    tx.markChanged({kBatches, kBatchMovements});
    AutoWrite write;
    write.writer = QStringLiteral("legacyBatch");
    write.kind = QStringLiteral("stock");
    write.tableName = kBatches;
    write.rowRef = name + QStringLiteral(" · ") + uuid;
    write.field = QStringLiteral("quantity");
    write.after = QString::number(units);
    write.amount = double(units);
    write.reason = QStringLiteral("بيعٌ لمنتجٍ له مخزونُ بطاقةٍ ولا دفعةَ حيّة ⇒ جُسّد رقمُ "
                                  "البطاقة دفعةً (وعاءٌ لا خصم)");
    recordAutoWrites(c, {write});
}

QString ensureUuid(Transaction& tx, const QString& table, qint64 id)
{
    SqlConnection& c = tx.connection();
    const QVariant stored = c.scalar(
        QStringLiteral("SELECT COALESCE(sync_uuid, '') FROM %1 WHERE id = ?").arg(table), {id});
    if (!stored.isValid())
        return {};
    if (!stored.toString().trimmed().isEmpty())
        return stored.toString();
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    c.execute(
        QStringLiteral("UPDATE %1 SET sync_uuid = ?, updated_at_sync = ? WHERE id = ?").arg(table),
        {uuid, Clock::current().nowSeconds(), id});
    tx.markChanged({table});
    return uuid;
}

} // namespace

InventoryEngine::InventoryEngine(AppDatabase& db, BatchTask batchTask)
    : m_db(&db), m_batchTask(std::move(batchTask))
{}

QList<InventoryApplyResult> InventoryEngine::applyAll(Transaction& tx,
                                                      const QList<InventoryEvent>& events,
                                                      const InventoryWriteContext& context)
{
    validate(events);
    if (events.isEmpty())
        return {};
    if (context.writerId.trimmed().isEmpty())
        throw IdentityUnavailableException();
    SqlConnection& c = tx.connection();
    const qint64 now = Clock::current().nowSeconds();

    // The ledger's key is not unique in the file: this look-up, inside the transaction
    // that writes, is the only guard. One query for the whole call.
    QStringList keys;
    for (const InventoryEvent& event : events)
        keys.append(event.syncUuid);
    QHash<QString, qint64> known;
    c.query(QStringLiteral("SELECT sync_uuid, MIN(id) FROM stock_ledger WHERE sync_uuid IN "
                           "(SELECT value FROM json_each(?)) GROUP BY sync_uuid"),
            {jsonArray(keys)},
            [&](const SqlCursor& cursor) { known.insert(cursor.text(0), cursor.int64(1)); });

    QList<InventoryApplyResult> results;
    results.reserve(events.size());
    BalanceDeltas balanceDeltas;
    QList<qint64> freshRows;
    for (const InventoryEvent& event : events) {
        const auto existing = known.constFind(event.syncUuid);
        if (existing != known.constEnd()) {
            results.append(InventoryApplyResult{*existing});
            continue;
        }
        const qint64 id = insertLedger(c, event, context.writerId, now);
        known.insert(event.syncUuid, id);
        results.append(InventoryApplyResult{id});
        balanceDeltas[{event.warehouseId, event.productId}] += event.quantityDelta;
        QList<qint64> rowIds{id};
        if (event.mirrorCatalog && !isCardNeutral(event.movementType))
            mirrorCard(tx, event, id, context, rowIds, balanceDeltas, now);
        freshRows.append(rowIds);
    }
    if (freshRows.isEmpty())
        return results;
    flushBalances(c, balanceDeltas, now);
    tx.markChanged({kLedger, kBalances});
    schedulePushes(tx, freshRows, context.onMovement);
    return results;
}

QCoro::Task<QList<InventoryApplyResult>> InventoryEngine::applyAll(QList<InventoryEvent> events,
                                                                   InventoryApplyOptions options)
{
    if (events.isEmpty())
        co_return {};
    validate(events);
    AppDatabase* db = m_db;
    BatchTask batchTask = m_batchTask;
    auto identity = WriterIdentity::require();
    const QString writerId = co_await std::move(identity);
    InventoryWriteContext context{writerId, std::move(batchTask), std::move(options.onMovement)};
    auto written = db->transaction(
        [events = std::move(events), context = std::move(context),
         precondition = std::move(options.precondition)](Transaction& tx) {
            if (precondition)
                precondition(tx);
            return applyAll(tx, events, context);
        });
    QList<InventoryApplyResult> results = co_await std::move(written);
    co_return results;
}

QCoro::Task<InventoryApplyResult> InventoryEngine::apply(InventoryEvent event,
                                                         InventoryApplyOptions options)
{
    auto all = applyAll({std::move(event)}, std::move(options));
    const QList<InventoryApplyResult> results = co_await std::move(all);
    co_return results.front();
}

void InventoryEngine::rebuildBalances(Transaction& tx)
{
    SqlConnection& c = tx.connection();
    c.execute(QStringLiteral("DELETE FROM warehouse_balances"));
    c.execute(QStringLiteral("INSERT INTO warehouse_balances (warehouse_id, product_id, quantity, "
                             "updated_at) SELECT warehouse_id, product_id, SUM(quantity_delta), ? "
                             "FROM stock_ledger GROUP BY warehouse_id, product_id"),
              {Clock::current().nowSeconds()});
    tx.markChanged({kBalances});
}

QCoro::Task<> InventoryEngine::rebuildBalances()
{
    return m_db->transaction([](Transaction& tx) { rebuildBalances(tx); });
}

SellVerdict InventoryEngine::canSell(SqlConnection& c, qint64 productId, double quantity,
                                     qint64 warehouseId)
{
    const QVariant row = c.scalar(
        QStringLiteral("SELECT COALESCE(quantity, 0) FROM warehouse_balances "
                       "WHERE warehouse_id = ? AND product_id = ?"),
        {warehouseId, productId});
    if (!row.isValid()
        && !c.scalar(QStringLiteral("SELECT 1 FROM stock_ledger WHERE product_id = ? LIMIT 1"),
                     {productId})
                .isValid())
        return {};
    const double balance = row.isValid() ? row.toDouble() : 0.0;
    if (quantity <= balance + kStockTolerance)
        return {};
    const QVariant name = c.scalar(QStringLiteral("SELECT name FROM products WHERE id = ?"),
                                   {productId});
    const QString shown = name.isValid() ? name.toString() : QString::number(productId);
    return SellVerdict{false, currentLocalizations().stockSellGuardShort(
                                  shown, guardNumber(balance), guardNumber(quantity))};
}

QCoro::Task<SellVerdict> InventoryEngine::canSell(qint64 productId, double quantity,
                                                  qint64 warehouseId)
{
    return m_db->read(
        [=](SqlConnection& c) { return canSell(c, productId, quantity, warehouseId); });
}

std::optional<SellVerdict> InventoryEngine::firstBlocked(SqlConnection& c, NegativeStock negative,
                                                         const QList<SaleLine>& lines,
                                                         qint64 warehouseId)
{
    if (negative == NegativeStock::allow)
        return std::nullopt;
    QList<qint64> order;
    QHash<qint64, double> totals;
    for (const SaleLine& line : lines) {
        if (!totals.contains(line.productId))
            order.append(line.productId);
        totals[line.productId] += line.quantity;
    }
    for (qint64 productId : order) {
        SellVerdict verdict = canSell(c, productId, totals.value(productId), warehouseId);
        if (!verdict.ok)
            return verdict;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<SellVerdict>> InventoryEngine::firstBlocked(NegativeStock negative,
                                                                      QList<SaleLine> lines,
                                                                      qint64 warehouseId)
{
    if (negative == NegativeStock::allow)
        co_return std::nullopt;
    auto reading = m_db->read([lines = std::move(lines), warehouseId, negative](SqlConnection& c) {
        return firstBlocked(c, negative, lines, warehouseId);
    });
    std::optional<SellVerdict> verdict = co_await std::move(reading);
    co_return verdict;
}

const QString InventoryEngine::fifoBatchOrderSql = QStringLiteral(
    "(expiration_date IS NULL), expiration_date, received_at, id");

QString InventoryEngine::legacyBatchUuidFor(qint64 productId,
                                            const std::optional<QString>& productUuid)
{
    const QString identity = productUuid && !productUuid->isEmpty()
                                 ? *productUuid
                                 : QStringLiteral("p%1").arg(productId);
    return deterministicUuid(QStringLiteral("batch:legacy:") + identity);
}

FifoPlan InventoryEngine::allocateFifo(Transaction& tx, qint64 productId, qint64 need)
{
    FifoPlan plan;
    if (need < 1)
        return plan;
    materialiseLegacyBatch(tx, productId);
    qint64 left = need;
    tx.connection().query(
        QStringLiteral(
            "SELECT id, NULLIF(sync_uuid, ''), quantity, cost_price FROM product_batches "
            "WHERE product_id = ? AND deleted_at IS NULL AND quantity > 0 ORDER BY ")
            + fifoBatchOrderSql,
        {productId}, [&](const SqlCursor& cursor) {
            if (left < 1)
                return;
            const qint64 take = std::min(cursor.int64(2), left);
            FifoAllocation allocation;
            allocation.batchId = cursor.int64(0);
            if (!cursor.isNull(1))
                allocation.batchUuid = cursor.text(1);
            allocation.take = take;
            allocation.unitCost = cursor.real(3);
            plan.allocations.append(allocation);
            left -= take;
        });
    plan.shortfall = left;
    return plan;
}

BatchProjection InventoryEngine::projectBatchDelta(Transaction& tx, const QString& batchUuid,
                                                   const QString& movementType, qint64 productId,
                                                   std::optional<double> unitCost, double delta)
{
    SqlConnection& c = tx.connection();
    const double whole = std::round(delta);
    if (!std::isfinite(delta) || std::abs(delta - whole) > kWholeUnitTolerance || whole == 0) {
        recordRefusal(c, batchUuid,
                      QStringLiteral("دلتا لا يمثّلها عدّادٌ صحيح: ") + ledgerNumberText(delta),
                      delta);
        tx.markChanged({kBatchMovements});
        return BatchProjection::notWholeUnits;
    }
    const qint64 units = qint64(whole);
    const qint64 now = Clock::current().nowSeconds();
    SqlRows batch = c.select(
        QStringLiteral("SELECT id, quantity FROM product_batches WHERE sync_uuid = ? LIMIT 1"),
        {batchUuid});
    qint64 batchId = 0;
    qint64 before = 0;
    if (batch.isEmpty()) {
        c.execute(QStringLiteral("INSERT INTO product_batches (product_id, quantity, "
                                 "initial_quantity, cost_price, received_at, notes, sync_uuid, "
                                 "tenant_id, created_at, updated_at) "
                                 "VALUES (?, 0, 0, ?, ?, ?, ?, 'default', ?, ?)"),
                  {productId, unitCost.value_or(0.0), now,
                   QStringLiteral("إسقاطٌ من حدثٍ وارد (S2-ج/2)"), batchUuid, now, now});
        batchId = c.lastInsertRowId();
        c.execute(QStringLiteral("INSERT INTO batch_movements (batch_id, type, quantity, "
                                 "quantity_before, quantity_after, notes, created_at, tenant_id) "
                                 "VALUES (?, 'initial', 0, 0, 0, 'projection seed — S2-ج/2', ?, "
                                 "'default')"),
                  {batchId, now});
    } else {
        batchId = batch.rows.front().at(0).toLongLong();
        before = batch.rows.front().at(1).toLongLong();
        if (c.scalar(QStringLiteral("SELECT 1 FROM batch_movements WHERE batch_id = ? AND "
                                    "type = 'migration_review_required' LIMIT 1"),
                     {batchId})
                .isValid()) {
            recordRefusal(c, batchUuid, QStringLiteral("دفعةٌ موسومةٌ للمراجعة"), whole);
            tx.markChanged({kBatchMovements});
            return BatchProjection::refusedUnderReview;
        }
    }
    c.execute(
        QStringLiteral("UPDATE product_batches SET quantity = ?, updated_at = ? WHERE id = ?"),
        {before + units, now, batchId});
    c.execute(QStringLiteral("INSERT INTO batch_movements (batch_id, type, quantity, "
                             "quantity_before, quantity_after, created_at, tenant_id) "
                             "VALUES (?, ?, ?, ?, ?, ?, 'default')"),
              {batchId, movementType, units, before, before + units, now});
    tx.markChanged({kBatches, kBatchMovements});
    const int changed = c.execute(
        QStringLiteral(
            "UPDATE products SET stock = (SELECT COALESCE(SUM(b.quantity), 0) FROM "
            "product_batches b WHERE b.product_id = products.id AND b.deleted_at IS "
            "NULL), updated_at_sync = ? WHERE id = ? AND COALESCE(sell_by_weight, 0) = 0"),
        {now, productId});
    if (changed > 0)
        tx.markChanged({kProducts});
    return BatchProjection::applied;
}

QString InventoryEngine::ensureProductUuid(Transaction& tx, qint64 productId)
{
    return ensureUuid(tx, kProducts, productId);
}

QString InventoryEngine::ensureWarehouseUuid(Transaction& tx, qint64 warehouseId)
{
    return ensureUuid(tx, QStringLiteral("warehouses"), warehouseId);
}

} // namespace varnek
