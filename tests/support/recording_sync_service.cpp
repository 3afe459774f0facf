#include "support/recording_sync_service.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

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

#include <stdexcept>

namespace varnek::testing {
namespace {

SyncCall callFor(const char* operation, QString rowId, std::optional<QString> uuid)
{
    SyncCall call;
    call.operation = QString::fromLatin1(operation);
    call.rowId = std::move(rowId);
    call.uuid = std::move(uuid);
    return call;
}

SyncCall callFor(const char* operation, qint64 rowId, std::optional<QString> uuid)
{
    return callFor(operation, QString::number(rowId), std::move(uuid));
}

// The pushes that answer nothing settle like the others and drop the answer.
QCoro::Task<> withoutAnswer(QCoro::Task<bool> settled) { co_await std::move(settled); }

} // namespace

QString SyncCall::describe() const
{
    QStringList parts{operation};
    if (!rowId.isEmpty())
        parts << rowId;
    if (uuid)
        parts << QStringLiteral("uuid=") + *uuid;
    if (!emitMesh)
        parts << QStringLiteral("noMesh");
    if (omitStock)
        parts << QStringLiteral("omitStock");
    if (force)
        parts << QStringLiteral("force");
    if (productUuid)
        parts << QStringLiteral("product=") + *productUuid;
    if (warehouseUuid)
        parts << QStringLiteral("warehouse=") + *warehouseUuid;
    if (productId)
        parts << QStringLiteral("productId=") + QString::number(*productId);
    if (quantity != 0.0)
        parts << QStringLiteral("qty=") + QString::number(quantity);
    if (!itemIds.isEmpty()) {
        QStringList ids;
        for (const qint64 id : itemIds)
            ids << QString::number(id);
        parts << QStringLiteral("items=") + ids.join(QLatin1Char(','));
    }
    return parts.join(QLatin1Char(' '));
}

RecordingSyncService::RecordingSyncService() = default;
RecordingSyncService::~RecordingSyncService() = default;

QStringList RecordingSyncService::journal() const
{
    QStringList lines;
    for (const SyncCall& call : m_calls)
        lines << call.describe();
    return lines;
}

std::vector<SyncCall> RecordingSyncService::callsOf(const QString& operation) const
{
    std::vector<SyncCall> found;
    for (const SyncCall& call : m_calls)
        if (call.operation == operation)
            found.push_back(call);
    return found;
}

void RecordingSyncService::failOn(const QString& operation, const QString& message)
{
    m_failures[operation] = message;
}

void RecordingSyncService::hangOn(const QString& operation, std::chrono::milliseconds limit)
{
    m_hangs[operation] = limit;
}

QCoro::Task<bool> RecordingSyncService::settle(SyncCall call)
{
    const std::size_t index = m_calls.size();
    const QString operation = call.operation;
    m_calls.push_back(std::move(call));
    if (const auto failure = m_failures.find(operation); failure != m_failures.end()) {
        m_calls[index].outcome = SyncCall::Outcome::failed;
        throw std::runtime_error(failure->second.toStdString());
    }
    if (const auto hang = m_hangs.find(operation); hang != m_hangs.end()) {
        const std::weak_ptr<int> alive = m_alive;
        QTimer limit;
        limit.setSingleShot(true);
        limit.start(hang->second);
        co_await limit;
        if (!alive.expired())
            m_calls[index].outcome = SyncCall::Outcome::timedOut;
        co_return false;
    }
    m_calls[index].outcome = SyncCall::Outcome::done;
    co_return m_answer;
}

QCoro::Task<> RecordingSyncService::pushWmsMovement(StockLedgerData movement,
                                                    std::optional<QString> warehouseUuid,
                                                    WmsMovementPushOptions options)
{
    SyncCall call = callFor("pushWmsMovement", movement.id, movement.syncUuid);
    call.warehouseUuid = std::move(warehouseUuid);
    call.productUuid = std::move(options.productUuid);
    call.emitMesh = options.emitMesh;
    return withoutAnswer(settle(std::move(call)));
}

QCoro::Task<> RecordingSyncService::pushOrder(Order order, QList<OrderItem> items)
{
    SyncCall call = callFor("pushOrder", order.id, order.syncUuid);
    for (const OrderItem& item : items)
        call.itemIds << item.id;
    return withoutAnswer(settle(std::move(call)));
}

QCoro::Task<bool> RecordingSyncService::pushStockDebit(QString productUuid, double quantity)
{
    SyncCall call = callFor("pushStockDebit", QString(), std::move(productUuid));
    call.quantity = quantity;
    return settle(std::move(call));
}

QCoro::Task<bool> RecordingSyncService::pushProduct(Product product, ProductPushOptions options)
{
    SyncCall call = callFor("pushProduct", product.id, product.syncUuid);
    call.emitMesh = options.emitMesh;
    call.omitStock = options.omitStock;
    return settle(std::move(call));
}

QCoro::Task<> RecordingSyncService::pushWalletEntry(WalletEntry entry)
{
    return withoutAnswer(settle(callFor("pushWalletEntry", entry.id, entry.syncUuid)));
}

QCoro::Task<bool> RecordingSyncService::pushCustomer(Customer customer, MeshPushOptions options)
{
    SyncCall call = callFor("pushCustomer", customer.id, customer.syncUuid);
    call.emitMesh = options.emitMesh;
    return settle(std::move(call));
}

QCoro::Task<bool> RecordingSyncService::pushCustomerPrice(qint64 customerId, qint64 productId)
{
    SyncCall call = callFor("pushCustomerPrice", customerId, std::nullopt);
    call.productId = productId;
    return settle(std::move(call));
}

QCoro::Task<> RecordingSyncService::pushProductBatch(ProductBatch batch, MeshPushOptions options)
{
    SyncCall call = callFor("pushProductBatch", batch.id, batch.syncUuid);
    call.emitMesh = options.emitMesh;
    return withoutAnswer(settle(std::move(call)));
}

QCoro::Task<> RecordingSyncService::pushProductAddon(ProductAddon productAddon)
{
    return withoutAnswer(
        settle(callFor("pushProductAddon", productAddon.id, productAddon.syncUuid)));
}

QCoro::Task<> RecordingSyncService::pushProductVariant(ProductVariant variant)
{
    return withoutAnswer(settle(callFor("pushProductVariant", variant.id, variant.syncUuid)));
}

QCoro::Task<> RecordingSyncService::pushRecipeItem(RecipeItem item)
{
    return withoutAnswer(settle(callFor("pushRecipeItem", item.id, item.syncUuid)));
}

QCoro::Task<> RecordingSyncService::pushAddon(Addon addon)
{
    return withoutAnswer(settle(callFor("pushAddon", addon.id, addon.syncUuid)));
}

QCoro::Task<> RecordingSyncService::pushIngredient(Ingredient ingredient)
{
    return withoutAnswer(settle(callFor("pushIngredient", ingredient.id, ingredient.syncUuid)));
}

QCoro::Task<> RecordingSyncService::pushProductBarcode(ProductBarcode barcode)
{
    return withoutAnswer(settle(callFor("pushProductBarcode", barcode.id, barcode.syncUuid)));
}

QCoro::Task<> RecordingSyncService::pushPrinterProfile(PrinterProfile profile)
{
    return withoutAnswer(settle(callFor("pushPrinterProfile", profile.id, profile.syncUuid)));
}

QCoro::Task<> RecordingSyncService::pushExpense(Expense expense)
{
    return withoutAnswer(settle(callFor("pushExpense", expense.id, expense.syncUuid)));
}

QCoro::Task<> RecordingSyncService::pushLoyaltySettings(LoyaltySetting settings)
{
    return withoutAnswer(settle(callFor("pushLoyaltySettings", settings.id, std::nullopt)));
}

QCoro::Task<> RecordingSyncService::pushReward(LoyaltyReward reward)
{
    return withoutAnswer(settle(callFor("pushReward", reward.id, reward.syncUuid)));
}

QCoro::Task<bool> RecordingSyncService::syncNow(SyncNowOptions options)
{
    SyncCall call = callFor("syncNow", QString(), std::nullopt);
    call.force = options.force;
    return settle(std::move(call));
}

void RecordingSyncService::triggerDebouncedSync()
{
    ++m_triggers;
    SyncCall call = callFor("triggerDebouncedSync", QString(), std::nullopt);
    call.outcome = SyncCall::Outcome::done;
    m_calls.push_back(std::move(call));
}

std::vector<ProviderOverride> cloudOverrides(const std::shared_ptr<RecordingSyncService>& fake)
{
    return {syncServiceProvider.overrideWithValue(fake),
            cpanelSyncProvider.overrideWith([fake](Ref&) { return fake; })};
}

} // namespace varnek::testing
