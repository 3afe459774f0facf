#pragma once

// A test shop for the stock engine: the writer identity answers at once, and products,
// warehouses and batches go in with one call each.
//
//   testing::StockShop stock;
//   const qint64 main = stock.addWarehouse("MAIN", testing::WarehouseRole::main);
//   const qint64 tea = stock.addProduct("Thé vert", 12);
//   ...
//   EXPECT_EQ(stock.number("SELECT stock FROM products WHERE id = ?", {tea}), 12);

#include <QString>
#include <QVariant>

#include <optional>

#include "core/database/sql_connection.h"
#include "support/test_shop.h"

namespace varnek::testing {

enum class WarehouseRole { main, other };
enum class StockUnit { pieces, weighed };

struct BatchSeed
{
    qint64 quantity = 0;
    std::optional<qint64> expiresAt;
    qint64 receivedAt = 1700000000;
    QString uuid;
    QString number = QStringLiteral("B");
};

class StockShop
{
public:
    static inline const QString kDeviceId = QStringLiteral("VNK-DEV-7A3C-0000-0000-0001");

    explicit StockShop(TestShopOptions options = {});
    ~StockShop();

    TestShop& shop() { return m_shop; }
    AppDatabase& db() { return m_shop.db(); }

    qint64 addWarehouse(const QString& code, WarehouseRole role,
                        std::optional<QString> uuid = std::nullopt);
    qint64 addProduct(const QString& name, double stock, StockUnit unit = StockUnit::pieces,
                      std::optional<QString> uuid = std::nullopt);
    qint64 addBatch(qint64 productId, const BatchSeed& seed);

    // The first column of the first row as a number (0 without a row).
    double number(const QString& sql, const SqlArgs& args = {});
    qint64 count(const QString& sql, const SqlArgs& args = {});
    QString text(const QString& sql, const SqlArgs& args = {});
    void run(const QString& sql, const SqlArgs& args = {});

    double card(qint64 productId);
    double balance(qint64 warehouseId, qint64 productId);
    double ledgerSum(qint64 productId);
    double ledgerSum(qint64 warehouseId, qint64 productId);
    double batchSum(qint64 productId);
    qint64 ledgerRows();

private:
    TestShop m_shop;
};

} // namespace varnek::testing
