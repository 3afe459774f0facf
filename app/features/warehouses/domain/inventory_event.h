#pragma once

// The vocabulary of stock changes shared by every writer of the ledger: the event a
// caller builds, the movement types, and the hooks an engine call is handed.

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace varnek {

class Transaction;
struct StockLedgerData;

namespace MovementTypes {
inline const QString sale = QStringLiteral("sale");
inline const QString returned = QStringLiteral("return");
inline const QString opening = QStringLiteral("opening");
inline const QString purchase = QStringLiteral("purchase");
inline const QString countSync = QStringLiteral("count_sync");
inline const QString countAdjust = QStringLiteral("count_adjust");
inline const QString transferOut = QStringLiteral("transfer_out");
inline const QString transferIn = QStringLiteral("transfer_in");
inline const QString damage = QStringLiteral("damage");
inline const QString receive = QStringLiteral("receive");
inline const QString issue = QStringLiteral("issue");
inline const QString editCompensation = QStringLiteral("edit_compensation");
} // namespace MovementTypes

// Types whose writers keep the card themselves (or whose figure the card already holds):
// the engine never mirrors them into products.stock.
bool isCardNeutral(const QString& movementType);

// One stock change of one product in one warehouse, in the product's own unit.
struct InventoryEvent
{
    qint64 warehouseId = 0;
    qint64 productId = 0;
    QString movementType;
    double quantityDelta = 0; // positive brings stock in
    std::optional<double> unitCost;
    std::optional<QString> refType;
    std::optional<QString> refId;
    std::optional<QString> note;
    std::optional<qint64> userId;
    // The row's identity and the duplicate key: an event whose key the ledger already
    // holds is not written again. Never empty.
    QString syncUuid;
    bool mirrorCatalog = true;
    std::optional<QString> batchUuid;
    std::optional<double> batchQty;
    std::optional<QString> editUuid;
    std::optional<QString> orderItemUuid;
};

struct InventoryApplyResult
{
    qint64 ledgerId = 0; // the row standing for the event: new, or the one holding its key
    bool operator==(const InventoryApplyResult&) const = default;
};

// One batch's part of a change, unsigned.
struct BatchShare
{
    QString batchUuid;
    double qty = 0;
    bool operator==(const BatchShare&) const = default;
};

struct BatchTaskResult
{
    bool handled = false; // the card was brought in line with the batches
    QList<BatchShare> shares;
};

// The batch side of a change, run inside the change's transaction.
using BatchTask = std::function<BatchTaskResult(Transaction& tx, qint64 productId, double delta,
                                                std::optional<double> unitCost)>;

// Hands a committed ledger row (and its warehouse's sync UUID) to the cloud and the other
// tills; started after the commit, never awaited by the writer.
using MovementPush =
    std::function<QCoro::Task<>(StockLedgerData row, std::optional<QString> warehouseUuid)>;

// Input that can never make a sound stock change: a quantity that is not a number, a
// missing key, a fraction of a counted unit, a transfer that cannot happen. Nothing was
// written; the text is for the user.
class StockInputError : public std::invalid_argument
{
public:
    explicit StockInputError(const QString& message);
};

// A number as the ledger's texts show it: its shortest form with at least one decimal
// ("2.0", "4.9", "4.99995").
QString ledgerNumberText(double value);

} // namespace varnek
