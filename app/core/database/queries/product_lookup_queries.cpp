#include "core/database/queries/product_lookup_queries.h"

#include <QDebug>

#include "core/database/table_ops.h"
#include "platform/clock.h"

namespace varnek {

namespace {

const QString kLiveProductByBarcode = QStringLiteral(
    "SELECT * FROM products WHERE barcode = ? AND deleted_at IS NULL ORDER BY id LIMIT 1");
// An extra barcode counts only while its product is live: a deleted product's old rows
// must neither answer a scan nor hide the same code on a live product. The unary "+" keeps
// the planner on the barcode index: without statistics it may take the deleted_at index
// instead, which holds the whole live catalogue under one key.
const QString kLiveProductsByExtraBarcode = QStringLiteral(
    "SELECT p.* FROM product_barcodes b JOIN products p ON p.id = b.product_id "
    "WHERE b.barcode = ? AND +b.deleted_at IS NULL AND +p.deleted_at IS NULL ORDER BY b.id");

bool allAsciiDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QChar ean13CheckDigit(const QString& twelveDigits)
{
    int sum = 0;
    for (int i = 0; i < twelveDigits.size(); ++i)
        sum += (twelveDigits.at(i).unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    return QChar('0' + (10 - sum % 10) % 10);
}

// The live product of the oldest live extra barcode with this code.
std::optional<Product> productByExtraBarcode(SqlConnection& connection, const QString& code)
{
    return selectFirst<Product>(connection,
                                kLiveProductsByExtraBarcode + QStringLiteral(" LIMIT 1"), {code});
}

std::optional<Product> productByCode(SqlConnection& connection, const QString& code)
{
    if (auto product = selectFirst<Product>(connection, kLiveProductByBarcode, {code}))
        return product;
    return productByExtraBarcode(connection, code);
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString matchLine(const char* how, const Product& product)
{
    return QStringLiteral("MATCH by %1 -> product #%2 %3")
        .arg(QLatin1String(how))
        .arg(product.id)
        .arg(quoted(product.name));
}

} // namespace

QString ProductLookupQueries::cleanScannedCode(const QString& code)
{
    QString cleaned = code.trimmed();
    cleaned.remove(QLatin1Char('\r'));
    cleaned.remove(QLatin1Char('\n'));
    return cleaned;
}

QStringList ProductLookupQueries::barcodeVariants(const QString& code)
{
    QStringList variants;
    auto add = [&](const QString& variant) {
        if (!variants.contains(variant))
            variants.append(variant);
    };
    if (code.size() == 12 && allAsciiDigits(code))
        add(code + ean13CheckDigit(code));
    else if (code.size() == 13 && allAsciiDigits(code))
        add(code.left(12));

    if (code.size() > 1 && code.startsWith(QLatin1Char('0'))) {
        qsizetype zeros = 0;
        while (zeros < code.size() && code.at(zeros) == QLatin1Char('0'))
            ++zeros;
        // A code of zeros only has nothing left to try this way.
        if (zeros < code.size())
            add(code.mid(zeros));
    } else {
        add(QLatin1Char('0') + code);
    }
    return variants;
}

QCoro::Task<std::optional<Product>> ProductLookupQueries::getProductByBarcode(QString code)
{
    return m_db->read(
        [code = std::move(code)](SqlConnection& c) { return getProductByBarcode(c, code); });
}

std::optional<Product> ProductLookupQueries::getProductByBarcode(SqlConnection& connection,
                                                                 const QString& code)
{
    const QString cleaned = cleanScannedCode(code);
    if (cleaned.isEmpty())
        return std::nullopt;
    if (auto product = productByCode(connection, cleaned))
        return product;
    for (const QString& variant : barcodeVariants(cleaned)) {
        if (variant.isEmpty() || variant == cleaned)
            continue;
        if (auto product = productByCode(connection, variant))
            return product;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<Product>> ProductLookupQueries::getProductByScaleCode(QString code,
                                                                                ScaleLookupLog log)
{
    // The caller's log lives on the UI thread: the worker collects the lines and they are
    // handed over once the lookup is back here.
    auto task = m_db->read([code = std::move(code)](SqlConnection& c) {
        QStringList lines;
        auto product = getProductByScaleCode(c, code,
                                             [&lines](const QString& line) { lines.append(line); });
        return std::make_pair(std::move(product), std::move(lines));
    });
    auto [product, lines] = co_await std::move(task);
    if (log) {
        for (const QString& line : lines)
            log(line);
    }
    co_return std::move(product);
}

std::optional<Product> ProductLookupQueries::getProductByScaleCode(SqlConnection& connection,
                                                                   const QString& rawCode,
                                                                   const ScaleLookupLog& log)
{
    auto say = [&log](const QString& line) {
        if (log)
            log(line);
        qDebug().noquote() << QStringLiteral("[ScaleLookup] ") + line;
    };
    const QString code = rawCode.trimmed();
    say(QStringLiteral("scale product code to resolve: ") + quoted(code));
    if (code.isEmpty()) {
        say(QStringLiteral("empty code -> not found"));
        return std::nullopt;
    }

    const auto byBarcode = selectRows<Product>(
        connection,
        QStringLiteral(
            "SELECT * FROM products WHERE barcode = ? AND deleted_at IS NULL ORDER BY id"),
        {code});
    say(QStringLiteral("query products.barcode == %1 -> %2 row(s)")
            .arg(quoted(code))
            .arg(byBarcode.size()));
    if (!byBarcode.empty()) {
        say(matchLine("barcode", byBarcode.front()));
        return byBarcode.front();
    }

    // Labels print the product code without the zeros that the shop typed before it.
    QStringList padded;
    for (const int width : {4, 5, 6}) {
        const QString variant = code.rightJustified(width, QLatin1Char('0'));
        if (variant != code && !padded.contains(variant))
            padded.append(variant);
    }
    if (!padded.isEmpty()) {
        QStringList marks;
        SqlArgs args;
        for (const QString& variant : padded) {
            marks.append(QStringLiteral("?"));
            args.append(variant);
        }
        // "+deleted_at": three keys of the barcode index, never the whole live catalogue
        // under the deleted_at index, which the planner prefers for an IN list.
        const auto byPadded = selectRows<Product>(
            connection,
            QStringLiteral(
                "SELECT * FROM products WHERE barcode IN (%1) AND +deleted_at IS NULL ORDER BY id")
                .arg(marks.join(QStringLiteral(", "))),
            args);
        say(QStringLiteral("query products.barcode in {%1} -> %2 row(s)")
                .arg(padded.join(QStringLiteral(", ")))
                .arg(byPadded.size()));
        if (!byPadded.empty()) {
            say(matchLine("padded barcode", byPadded.front()));
            return byPadded.front();
        }
    }

    const auto byExtra = selectRows<Product>(connection, kLiveProductsByExtraBarcode, {code});
    say(QStringLiteral("query productBarcodes.barcode == %1 -> %2 row(s)")
            .arg(quoted(code))
            .arg(byExtra.size()));
    if (!byExtra.empty()) {
        say(matchLine("extra barcode", byExtra.front()));
        return byExtra.front();
    }

    // The code on a label is the product's barcode, never its row id: row ids differ from
    // till to till, and taking one for the other sells a different item at the label's price.
    say(QStringLiteral("NO MATCH for %1. Fix: set this product barcode to %1.").arg(quoted(code)));
    return std::nullopt;
}

QCoro::Task<int> ProductLookupQueries::setProductBarcode(qint64 productId,
                                                         std::optional<QString> barcode)
{
    return m_db->write([productId, barcode = std::move(barcode)](
                           SqlConnection& c) { return setProductBarcode(c, productId, barcode); },
                       {QStringLiteral("products")});
}

int ProductLookupQueries::setProductBarcode(SqlConnection& connection, qint64 productId,
                                            const std::optional<QString>& barcode)
{
    const qint64 now = Clock::current().nowSeconds();
    ProductsCompanion values;
    values.barcode = barcode;
    values.updatedAt = now;
    values.updatedAtSync = std::optional<qint64>(now);
    return updateRows(connection, values, QStringLiteral("id = ?"), {productId});
}

QCoro::Task<int> ProductLookupQueries::softDeleteProductBarcode(qint64 id)
{
    return m_db->write([id](SqlConnection& c) { return softDeleteProductBarcode(c, id); },
                       {QStringLiteral("product_barcodes")});
}

int ProductLookupQueries::softDeleteProductBarcode(SqlConnection& connection, qint64 id)
{
    const qint64 now = Clock::current().nowSeconds();
    ProductBarcodesCompanion values;
    values.deletedAt = std::optional<qint64>(now);
    values.updatedAtSync = std::optional<qint64>(now);
    return updateRows(connection, values, QStringLiteral("id = ?"), {id});
}

QCoro::Task<std::vector<ProductBarcode>> ProductLookupQueries::getBarcodesForProduct(
    qint64 productId)
{
    return m_db->read(
        [productId](SqlConnection& c) { return getBarcodesForProduct(c, productId); });
}

std::vector<ProductBarcode> ProductLookupQueries::getBarcodesForProduct(SqlConnection& connection,
                                                                        qint64 productId)
{
    return selectRows<ProductBarcode>(
        connection,
        QStringLiteral("SELECT * FROM product_barcodes WHERE product_id = ? AND deleted_at IS NULL "
                       "ORDER BY created_at, id"),
        {productId});
}

std::shared_ptr<Subscription> ProductLookupQueries::watchAllExtraBarcodes(
    StreamListener<ExtraBarcodeMap> listener)
{
    return m_db->watch(
        QStringList{QStringLiteral("product_barcodes")},
        [](SqlConnection& c) { return allExtraBarcodes(c); }, std::move(listener));
}

ExtraBarcodeMap ProductLookupQueries::allExtraBarcodes(SqlConnection& connection)
{
    ExtraBarcodeMap map;
    connection.query(
        QStringLiteral("SELECT product_id, barcode FROM product_barcodes WHERE deleted_at IS NULL"),
        {}, [&map](const SqlCursor& cursor) {
            if (cursor.isNull(0) || cursor.isNull(1))
                return;
            const QString barcode = cursor.text(1);
            if (barcode.isEmpty())
                return;
            map[cursor.int64(0)].append(barcode);
        });
    return map;
}

QCoro::Task<std::vector<BarcodeStockConflict>> ProductLookupQueries::barcodeStockConflicts()
{
    return m_db->read([](SqlConnection& c) { return barcodeStockConflicts(c); });
}

std::vector<BarcodeStockConflict> ProductLookupQueries::barcodeStockConflicts(
    SqlConnection& connection)
{
    // Short codes (internal numbers, weighed goods) are shared on purpose and never merged.
    const QString sql = QStringLiteral(
        "SELECT id, name, stock, TRIM(barcode) AS trimmed FROM products "
        "WHERE deleted_at IS NULL AND barcode IS NOT NULL AND LENGTH(TRIM(barcode)) >= 6 "
        "AND TRIM(barcode) IN ("
        "  SELECT TRIM(barcode) FROM products "
        "  WHERE deleted_at IS NULL AND barcode IS NOT NULL AND LENGTH(TRIM(barcode)) >= 6 "
        "  GROUP BY TRIM(barcode) HAVING COUNT(DISTINCT stock) >= 2) "
        "ORDER BY trimmed, (sync_uuid IS NULL), sync_uuid, id");
    std::vector<BarcodeStockConflict> groups;
    connection.query(sql, {}, [&groups](const SqlCursor& cursor) {
        const QString barcode = cursor.text(3);
        if (groups.empty() || groups.back().barcode != barcode)
            groups.push_back(BarcodeStockConflict{barcode, {}});
        groups.back().rows.push_back({cursor.int64(0),
                                      cursor.isNull(1) ? QString() : cursor.text(1),
                                      cursor.isNull(2) ? 0.0 : cursor.real(2)});
    });

    // The first row survives a merge; only another row with stock of its own that
    // disagrees with it would lose stock in the merge.
    std::vector<BarcodeStockConflict> conflicts;
    for (auto& group : groups) {
        const double kept = group.rows.front().stock;
        bool disagrees = false;
        for (std::size_t i = 1; i < group.rows.size(); ++i) {
            const double stock = group.rows[i].stock;
            if (stock != 0.0 && stock != kept)
                disagrees = true;
        }
        if (disagrees)
            conflicts.push_back(std::move(group));
    }
    return conflicts;
}

} // namespace varnek
