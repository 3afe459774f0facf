#include "support/stock_shop.h"

#include "core/database/app_database.h"
#include "features/warehouses/domain/writer_identity.h"
#include "support/task_result.h"

namespace varnek::testing {

namespace {

template <class T>
T valueOfTask(QCoro::Task<T> task)
{
    std::optional<T> value;
    rethrowFailure([](QCoro::Task<T> inner, std::optional<T>* out) -> QCoro::Task<> {
        out->emplace(co_await std::move(inner));
    }(std::move(task), &value));
    return std::move(*value);
}

} // namespace

StockShop::StockShop(TestShopOptions options) : m_shop(std::move(options))
{
    WriterIdentity::resetForTesting();
    WriterIdentity::setResolverForTesting([]() -> QCoro::Task<QString> { co_return kDeviceId; });
}

StockShop::~StockShop() { WriterIdentity::resetForTesting(); }

qint64 StockShop::addWarehouse(const QString& code, WarehouseRole role, std::optional<QString> uuid)
{
    return valueOfTask(db().write(
        [=](SqlConnection& c) {
            c.execute(QStringLiteral("INSERT INTO warehouses (code, name, is_main, is_active, "
                                     "sync_uuid, tenant_id) VALUES (?, ?, ?, 1, ?, 'default')"),
                      {code, QStringLiteral("Dépôt ") + code, role == WarehouseRole::main ? 1 : 0,
                       uuid ? QVariant(*uuid) : QVariant()});
            return c.lastInsertRowId();
        },
        {QStringLiteral("warehouses")}));
}

qint64 StockShop::addProduct(const QString& name, double stock, StockUnit unit,
                             std::optional<QString> uuid)
{
    return valueOfTask(db().write(
        [=](SqlConnection& c) {
            c.execute(QStringLiteral("INSERT INTO products (name, price, cost_price, stock, "
                                     "sell_by_weight, sync_uuid) VALUES (?, 10, 6, ?, ?, ?)"),
                      {name, stock, unit == StockUnit::weighed ? 1 : 0,
                       uuid ? QVariant(*uuid) : QVariant()});
            return c.lastInsertRowId();
        },
        {QStringLiteral("products")}));
}

qint64 StockShop::addBatch(qint64 productId, const BatchSeed& seed)
{
    return valueOfTask(db().write(
        [=](SqlConnection& c) {
            c.execute(QStringLiteral("INSERT INTO product_batches (product_id, batch_number, "
                                     "quantity, initial_quantity, expiration_date, cost_price, "
                                     "received_at, sync_uuid) VALUES (?, ?, ?, ?, ?, 5, ?, ?)"),
                      {productId, seed.number, seed.quantity, seed.quantity,
                       seed.expiresAt ? QVariant(*seed.expiresAt) : QVariant(), seed.receivedAt,
                       seed.uuid.isEmpty() ? QVariant() : QVariant(seed.uuid)});
            return c.lastInsertRowId();
        },
        {QStringLiteral("product_batches")}));
}

double StockShop::number(const QString& sql, const SqlArgs& args)
{
    return valueOfTask(db().read([=](SqlConnection& c) { return c.scalar(sql, args).toDouble(); }));
}

qint64 StockShop::count(const QString& sql, const SqlArgs& args)
{
    return valueOfTask(
        db().read([=](SqlConnection& c) { return c.scalar(sql, args).toLongLong(); }));
}

QString StockShop::text(const QString& sql, const SqlArgs& args)
{
    return valueOfTask(db().read([=](SqlConnection& c) { return c.scalar(sql, args).toString(); }));
}

void StockShop::run(const QString& sql, const SqlArgs& args)
{
    rethrowFailure(db().write([=](SqlConnection& c) { return c.execute(sql, args); }));
}

double StockShop::card(qint64 productId)
{
    return number(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {productId});
}

double StockShop::balance(qint64 warehouseId, qint64 productId)
{
    return number(QStringLiteral("SELECT quantity FROM warehouse_balances WHERE warehouse_id = ? "
                                 "AND product_id = ?"),
                  {warehouseId, productId});
}

double StockShop::ledgerSum(qint64 productId)
{
    return number(QStringLiteral("SELECT COALESCE(SUM(quantity_delta), 0) FROM stock_ledger WHERE "
                                 "product_id = ?"),
                  {productId});
}

double StockShop::ledgerSum(qint64 warehouseId, qint64 productId)
{
    return number(QStringLiteral("SELECT COALESCE(SUM(quantity_delta), 0) FROM stock_ledger WHERE "
                                 "warehouse_id = ? AND product_id = ?"),
                  {warehouseId, productId});
}

double StockShop::batchSum(qint64 productId)
{
    return number(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM product_batches WHERE "
                                 "product_id = ? AND deleted_at IS NULL"),
                  {productId});
}

qint64 StockShop::ledgerRows()
{
    return count(QStringLiteral("SELECT COUNT(*) FROM stock_ledger"));
}

} // namespace varnek::testing
