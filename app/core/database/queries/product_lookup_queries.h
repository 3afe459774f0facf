#pragma once

// Turning a scanned or typed code into a catalogue product, a product's main and extra
// barcodes, and products that share a barcode but disagree on stock. Every query is a
// synchronous function on a connection (usable inside a transaction or a worker job);
// the members run them on the handle's workers and wake the watches of what they write.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/product_barcodes_table.h"
#include "core/database/tables/products_table.h"

namespace varnek {

// One barcode shared by live products that hold different stock; rows in merge order (the
// first row is the one that survives a merge of the duplicates).
struct BarcodeStockConflict
{
    struct Row
    {
        qint64 id = 0;
        QString name;       // empty when absent
        double stock = 0.0; // 0 when absent
        bool operator==(const Row&) const = default;
    };
    QString barcode; // trimmed
    std::vector<Row> rows;
    bool operator==(const BarcodeStockConflict&) const = default;
};

// Product id -> that product's live extra barcodes, in the order the rows came.
using ExtraBarcodeMap = QMap<qint64, QStringList>;

// Where the scale lookup tells each of its steps, one line at a time.
using ScaleLookupLog = std::function<void(const QString& line)>;

class ProductLookupQueries
{
public:
    explicit ProductLookupQueries(AppDatabase& db) : m_db(&db) {}

    QCoro::Task<std::optional<Product>> getProductByBarcode(QString code);
    static std::optional<Product> getProductByBarcode(SqlConnection& connection,
                                                      const QString& code);

    // `log` gets every line of the lookup, on the calling (UI) thread once the lookup ends.
    QCoro::Task<std::optional<Product>> getProductByScaleCode(QString code,
                                                              ScaleLookupLog log = {});
    // Here `log` is called as each step runs, on the connection's thread.
    static std::optional<Product> getProductByScaleCode(SqlConnection& connection,
                                                        const QString& code,
                                                        const ScaleLookupLog& log = {});

    QCoro::Task<int> setProductBarcode(qint64 productId, std::optional<QString> barcode);
    static int setProductBarcode(SqlConnection& connection, qint64 productId,
                                 const std::optional<QString>& barcode);

    QCoro::Task<int> softDeleteProductBarcode(qint64 id);
    static int softDeleteProductBarcode(SqlConnection& connection, qint64 id);

    QCoro::Task<std::vector<ProductBarcode>> getBarcodesForProduct(qint64 productId);
    static std::vector<ProductBarcode> getBarcodesForProduct(SqlConnection& connection,
                                                             qint64 productId);

    // The map now and again after every change of product_barcodes.
    std::shared_ptr<Subscription> watchAllExtraBarcodes(StreamListener<ExtraBarcodeMap> listener);
    static ExtraBarcodeMap allExtraBarcodes(SqlConnection& connection);

    QCoro::Task<std::vector<BarcodeStockConflict>> barcodeStockConflicts();
    static std::vector<BarcodeStockConflict> barcodeStockConflicts(SqlConnection& connection);

    // The codes tried after the scanned one, in order (exposed for tests): the EAN-13 form
    // of a 12-digit code or the 12-digit form of a 13-digit one, then the code without
    // its leading zeros or with one more.
    static QStringList barcodeVariants(const QString& cleanedCode);
    // The scanned code without surrounding white space and without any CR or LF.
    static QString cleanScannedCode(const QString& code);

private:
    AppDatabase* m_db;
};

} // namespace varnek
