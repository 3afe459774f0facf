#include "core/services/sync_service.h"

#include "core/database/tables/addons_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/expenses_table.h"
#include "core/database/tables/ingredients_table.h"
#include "core/database/tables/loyalty_rewards_table.h"
#include "core/database/tables/loyalty_settings_table.h"
#include "core/database/tables/order_items_table.h"
#include "core/database/tables/orders_table.h"
#include "core/database/tables/printer_profiles_table.h"
#include "core/database/tables/product_addons_table.h"
#include "core/database/tables/product_barcodes_table.h"
#include "core/database/tables/product_batches_table.h"
#include "core/database/tables/product_variants_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/recipe_items_table.h"
#include "core/database/tables/stock_ledger_table.h"
#include "core/database/tables/wallet_entries_table.h"

namespace varnek {

QString SyncService::saleRefFor(const QString& orderUuid)
{
    return QStringLiteral("order:") + orderUuid;
}

// Each body returns without suspending, so a caller that awaits one goes on in the same turn
// of the event loop.

QCoro::Task<> InactiveSyncService::pushWmsMovement(StockLedgerData, std::optional<QString>,
                                                   WmsMovementPushOptions)
{
    co_return;
}

QCoro::Task<> InactiveSyncService::pushOrder(Order, QList<OrderItem>) { co_return; }

QCoro::Task<bool> InactiveSyncService::pushStockDebit(QString, double) { co_return false; }

QCoro::Task<bool> InactiveSyncService::pushProduct(Product, ProductPushOptions) { co_return false; }

QCoro::Task<> InactiveSyncService::pushWalletEntry(WalletEntry) { co_return; }

QCoro::Task<bool> InactiveSyncService::pushCustomer(Customer, MeshPushOptions) { co_return false; }

QCoro::Task<bool> InactiveSyncService::pushCustomerPrice(qint64, qint64) { co_return false; }

QCoro::Task<> InactiveSyncService::pushProductBatch(ProductBatch, MeshPushOptions) { co_return; }

QCoro::Task<> InactiveSyncService::pushProductAddon(ProductAddon) { co_return; }

QCoro::Task<> InactiveSyncService::pushProductVariant(ProductVariant) { co_return; }

QCoro::Task<> InactiveSyncService::pushRecipeItem(RecipeItem) { co_return; }

QCoro::Task<> InactiveSyncService::pushAddon(Addon) { co_return; }

QCoro::Task<> InactiveSyncService::pushIngredient(Ingredient) { co_return; }

QCoro::Task<> InactiveSyncService::pushProductBarcode(ProductBarcode) { co_return; }

QCoro::Task<> InactiveSyncService::pushPrinterProfile(PrinterProfile) { co_return; }

QCoro::Task<> InactiveSyncService::pushExpense(Expense) { co_return; }

QCoro::Task<> InactiveSyncService::pushLoyaltySettings(LoyaltySetting) { co_return; }

QCoro::Task<> InactiveSyncService::pushReward(LoyaltyReward) { co_return; }

const Provider<std::shared_ptr<SyncService>> syncServiceProvider(
    QStringLiteral("syncServiceProvider"),
    [](Ref&) -> std::shared_ptr<SyncService> { return std::make_shared<InactiveSyncService>(); });

} // namespace varnek
