#pragma once

// The outbound cloud pushes: after a local change is committed, the code that made it hands
// the row to the SyncService, which sends it to the shop's cloud project (and to the other
// tills on the network) or queues it for later. Callers never wait on the network to finish
// their own work: they start a push through fireSafely (or runDetached) and go on.
//
// Until cloud sync is set up the service in syncServiceProvider is the inactive one below:
// every push completes at once, sends nothing, queues nothing and answers false.

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "platform/provider_container.h"

namespace varnek {

struct Addon;
struct Customer;
struct Expense;
struct Ingredient;
struct LoyaltyReward;
struct LoyaltySetting;
struct Order;
struct OrderItem;
struct PrinterProfile;
struct Product;
struct ProductAddon;
struct ProductBarcode;
struct ProductBatch;
struct ProductVariant;
struct RecipeItem;
struct StockLedgerData;
struct WalletEntry;

// Whether a push also relays the row to the other tills on the local network. A push that
// itself answers a relayed row turns it off, so the row does not bounce back.
struct MeshPushOptions
{
    bool emitMesh = true;
};

struct ProductPushOptions
{
    bool emitMesh = true;
    // The pushed row carries no absolute stock: the stock travels as ledger movements, and an
    // absolute figure from this till would overwrite what the others sold meanwhile.
    bool omitStock = false;
};

struct WmsMovementPushOptions
{
    // The product's sync UUID, when the caller already knows it.
    std::optional<QString> productUuid;
    bool emitMesh = true;
};

class SyncService
{
public:
    virtual ~SyncService() = default;

    // The reference that ties stock movements and wallet entries to the sale that made them.
    static QString saleRefFor(const QString& orderUuid);

    // Whether a connection to the shop's cloud project is open (sync set up and switched on).
    virtual bool hasCloudClient() const = 0;

    // A ledger movement of a warehouse (`warehouseUuid`: its sync UUID, when known). Upload
    // failures never reach the caller: the row is queued and retried.
    virtual QCoro::Task<> pushWmsMovement(StockLedgerData movement,
                                          std::optional<QString> warehouseUuid,
                                          WmsMovementPushOptions options = {}) = 0;
    // An order and those of its items that have a sync UUID. May throw.
    virtual QCoro::Task<> pushOrder(Order order, QList<OrderItem> items) = 0;
    // True when a relative debit of `quantity` was handed to the outbox.
    virtual QCoro::Task<bool> pushStockDebit(QString productUuid, double quantity) = 0;
    // True when the upload succeeded; otherwise the product is queued.
    virtual QCoro::Task<bool> pushProduct(Product product, ProductPushOptions options = {}) = 0;
    // May throw.
    virtual QCoro::Task<> pushWalletEntry(WalletEntry entry) = 0;
    // True when the upload succeeded. May throw before its first step completes.
    virtual QCoro::Task<bool> pushCustomer(Customer customer, MeshPushOptions options = {}) = 0;
    // The price of one product for one customer; true once it is in the cloud (or the row no
    // longer exists), false without a cloud connection, without the UUIDs, or on failure.
    virtual QCoro::Task<bool> pushCustomerPrice(qint64 customerId, qint64 productId) = 0;
    virtual QCoro::Task<> pushProductBatch(ProductBatch batch, MeshPushOptions options = {}) = 0;
    virtual QCoro::Task<> pushProductAddon(ProductAddon productAddon) = 0;
    virtual QCoro::Task<> pushProductVariant(ProductVariant variant) = 0;
    virtual QCoro::Task<> pushRecipeItem(RecipeItem item) = 0;
    virtual QCoro::Task<> pushAddon(Addon addon) = 0;
    virtual QCoro::Task<> pushIngredient(Ingredient ingredient) = 0;
    virtual QCoro::Task<> pushProductBarcode(ProductBarcode barcode) = 0;
    // Never throws.
    virtual QCoro::Task<> pushPrinterProfile(PrinterProfile profile) = 0;
    virtual QCoro::Task<> pushExpense(Expense expense) = 0;
    // Neither throws: a failing upsert is queued for a retry.
    virtual QCoro::Task<> pushLoyaltySettings(LoyaltySetting settings) = 0;
    virtual QCoro::Task<> pushReward(LoyaltyReward reward) = 0;
};

// The service while cloud sync is not set up: no cloud client, every push completes at once
// without sending or queuing anything, and every answer is false.
class InactiveSyncService final : public SyncService
{
public:
    bool hasCloudClient() const override { return false; }

    QCoro::Task<> pushWmsMovement(StockLedgerData movement, std::optional<QString> warehouseUuid,
                                  WmsMovementPushOptions options = {}) override;
    QCoro::Task<> pushOrder(Order order, QList<OrderItem> items) override;
    QCoro::Task<bool> pushStockDebit(QString productUuid, double quantity) override;
    QCoro::Task<bool> pushProduct(Product product, ProductPushOptions options = {}) override;
    QCoro::Task<> pushWalletEntry(WalletEntry entry) override;
    QCoro::Task<bool> pushCustomer(Customer customer, MeshPushOptions options = {}) override;
    QCoro::Task<bool> pushCustomerPrice(qint64 customerId, qint64 productId) override;
    QCoro::Task<> pushProductBatch(ProductBatch batch, MeshPushOptions options = {}) override;
    QCoro::Task<> pushProductAddon(ProductAddon productAddon) override;
    QCoro::Task<> pushProductVariant(ProductVariant variant) override;
    QCoro::Task<> pushRecipeItem(RecipeItem item) override;
    QCoro::Task<> pushAddon(Addon addon) override;
    QCoro::Task<> pushIngredient(Ingredient ingredient) override;
    QCoro::Task<> pushProductBarcode(ProductBarcode barcode) override;
    QCoro::Task<> pushPrinterProfile(PrinterProfile profile) override;
    QCoro::Task<> pushExpense(Expense expense) override;
    QCoro::Task<> pushLoyaltySettings(LoyaltySetting settings) override;
    QCoro::Task<> pushReward(LoyaltyReward reward) override;
};

// The SyncService of the active store: the inactive one until cloud sync provides its own.
extern const Provider<std::shared_ptr<SyncService>> syncServiceProvider;

} // namespace varnek
