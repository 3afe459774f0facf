#pragma once

// Stock is held twice: the stock ledger with its per-warehouse balances, and the card stock
// (products.stock) that older screens and the product sync still read. These heals bring
// the copies back into line after a write that touched only one of them, and keep one live
// main warehouse in a shop that has data. Each heal is a fixed handful of set-based
// statements, so its cost does not grow with the catalogue on the C++ side.

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/database/app_database.h"

namespace varnek {

// How the main-warehouse rule runs; the defaults are those of the opening and of purchases.
struct MainWarehouseRuleOptions
{
    // The name of a warehouse that has to be created; empty or blank means "مستودع المحل".
    std::optional<QString> name;
    // When set, a file without any product, order or ledger row (a brand-new shop) gets
    // no warehouse yet.
    bool requireBusinessData = true;
};

class StockHealQueries
{
public:
    explicit StockHealQueries(AppDatabase& db) : m_db(&db) {}

    // The condition, on a row of `products`, that its card stock is the sum of its ledger:
    // not sold by weight, and at least one movement that sets a starting quantity.
    static const QString cardDerivedSql;

    // Recomputes the card stock of the listed live card-derived products from their ledger
    // in every warehouse. Repeated ids count once; an empty list does nothing.
    QCoro::Task<> healCardStockFromLedgerFor(QList<qint64> productIds);
    // Returns the number of products rewritten.
    static int healCardStockFromLedgerFor(SqlConnection& connection,
                                          const QList<qint64>& productIds);

    // True when `soldByWeight` is false and the product (deleted or not) has a starting
    // movement in its ledger.
    QCoro::Task<bool> isCardDerived(qint64 productId, bool soldByWeight);
    static bool isCardDerived(SqlConnection& connection, qint64 productId, bool soldByWeight);

    // Realigns balances with the ledger (or, for a product without ledger and a single
    // balance, with its card stock) and seeds a main-warehouse balance for products that
    // have stock but no balance anywhere.
    QCoro::Task<> healWarehouseBalances();
    static void healWarehouseBalances(SqlConnection& connection);

    // Makes one live warehouse the main one, creating it when there is no live warehouse.
    QCoro::Task<> ensureMainWarehouseRule(MainWarehouseRuleOptions options = {});
    static void ensureMainWarehouseRule(SqlConnection& connection,
                                        const MainWarehouseRuleOptions& options = {});

private:
    AppDatabase* m_db;
};

} // namespace varnek
