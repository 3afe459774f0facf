#include "core/database/queries/product_queries.h"

#include <QPointer>

#include "core/database/open_time/tombstone_queue.h"
#include "core/database/table_ops.h"
#include "platform/clock.h"

namespace varnek {

namespace {

const QString kProducts = QStringLiteral("products");
const QString kWarehouseBalances = QStringLiteral("warehouse_balances");
const QString kStockLedger = QStringLiteral("stock_ledger");

// Ids per IN list: far below SQLite's limit on bound values, whatever the build.
constexpr qsizetype kIdsPerStatement = 500;

const QString& liteColumnList()
{
    static const QString columns = ProductQueries::liteColumns();
    return columns;
}

QString newestFirst(const QString& alias = {})
{
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    // created_at alone: the till's index (deleted_at, visible_in_pos, created_at DESC)
    // then hands the rows over in order, with no sort.
    return QStringLiteral(" ORDER BY %1created_at DESC").arg(prefix);
}

// Runs `select` (ending in "IN (") for the ids, a slice at a time.
ProductList selectByIds(SqlConnection& connection, const QString& select, const QList<qint64>& ids)
{
    ProductList rows;
    for (qsizetype start = 0; start < ids.size(); start += kIdsPerStatement) {
        const QList<qint64> slice = ids.mid(start, kIdsPerStatement);
        QStringList marks;
        SqlArgs args;
        for (const qint64 id : slice) {
            marks.append(QStringLiteral("?"));
            args.append(id);
        }
        auto part = selectRows<Product>(
            connection, select + marks.join(QLatin1Char(',')) + QLatin1Char(')'), args);
        rows.insert(rows.end(), std::make_move_iterator(part.begin()),
                    std::make_move_iterator(part.end()));
    }
    return rows;
}

// A stream source over a typed query: each subscriber gets its own watch.
template <class T, class Query>
StreamSource<T> watchQuery(AppDatabase* db, QStringList tables, Query query)
{
    QPointer<AppDatabase> handle(db);
    return [handle, tables = std::move(tables),
            query = std::move(query)](StreamListener<T> listener) -> std::shared_ptr<Subscription> {
        if (!handle) {
            if (listener.onError)
                listener.onError(QStringLiteral("the database handle is gone"));
            return nullptr;
        }
        return handle->watch(tables, query, std::move(listener));
    };
}

} // namespace

QString PriceLevels::normalize(const std::optional<QString>& level)
{
    const QString text = level.value_or(QString()).trimmed().toLower();
    if (text == semiWholesale || text == wholesale)
        return text;
    return normal;
}

double priceForLevel(const Product& product, const std::optional<QString>& level)
{
    const QString normalized = PriceLevels::normalize(level);
    if (normalized == PriceLevels::semiWholesale)
        return product.semiWholesalePrice.value_or(product.price);
    if (normalized == PriceLevels::wholesale)
        return product.wholesalePrice.value_or(product.price);
    return product.price;
}

QString ProductQueries::liteColumns(const QString& alias)
{
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QStringList columns;
    for (const ColumnSchema& column : Product::schema().columns) {
        const QString name = QLatin1Char('"') + QLatin1String(column.sqlName) + QLatin1Char('"');
        if (column.kind == ColumnKind::Blob)
            columns.append(QStringLiteral("NULL AS ") + name);
        else
            columns.append(prefix + name + QStringLiteral(" AS ") + name);
    }
    return columns.join(QStringLiteral(", "));
}

// ---- single rows and rows by id ----

QCoro::Task<std::optional<Product>> ProductQueries::getProductById(qint64 id)
{
    return m_db->read([id](SqlConnection& c) { return getProductById(c, id); });
}

std::optional<Product> ProductQueries::getProductById(SqlConnection& connection, qint64 id)
{
    return selectFirst<Product>(
        connection, QStringLiteral("SELECT * FROM products WHERE id = ? LIMIT 1"), {id});
}

QCoro::Task<ProductList> ProductQueries::getProductsByIds(QList<qint64> ids)
{
    if (ids.isEmpty())
        return []() -> QCoro::Task<ProductList> { co_return ProductList{}; }();
    return m_db->read(
        [ids = std::move(ids)](SqlConnection& c) { return getProductsByIds(c, ids); });
}

namespace {
QList<qint64> distinctIds(const QList<qint64>& ids)
{
    QList<qint64> kept;
    QSet<qint64> seen;
    for (const qint64 id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            kept.append(id);
        }
    }
    return kept;
}
QList<qint64> positiveDistinct(const QList<qint64>& ids)
{
    QList<qint64> positive;
    for (const qint64 id : ids) {
        if (id > 0)
            positive.append(id);
    }
    return distinctIds(positive);
}
} // namespace

ProductList ProductQueries::getProductsByIds(SqlConnection& connection, const QList<qint64>& ids)
{
    // One IN list answers a repeated id once, but two slices would each answer it.
    return selectByIds(connection, QStringLiteral("SELECT * FROM products WHERE id IN ("),
                       distinctIds(ids));
}

QCoro::Task<ProductList> ProductQueries::getProductsLiteByIds(QList<qint64> ids)
{
    QList<qint64> kept = positiveDistinct(ids);
    if (kept.isEmpty())
        return []() -> QCoro::Task<ProductList> { co_return ProductList{}; }();
    return m_db->read(
        [kept = std::move(kept)](SqlConnection& c) { return getProductsLiteByIds(c, kept); });
}

ProductList ProductQueries::getProductsLiteByIds(SqlConnection& connection,
                                                 const QList<qint64>& ids)
{
    const QList<qint64> kept = positiveDistinct(ids);
    if (kept.isEmpty())
        return {};
    return selectByIds(connection,
                       QStringLiteral("SELECT ") + liteColumnList()
                           + QStringLiteral(" FROM products WHERE id IN ("),
                       kept);
}

// ---- whole lists ----

QCoro::Task<ProductList> ProductQueries::getAllProducts()
{
    return m_db->read([](SqlConnection& c) { return getAllProducts(c); });
}

ProductList ProductQueries::getAllProducts(SqlConnection& connection)
{
    return selectRows<Product>(connection,
                               QStringLiteral("SELECT * FROM products WHERE deleted_at IS NULL")
                                   + newestFirst());
}

StreamSource<ProductList> ProductQueries::watchProducts()
{
    return watchQuery<ProductList>(m_db, {kProducts},
                                   [](SqlConnection& c) { return getAllProducts(c); });
}

QCoro::Task<ProductList> ProductQueries::getAllProductsLite()
{
    return m_db->read([](SqlConnection& c) { return getAllProductsLite(c); });
}

ProductList ProductQueries::getAllProductsLite(SqlConnection& connection)
{
    return selectRows<Product>(connection,
                               QStringLiteral("SELECT ") + liteColumnList()
                                   + QStringLiteral(" FROM products WHERE deleted_at IS NULL")
                                   + newestFirst());
}

StreamSource<ProductList> ProductQueries::watchProductsLite()
{
    return watchQuery<ProductList>(m_db, {kProducts},
                                   [](SqlConnection& c) { return getAllProductsLite(c); });
}

QCoro::Task<ProductList> ProductQueries::getAllProductsForSync()
{
    return m_db->read([](SqlConnection& c) { return getAllProductsForSync(c); });
}

ProductList ProductQueries::getAllProductsForSync(SqlConnection& connection)
{
    return getAllProductsLite(connection);
}

QCoro::Task<ProductList> ProductQueries::getPosProducts()
{
    return m_db->read([](SqlConnection& c) { return getPosProducts(c); });
}

ProductList ProductQueries::getPosProducts(SqlConnection& connection)
{
    return selectRows<Product>(
        connection,
        QStringLiteral("SELECT * FROM products WHERE deleted_at IS NULL AND visible_in_pos = 1")
            + newestFirst());
}

// ---- the till's list ----

QStringList ProductQueries::posListTables(const PosListOptions& options)
{
    if (!options.deviceWarehouseId)
        return {kProducts};
    QStringList tables{kProducts, kWarehouseBalances};
    if (options.negativeStock == PosListOptions::NegativeStock::Allowed)
        tables.append(kStockLedger);
    return tables;
}

QCoro::Task<ProductList> ProductQueries::getPosProductsLite(PosListOptions options)
{
    return m_db->read([options](SqlConnection& c) { return getPosProductsLite(c, options); });
}

ProductList ProductQueries::getPosProductsLite(SqlConnection& connection,
                                               const PosListOptions& options)
{
    if (!options.deviceWarehouseId) {
        return selectRows<Product>(connection,
                                   QStringLiteral("SELECT ") + liteColumnList()
                                       + QStringLiteral(" FROM products WHERE deleted_at IS NULL "
                                                        "AND visible_in_pos = 1")
                                       + newestFirst());
    }
    // One statement with the warehouse written in as a number: the stock per warehouse
    // costs no extra query per product.
    const QString w = QString::number(*options.deviceWarehouseId);
    const bool negativeAllowed = options.negativeStock == PosListOptions::NegativeStock::Allowed;
    const QString ledger = negativeAllowed
                               ? QStringLiteral(
                                     " OR EXISTS (SELECT 1 FROM stock_ledger sl "
                                     "WHERE sl.product_id = p.id AND sl.warehouse_id = %1)")
                                     .arg(w)
                               : QString();
    // The balance in W is joined on the balances' key (at most one row per product), so
    // it is looked up once for the shown stock and the filter; a product stocked in W
    // passes on that alone, before the lookups of other warehouses and of the ledger.
    const QString sql =
        QStringLiteral(
            "SELECT %1, wb.quantity AS wh_qty, "
            "CASE WHEN wb.product_id IS NOT NULL THEN 1 ELSE "
            "EXISTS (SELECT 1 FROM warehouse_balances wa WHERE wa.product_id = p.id) END AS in_wms "
            "FROM products p "
            "LEFT JOIN warehouse_balances wb ON wb.warehouse_id = %2 AND wb.product_id = p.id "
            "WHERE p.deleted_at IS NULL AND p.visible_in_pos = 1 "
            "AND (p.warehouse_id IS NULL OR p.warehouse_id = %2) "
            "AND (COALESCE(wb.quantity, 0) > 0.0001 "
            "OR NOT EXISTS (SELECT 1 FROM warehouse_balances wn WHERE wn.product_id = p.id)%3)")
            .arg(ProductQueries::liteColumns(QStringLiteral("p")), w, ledger)
        + newestFirst(QStringLiteral("p"));

    ProductList rows;
    // Room for every candidate at once (the till's index counts them without touching a
    // row): growing a list of thousands of products step by step costs more than the
    // statement's own lookups.
    rows.reserve(
        std::size_t(connection
                        .scalar(QStringLiteral("SELECT COUNT(*) FROM products "
                                               "WHERE deleted_at IS NULL AND visible_in_pos = 1"))
                        .toLongLong()));
    std::optional<ColumnIndexes> indexes;
    int quantityAt = -1;
    int trackedAt = -1;
    connection.query(sql, {}, [&](const SqlCursor& cursor) {
        if (!indexes) {
            indexes.emplace(Product::schema(), cursor);
            quantityAt = cursor.indexOf(QStringLiteral("wh_qty"));
            trackedAt = cursor.indexOf(QStringLiteral("in_wms"));
        }
        Product product = Product::read(cursor, *indexes);
        if (cursor.int64(trackedAt) != 0 && !cursor.isNull(quantityAt))
            product.stock = cursor.real(quantityAt);
        rows.push_back(std::move(product));
    });
    return rows;
}

StreamSource<ProductList> ProductQueries::watchPosProductsLite(PosListOptions options)
{
    return watchQuery<ProductList>(m_db, posListTables(options), [options](SqlConnection& c) {
        return getPosProductsLite(c, options);
    });
}

// ---- images ----

QCoro::Task<std::optional<QByteArray>> ProductQueries::getProductImageBytesById(qint64 id)
{
    return m_db->read([id](SqlConnection& c) { return getProductImageBytesById(c, id); });
}

std::optional<QByteArray> ProductQueries::getProductImageBytesById(SqlConnection& connection,
                                                                   qint64 id)
{
    std::optional<QByteArray> bytes;
    connection.query(QStringLiteral("SELECT image_bytes FROM products WHERE id = ? LIMIT 1"), {id},
                     [&bytes](const SqlCursor& cursor) {
                         if (!cursor.isNull(0))
                             bytes = cursor.blob(0);
                     });
    return bytes;
}

StreamSource<QSet<qint64>> ProductQueries::watchInlineImageIds()
{
    return watchQuery<QSet<qint64>>(m_db, {kProducts},
                                    [](SqlConnection& c) { return inlineImageIds(c); });
}

QSet<qint64> ProductQueries::inlineImageIds(SqlConnection& connection)
{
    QSet<qint64> ids;
    connection.query(
        QStringLiteral(
            "SELECT id FROM products WHERE deleted_at IS NULL AND image_bytes IS NOT NULL"),
        {}, [&ids](const SqlCursor& cursor) { ids.insert(cursor.int64(0)); });
    return ids;
}

// ---- writes ----

QCoro::Task<qint64> ProductQueries::addProduct(ProductsCompanion values)
{
    return m_db->write(
        [values = std::move(values)](SqlConnection& c) { return addProduct(c, values); },
        {kProducts});
}

qint64 ProductQueries::addProduct(SqlConnection& connection, ProductsCompanion values)
{
    values.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
    return insertRow(connection, values);
}

QCoro::Task<bool> ProductQueries::updateProduct(ProductsCompanion values)
{
    return m_db->write(
        [values = std::move(values)](SqlConnection& c) { return updateProduct(c, values); },
        {kProducts});
}

bool ProductQueries::updateProduct(SqlConnection& connection, ProductsCompanion values)
{
    values.updatedAtSync = std::optional<qint64>(Clock::current().nowSeconds());
    return replaceRow(connection, values);
}

QCoro::Task<int> ProductQueries::deleteProduct(qint64 id)
{
    return m_db->transaction([id](Transaction& tx) {
        const int changed = deleteProduct(tx.connection(), id);
        if (changed > 0)
            tx.markChanged({kProducts});
        return changed;
    });
}

int ProductQueries::deleteProduct(SqlConnection& connection, qint64 id)
{
    const qint64 now = Clock::current().nowSeconds();
    ProductsCompanion values;
    values.deletedAt = std::optional<qint64>(now);
    values.updatedAtSync = std::optional<qint64>(now);
    values.updatedAt = now;
    const int changed = updateRows(connection, values, QStringLiteral("id = ?"), {id});
    if (changed > 0)
        open_time::queueTombstone(connection, kProducts, id);
    return changed;
}

} // namespace varnek
