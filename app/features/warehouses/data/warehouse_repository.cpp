#include "features/warehouses/data/warehouse_repository.h"

#include <QHash>
#include <QUuid>

#include <cmath>

#include "core/database/queries/stock_heal_queries.h"
#include "core/database/table_ops.h"
#include "core/diagnostics/auto_writes.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/current_language.h"
#include "features/warehouses/domain/writer_identity.h"
#include "platform/clock.h"
#include "platform/preferences.h"

namespace varnek {

namespace {

QString randomUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

InventoryEvent eventOf(const QString& movementType, qint64 productId, qint64 warehouseId,
                       double quantityDelta, const MovementDetails& details)
{
    InventoryEvent event;
    event.warehouseId = warehouseId;
    event.productId = productId;
    event.movementType = movementType;
    event.quantityDelta = quantityDelta;
    event.unitCost = details.unitCost;
    event.refType = details.refType;
    event.refId = details.refId;
    event.note = details.note;
    event.userId = details.userId;
    event.syncUuid = details.syncUuid.value_or(randomUuid());
    event.mirrorCatalog = details.mirrorCatalog == CatalogMirror::mirror;
    event.batchUuid = details.batchUuid;
    event.batchQty = details.batchQty;
    return event;
}

const QString kWarehouseColumns = QStringLiteral("SELECT * FROM warehouses ");

} // namespace

WarehouseRepository::WarehouseRepository(AppDatabase& db, std::shared_ptr<Preferences> preferences,
                                         BatchTask batchTask)
    : m_db(&db), m_preferences(std::move(preferences)), m_batchTask(std::move(batchTask))
{}

qint64 WarehouseRepository::appendMovement(Transaction& tx, const InventoryWriteContext& context,
                                           const QString& movementType, qint64 productId,
                                           qint64 warehouseId, double quantityDelta,
                                           const MovementDetails& details)
{
    const QList<InventoryApplyResult> results = InventoryEngine::applyAll(
        tx, {eventOf(movementType, productId, warehouseId, quantityDelta, details)}, context);
    return results.front().ledgerId;
}

QCoro::Task<qint64> WarehouseRepository::appendMovement(QString movementType, qint64 productId,
                                                        qint64 warehouseId, double quantityDelta,
                                                        MovementDetails details,
                                                        MovementPush onMovement)
{
    InventoryEngine engine(*m_db, m_batchTask);
    auto applying = engine.apply(
        eventOf(movementType, productId, warehouseId, quantityDelta, details),
        {{}, std::move(onMovement)});
    const InventoryApplyResult result = co_await std::move(applying);
    co_return result.ledgerId;
}

QCoro::Task<QString> WarehouseRepository::transfer(TransferRequest request, MovementPush onMovement)
{
    if (!std::isfinite(request.quantity) || !(request.quantity > 0))
        throw StockInputError(currentLocalizations().stockTransferNotPositive());
    if (request.fromId == request.toId)
        throw StockInputError(currentLocalizations().stockTransferSameWarehouse());
    const QString reference = QStringLiteral("TRF-") + randomUuid().left(8).toUpper();
    const QString outKey = QStringLiteral("trf-") + reference + QStringLiteral("-out");
    const QString inKey = QStringLiteral("trf-") + reference + QStringLiteral("-in");

    MovementDetails out;
    out.refType = QStringLiteral("transfer");
    out.refId = reference;
    out.userId = request.userId;
    out.note = QStringLiteral("→ ") + request.toName;
    out.syncUuid = outKey;
    MovementDetails in = out;
    in.note = QStringLiteral("← ") + request.fromName;
    in.syncUuid = inKey;
    QList<InventoryEvent> events{
        eventOf(MovementTypes::transferOut, request.productId, request.fromId, -request.quantity,
                out),
        eventOf(MovementTypes::transferIn, request.productId, request.toId, request.quantity, in)};

    auto precondition = [reference, outKey, inKey, request](Transaction& tx) {
        SqlConnection& c = tx.connection();
        if (c.scalar(QStringLiteral("SELECT 1 FROM stock_ledger WHERE sync_uuid IN (?, ?) LIMIT 1"),
                     {outKey, inKey})
                .isValid())
            throw StockInputError(currentLocalizations().stockTransferAlreadyRecorded(reference));
        const double balance =
            c.scalar(QStringLiteral("SELECT COALESCE((SELECT quantity FROM warehouse_balances "
                                    "WHERE warehouse_id = ? AND product_id = ?), 0)"),
                     {request.fromId, request.productId})
                .toDouble();
        if (request.quantity > balance + InventoryEngine::kStockTolerance)
            throw StockInputError(currentLocalizations().stockTransferInsufficient(
                ledgerNumberText(balance), ledgerNumberText(request.quantity)));
    };
    // No batch task: a transfer moves stock between warehouses, the product's batches
    // hold the same units before and after.
    InventoryEngine engine(*m_db);
    auto applying = engine.applyAll(std::move(events),
                                    {std::move(precondition), std::move(onMovement)});
    co_await std::move(applying);
    co_return reference;
}

QCoro::Task<double> WarehouseRepository::balanceOf(qint64 warehouseId, qint64 productId)
{
    return m_db->read([warehouseId, productId](SqlConnection& c) {
        return c
            .scalar(QStringLiteral("SELECT COALESCE((SELECT quantity FROM warehouse_balances "
                                   "WHERE warehouse_id = ? AND product_id = ?), 0)"),
                    {warehouseId, productId})
            .toDouble();
    });
}

bool WarehouseRepository::ensureStocked(Transaction& tx, const InventoryWriteContext& context,
                                        qint64 warehouseId, qint64 productId, double cardStock)
{
    if (!std::isfinite(cardStock))
        throw StockInputError(currentLocalizations().stockErrorNotFinite());
    if (cardStock == 0)
        return false;
    SqlConnection& c = tx.connection();
    if (c.scalar(QStringLiteral("SELECT 1 FROM stock_ledger WHERE product_id = ? LIMIT 1"),
                 {productId})
            .isValid())
        return false;
    // A local id names another product on another device: the key uses identities every
    // device shares, stored first when the row has none yet.
    QString productPart = InventoryEngine::ensureProductUuid(tx, productId);
    if (productPart.isEmpty())
        productPart = QStringLiteral("l%1").arg(productId);
    QString warehousePart = InventoryEngine::ensureWarehouseUuid(tx, warehouseId);
    if (warehousePart.isEmpty())
        warehousePart = QStringLiteral("w%1").arg(warehouseId);
    const QString key = QStringLiteral("wmsopen-") + productPart + QLatin1Char('-') + warehousePart;
    MovementDetails details;
    details.refType = QStringLiteral("seed");
    details.note = QStringLiteral("auto-seed from catalog stock");
    details.syncUuid = key;
    appendMovement(tx, context, MovementTypes::opening, productId, warehouseId, cardStock, details);
    // A balance row that no movement backed (an older heal seeded it from the card) would
    // now count the stock twice: the pair's balance is its ledger, the opening alone.
    c.execute(QStringLiteral("UPDATE warehouse_balances SET quantity = ? WHERE warehouse_id = ? "
                             "AND product_id = ?"),
              {cardStock, warehouseId, productId});
    AutoWrite write;
    write.writer = QStringLiteral("wmsAutoSeed");
    write.kind = QStringLiteral("stock");
    write.tableName = QStringLiteral("stock_ledger");
    write.rowRef = key;
    write.field = QStringLiteral("quantity_delta");
    write.after = ledgerNumberText(cardStock);
    write.amount = cardStock;
    write.reason = QStringLiteral(
        "منتجٌ له مخزونُ بطاقةٍ ولا حركةَ مستودعٍ له ⇒ بُذر افتتاحيٌّ بقدر البطاقة");
    recordAutoWrites(c, {write});
    return true;
}

QCoro::Task<bool> WarehouseRepository::ensureStocked(qint64 warehouseId, qint64 productId,
                                                     double cardStock, MovementPush onMovement)
{
    if (cardStock == 0)
        co_return false;
    AppDatabase* db = m_db;
    BatchTask batchTask = m_batchTask;
    auto identity = WriterIdentity::require();
    const QString writerId = co_await std::move(identity);
    InventoryWriteContext context{writerId, std::move(batchTask), std::move(onMovement)};
    auto seeding = db->transaction([=](Transaction& tx) {
        return ensureStocked(tx, context, warehouseId, productId, cardStock);
    });
    const bool seeded = co_await std::move(seeding);
    co_return seeded;
}

QCoro::Task<int> WarehouseRepository::seedAllStrandedIntoMain(MovementPush onMovement)
{
    AppDatabase* db = m_db;
    BatchTask batchTask = m_batchTask;
    auto finding = mainWarehouse();
    const std::optional<Warehouse> main = co_await std::move(finding);
    if (!main)
        co_return 0;
    auto identity = WriterIdentity::require();
    const QString writerId = co_await std::move(identity);
    InventoryWriteContext context{writerId, std::move(batchTask), std::move(onMovement)};
    const qint64 mainId = main->id;
    auto seeding = db->transaction([=](Transaction& tx) {
        QList<std::pair<qint64, double>> stranded;
        tx.connection().query(
            QStringLiteral("SELECT p.id, p.stock FROM products p WHERE p.deleted_at IS NULL "
                           "AND p.stock <> 0 AND NOT EXISTS (SELECT 1 FROM stock_ledger l "
                           "WHERE l.product_id = p.id) ORDER BY p.id"),
            {}, [&](const SqlCursor& cursor) {
                stranded.append({cursor.int64(0), cursor.real(1)});
            });
        int seeded = 0;
        for (const auto& [productId, stock] : stranded) {
            if (ensureStocked(tx, context, mainId, productId, stock))
                ++seeded;
        }
        return seeded;
    });
    const int seeded = co_await std::move(seeding);
    co_return seeded;
}

std::optional<Warehouse> WarehouseRepository::mainWarehouse(SqlConnection& connection)
{
    // A live main warehouse comes before a deleted one still marked main: stock is never
    // seeded into a warehouse nobody sees.
    const auto rows = selectRows<Warehouse>(
        connection, kWarehouseColumns
                        + QStringLiteral("WHERE is_main = 1 ORDER BY (deleted_at IS NOT NULL), "
                                         "sync_uuid, id LIMIT 1"));
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

QCoro::Task<std::optional<Warehouse>> WarehouseRepository::mainWarehouse()
{
    return m_db->read([](SqlConnection& c) { return mainWarehouse(c); });
}

QCoro::Task<Warehouse> WarehouseRepository::ensureMainWarehouse()
{
    return m_db->transaction([](Transaction& tx) {
        SqlConnection& c = tx.connection();
        MainWarehouseRuleOptions options;
        options.name = kMainWarehouseName;
        options.requireBusinessData = false;
        StockHealQueries::ensureMainWarehouseRule(c, options);
        tx.markChanged({QStringLiteral("warehouses")});
        if (std::optional<Warehouse> main = mainWarehouse(c))
            return *main;
        WarehousesCompanion row;
        row.code = QStringLiteral("SHOP");
        row.name = kMainWarehouseName;
        row.isMain = true;
        row.syncUuid = std::optional<QString>(randomUuid());
        row.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
        const qint64 id = insertRow(tx, row);
        return selectRows<Warehouse>(c, kWarehouseColumns + QStringLiteral("WHERE id = ?"), {id})
            .front();
    });
}

std::optional<qint64> WarehouseRepository::chosenWarehouseId() const
{
    if (!m_preferences)
        return std::nullopt;
    try {
        return m_preferences->getInt(kDeviceWarehouseKey);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<qint64> WarehouseRepository::deviceOrMainWarehouseId(SqlConnection& connection,
                                                                   std::optional<qint64> chosen)
{
    if (chosen) {
        try {
            if (connection
                    .scalar(QStringLiteral("SELECT 1 FROM warehouses WHERE id = ?"), {*chosen})
                    .isValid())
                return chosen;
        } catch (...) {}
    }
    if (std::optional<Warehouse> main = mainWarehouse(connection))
        return main->id;
    return std::nullopt;
}

QCoro::Task<std::optional<qint64>> WarehouseRepository::deviceOrMainWarehouseId()
{
    const std::optional<qint64> chosen = chosenWarehouseId();
    return m_db->read([chosen](SqlConnection& c) { return deviceOrMainWarehouseId(c, chosen); });
}

QCoro::Task<> WarehouseRepository::rebuildBalances()
{
    InventoryEngine engine(*m_db);
    return engine.rebuildBalances();
}

QCoro::Task<int> WarehouseRepository::alignBalancesToCatalog(qint64 warehouseId,
                                                             MovementPush onMovement)
{
    AppDatabase* db = m_db;
    BatchTask batchTask = m_batchTask;
    auto identity = WriterIdentity::require();
    const QString writerId = co_await std::move(identity);
    InventoryWriteContext context{writerId, std::move(batchTask), std::move(onMovement)};
    auto aligning = db->transaction([=](Transaction& tx) {
        SqlConnection& c = tx.connection();
        QHash<qint64, double> balances;
        c.query(QStringLiteral("SELECT product_id, COALESCE(quantity, 0) FROM warehouse_balances "
                               "WHERE warehouse_id = ?"),
                {warehouseId},
                [&](const SqlCursor& cursor) { balances.insert(cursor.int64(0), cursor.real(1)); });
        struct Line
        {
            qint64 id;
            double stock;
            double cost;
        };
        QList<Line> products;
        c.query(
            QStringLiteral("SELECT id, stock, cost_price FROM products WHERE deleted_at IS NULL "
                           "ORDER BY id"),
            {}, [&](const SqlCursor& cursor) {
                products.append({cursor.int64(0), cursor.real(1), cursor.real(2)});
            });
        int written = 0;
        for (const Line& product : products) {
            const bool hasRow = balances.contains(product.id);
            const double difference = product.stock - balances.value(product.id, 0.0);
            if (std::abs(difference) < 0.001)
                continue;
            MovementDetails details;
            details.unitCost = product.cost;
            details.refType = QStringLiteral("seed");
            details.refId = QStringLiteral("opening-%1").arg(product.id);
            details.note = hasRow ? QStringLiteral("مطابقة افتتاحية مع المخزون الحالي")
                                  : QStringLiteral("بذر افتتاحي من المخزون الحالي");
            appendMovement(tx, context, hasRow ? MovementTypes::countSync : MovementTypes::opening,
                           product.id, warehouseId, difference, details);
            ++written;
        }
        return written;
    });
    const int written = co_await std::move(aligning);
    co_return written;
}

std::shared_ptr<Subscription> WarehouseRepository::watchWarehouses(
    StreamListener<std::vector<Warehouse>> listener)
{
    return m_db->watch(
        {QStringLiteral("warehouses")},
        [](SqlConnection& c) {
            return selectRows<Warehouse>(
                c, kWarehouseColumns
                       + QStringLiteral("WHERE deleted_at IS NULL AND is_active = 1 "
                                        "ORDER BY is_main DESC, id"));
        },
        std::move(listener));
}

std::shared_ptr<Subscription> WarehouseRepository::watchBalances(
    qint64 warehouseId, StreamListener<std::vector<WarehouseBalance>> listener)
{
    return m_db->watch(
        {QStringLiteral("warehouse_balances")},
        [warehouseId](SqlConnection& c) {
            return selectRows<WarehouseBalance>(
                c,
                QStringLiteral("SELECT * FROM warehouse_balances WHERE warehouse_id = ? "
                               "ORDER BY product_id"),
                {warehouseId});
        },
        std::move(listener));
}

} // namespace varnek
