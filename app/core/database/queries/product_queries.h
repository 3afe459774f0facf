#pragma once

// Rows of the catalogue for every part of the app: single products, the whole catalogue,
// the catalogue without its image blobs (lite rows) for grids and pickers, the till's list
// for the device's warehouse, inline images one at a time, and the repository's writes.
// Every query is a synchronous function on a connection (usable inside a transaction or a
// worker job); the members run them on the handle's workers and wake the watches of what
// they write.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/products_table.h"

namespace varnek {

using ProductList = std::vector<Product>;

// The price levels a customer or a cart can sell at.
namespace PriceLevels {
inline const QString normal = QStringLiteral("normal");
inline const QString semiWholesale = QStringLiteral("semi_wholesale");
inline const QString wholesale = QStringLiteral("wholesale");

// One of the three names; anything else, an empty text or none at all is "normal".
QString normalize(const std::optional<QString>& level);
} // namespace PriceLevels

// The product's price at `level`. A missing semi-wholesale or wholesale price falls back to
// the normal price, never to another level's.
double priceForLevel(const Product& product, const std::optional<QString>& level);

// Which products the till lists: the device's warehouse (none: the whole live catalogue
// shown in the till) and whether it may sell below zero.
struct PosListOptions
{
    enum class NegativeStock { Refused, Allowed };
    NegativeStock negativeStock = NegativeStock::Refused;
    std::optional<qint64> deviceWarehouseId;
};

class ProductQueries
{
public:
    explicit ProductQueries(AppDatabase& db) : m_db(&db) {}

    // Deleted or not.
    QCoro::Task<std::optional<Product>> getProductById(qint64 id);
    static std::optional<Product> getProductById(SqlConnection& connection, qint64 id);

    // Full rows, deleted or not, in no particular order.
    QCoro::Task<ProductList> getProductsByIds(QList<qint64> ids);
    static ProductList getProductsByIds(SqlConnection& connection, const QList<qint64>& ids);

    // Lite rows of the ids above 0, deleted or not, in no particular order.
    QCoro::Task<ProductList> getProductsLiteByIds(QList<qint64> ids);
    static ProductList getProductsLiteByIds(SqlConnection& connection, const QList<qint64>& ids);

    // Live rows, newest first.
    QCoro::Task<ProductList> getAllProducts();
    static ProductList getAllProducts(SqlConnection& connection);
    StreamSource<ProductList> watchProducts();

    QCoro::Task<ProductList> getAllProductsLite();
    static ProductList getAllProductsLite(SqlConnection& connection);
    StreamSource<ProductList> watchProductsLite();

    // What the sync engine pushes: the lite live rows.
    QCoro::Task<ProductList> getAllProductsForSync();
    static ProductList getAllProductsForSync(SqlConnection& connection);

    // Full live rows shown in the till, newest first.
    QCoro::Task<ProductList> getPosProducts();
    static ProductList getPosProducts(SqlConnection& connection);

    // The till's list; with a device warehouse, a product tracked in warehouses shows its
    // stock there.
    QCoro::Task<ProductList> getPosProductsLite(PosListOptions options = {});
    static ProductList getPosProductsLite(SqlConnection& connection,
                                          const PosListOptions& options = {});
    StreamSource<ProductList> watchPosProductsLite(PosListOptions options = {});
    // The tables the till's list reads, so a change of any of them re-runs it.
    static QStringList posListTables(const PosListOptions& options);

    // Deleted or not; nothing when the product or its image is missing.
    QCoro::Task<std::optional<QByteArray>> getProductImageBytesById(qint64 id);
    static std::optional<QByteArray> getProductImageBytesById(SqlConnection& connection, qint64 id);

    // Ids of live products that carry an inline image, without reading the images.
    StreamSource<QSet<qint64>> watchInlineImageIds();
    static QSet<qint64> inlineImageIds(SqlConnection& connection);

    // Returns the new row's id.
    QCoro::Task<qint64> addProduct(ProductsCompanion values);
    static qint64 addProduct(SqlConnection& connection, ProductsCompanion values);

    // Replaces the product named by the value set's id; columns it leaves absent keep
    // their stored values. True when a row changed.
    QCoro::Task<bool> updateProduct(ProductsCompanion values);
    static bool updateProduct(SqlConnection& connection, ProductsCompanion values);

    // Soft delete; queues the product's tombstone for the cloud. Returns the rows changed.
    QCoro::Task<int> deleteProduct(qint64 id);
    static int deleteProduct(SqlConnection& connection, qint64 id);

    // The products columns with the two image columns read as NULL, for statements that
    // name the table `alias` (or none).
    static QString liteColumns(const QString& alias = {});

private:
    AppDatabase* m_db;
};

} // namespace varnek
